// The cameras of the gameplay scene: the intro camera's hand-over hook, the
// follow cameras, the crash shake, and the minimap progress marker.
#include "game/bike/cameras.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/bike/moto_controller.h"
#include "game/play/check_point.h"
#include "game/play/crashbike.h"
#include "game/play/game_controller.h"

namespace rf::game {

namespace {
constexpr float kKickLength = 0.5f;  // seconds a landing's kick lasts
}  // namespace

// ---------------------------------------------------------------- CameraEvent

void CameraEvent::SkipOption() {
  if (GameController* gc = GameController::instance.get()) gc->SkipCamera();
}

// ------------------------------------------------------------- MyCameraFollow

void MyCameraFollow::start() {
  if (!Crash_bikeInstance) Crash_bikeInstance = Engine::get().findObjectOfType<Crashbike>();
  if (Crashbike* cb = Crash_bikeInstance.get()) target = cb->FindCameraTargetReference();
}

float MyCameraFollow::restFieldOfView(float aspect) {
  constexpr float kWide = 16.0f / 9;
  if (!(aspect > 0) || aspect >= kWide) return kFieldOfView;
  const float halfTan = std::tan(kFieldOfView * 0.5f * kDeg2Rad) * kWide / aspect;
  return 2 * std::atan(halfTan) / kDeg2Rad;
}

void MyCameraFollow::lateUpdate() {
  // The camera keeps its design-time orientation and sits 10 units in front
  // of the riding plane, a little behind and above the rider.
  if (Object* t = target.get()) object().setPosition(t->position() + kOffset + kickOffset(Time::deltaTime()));
  if (Object* t = target.get(); t && closeUp_ > 0) closeUpFraming(*t);
  object().drawnWith = target;  // drawn, it keeps up with the target between physics steps
  if (Camera* cam = Camera::main()) {
    const float rest = restFieldOfView(cam->aspect());
    if (cam->fieldOfView < rest) cam->fieldOfView = rest;
  }
}

void MyCameraFollow::CloseUp(float share) {
  closeUp_ = clampf(share, 0, 1);
}

void MyCameraFollow::closeUpFraming(const Object& target) {
  // The rider's target is at the chest: aim between it and the wheels.
  const Vec3 aim = target.position() - Vec3{0, 0.6f, 0};
  object().setPosition(aim - (object().rotation() * Vec3::forward()) * (kOffset.length() * closeUp_));
}

void MyCameraFollow::kick(float metres) {
  if (kickTime_ < kKickLength && metres <= kickDepth_) return;
  kickDepth_ = metres;
  kickTime_ = 0;
}

Vec3 MyCameraFollow::kickOffset(float dt) {
  if (kickDepth_ <= 0) return {};
  kickTime_ += dt;
  if (kickTime_ >= kKickLength) {
    kickDepth_ = 0;
    return {};
  }
  // Down fast, then back up with one small overshoot, dying away.
  const float t = kickTime_;
  const float dip = t < 0.05f ? t / 0.05f : std::exp(-(t - 0.05f) * 9) * std::cos((t - 0.05f) * 14);
  return {0, -kickDepth_ * dip, 0};
}

// --------------------------------------------------------------- CameraFollow

void CameraFollow::load(FieldReader& r) {
  maxcamfieldOfView = r.number("maxcamfieldOfView", maxcamfieldOfView);
  distance = r.number("distance", distance);
  height = r.number("height", height);
  heightDamping = r.number("heightDamping", heightDamping);
  rotationDamping = r.number("rotationDamping", rotationDamping);
}

void CameraFollow::start() {
  Engine& e = Engine::get();
  if (!CrashbikeInstance) CrashbikeInstance = e.findObjectOfType<Crashbike>();
  if (!Moto_ControllerInstance) Moto_ControllerInstance = e.findObjectOfType<Moto_Controller>();
  if (Crashbike* cb = CrashbikeInstance.get()) target = cb->FindCameraTargetReference();
}

void CameraFollow::update() {
  if (!rigid)
    if (Moto_Controller* mc = Moto_ControllerInstance.get()) rigid = mc->body;
  if (!rigid) return;
  Camera* cam = Camera::main();
  float v = rigid->velocity().length();
  if (cam) cam->fieldOfView = lerpf(cam->fieldOfView, maxcamfieldOfView + 1.3f * v, 0.1f);
  log::info(std::to_string(v));
}

namespace {
// Moves angle `from` towards `to` (degrees) along the shorter arc by fraction t.
float lerpAngle(float from, float to, float t) {
  float d = std::fmod(to - from, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return from + d * t;
}
}  // namespace

void CameraFollow::lateUpdate() {
  Object* t = target.get();
  if (!t) return;
  float dt = Time::deltaTime();
  float wantedYaw = t->eulerAngles().y;
  float wantedHeight = t->position().y + height;
  Object& cam = object();
  float yaw = lerpAngle(cam.eulerAngles().y, wantedYaw, clampf(rotationDamping * dt, 0, 1));
  float h = lerpf(cam.position().y, wantedHeight, clampf(heightDamping * dt, 0, 1));
  Vec3 p = t->position() - (Quat::angleAxis(yaw, Vec3::up()) * Vec3::forward()) * distance;
  p.y = h;
  cam.setPosition(p);
  cam.lookAt(t->position());
}

// ---------------------------------------------------------------- CameraShake

void CameraShake::load(FieldReader& r) {
  camTransform = r.object("camTransform");
  shakeDuration = r.number("shakeDuration", shakeDuration);
  shakeAmount = r.number("shakeAmount", shakeAmount);
  decreaseFactor = r.number("decreaseFactor", decreaseFactor);
}

void CameraShake::awake() {
  if (!camTransform) camTransform = &object();
}

void CameraShake::onEnable() {
  if (camTransform) originalPos = camTransform->localPosition();
}

Vec3 CameraShake::insideUnitSphere() {
  // A small fixed-seed generator (xorshift) so that recorded runs repeat.
  auto next = [this] {
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 7;
    rng_ ^= rng_ << 17;
    return static_cast<float>(rng_ >> 40) / static_cast<float>(1 << 24) * 2.0f - 1.0f;
  };
  for (;;) {
    Vec3 p{next(), next(), next()};
    if (p.sqrLength() <= 1.0f) return p;
  }
}

void CameraShake::update() {
  if (Time::timeScale() < 1 || shakeDuration <= 0 || !camTransform) return;
  camTransform->setLocalPosition(originalPos + insideUnitSphere() * shakeAmount);
  shakeDuration -= Time::deltaTime() * decreaseFactor;
}

// -------------------------------------------------------------- MiniMapScript

void MiniMapScript::load(FieldReader& r) {
  BikerUI = r.object("BikerUI");
  normalizationfactor = r.number("normalizationfactor", normalizationfactor);
  fitToFinish = r.boolean("fitToFinish", fitToFinish);
}

bool MiniMapScript::fitToTrack() {
  Object* finish = Engine::get().findWithTag("FinishTrigger");
  Object* bar = BikerUI ? BikerUI->parent() : nullptr;
  RectTransform* rt = bar ? bar->get<RectTransform>() : nullptr;
  if (!finish || !rt) return false;
  const float span = finish->position().x;
  if (span > 1) normalizationfactor = rt->sizeDelta().x / span;
  return true;
}

Rigidbody* MiniMapScript::findBody() {
  Object* root = Engine::get().findWithTag("Motorcycle");
  if (!root) return nullptr;
  Object* holder = root->child(1);
  Object* o = holder ? holder->child(0) : nullptr;
  return o ? o->get<Rigidbody>() : nullptr;
}

void MiniMapScript::start() {
  mainMotorCycleBody = findBody();
  pendingRestore_ = !mainMotorCycleBody;
  RectTransform* marker = BikerUI ? BikerUI->get<RectTransform>() : nullptr;
  if (!marker) return;
  yValue = marker->anchoredPosition().y;
  if (CheckPoint::checkpointcount > 0) marker->setAnchoredPosition({CheckPoint::xvalue, yValue});
}

void MiniMapScript::update() {
  // The level is built in the same first frame, possibly after this start().
  if (fitToFinish && !fitted_) fitted_ = fitToTrack();
  Rigidbody* b = mainMotorCycleBody.get();
  if (!b) {
    mainMotorCycleBody = findBody();
    return;
  }
  // A hidden bike (pause) stands still on the map.
  if (!b->object().activeInHierarchy()) return;
  RectTransform* marker = BikerUI ? BikerUI->get<RectTransform>() : nullptr;
  if (!marker) return;
  if (pendingRestore_) {
    // The bike did not exist yet at the first frame: put the marker back at
    // the checkpoint's copy now that it does.
    pendingRestore_ = false;
    if (CheckPoint::checkpointcount > 0) marker->setAnchoredPosition({CheckPoint::xvalue, yValue});
  }
  float d = normalizationfactor * b->velocity().x * Time::deltaTime();
  x = d + marker->anchoredPosition().x;
  // Fitted to the track, the marker stays on the bar when the bike rolls on
  // past the finish or back before the start.
  if (fitToFinish && fitted_)
    if (RectTransform* bar = BikerUI->parent() ? BikerUI->parent()->get<RectTransform>() : nullptr)
      x = std::clamp(x, 0.0f, bar->sizeDelta().x);
  marker->setAnchoredPosition({x, yValue});
}

}  // namespace rf::game
