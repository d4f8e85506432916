// The cameras of the gameplay scene: the intro camera's hand-over hook, the
// follow cameras, the crash shake, and the minimap progress marker.
#include "game/bike/cameras.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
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

namespace {

// The layers of the bike and the thrown rider: rays that look for the
// ground pass through them.
uint32_t groundMask() {
  static const uint32_t mask = ~((1u << layers::byName("Motorcycle")) | (1u << layers::byName("Ragdoll")));
  return mask;
}

}  // namespace

bool MyCameraFollow::groundAt(float x, float& top) {
  // The track's top along the riding plane, cached in cells of kCell metres
  // as the rider comes to them: a ray or three each, so a frame costs a ray
  // now and then at top speed instead of dozens. Things that move later (a
  // see-saw, a removed barrier) keep the height first seen: the camera's
  // framing is all it is used for.
  constexpr float kCell = 1.0f, kFrom = -50;
  constexpr float kRayTop = 60, kRayBottom = -30;  // the heights a track keeps within
  const float at = (x - kFrom) / kCell;
  if (!(at >= 0) || at > 1e6f) return false;
  const size_t cell = static_cast<size_t>(at);
  if (cell + 1 >= profile_.size()) profile_.resize(cell + 64, std::numeric_limits<float>::quiet_NaN());
  const float none = -std::numeric_limits<float>::infinity();
  auto ray = [](float fx, float from, float dir, float length, float& y) {
    RaycastHit hit;
    if (!Physics::raycast({fx, from, 0}, {0, dir, 0}, hit, length, groundMask())) return false;
    y = hit.point.y;
    return true;
  };
  // The first top from above, unless it has room under it (a pipe, a beam
  // to ride under): then the top below that room. A sudden rise from the
  // cell before is checked so, with two rays more; a kicker rises less.
  auto look = [&](size_t c, bool check) {
    const float fx = kFrom + c * kCell;
    float y1 = 0, y2 = 0, under = 0;
    if (!ray(fx, kRayTop, -1, kRayTop - kRayBottom, y1)) return none;
    // Below the first top: a ray from inside a solid piece leaves it by its
    // bottom and meets what it stands on; one from inside a pipe's wall
    // meets the pipe's floor.
    if (check && ray(fx, y1 - 0.02f, -1, y1 - 0.02f - kRayBottom, y2) &&
        ray(fx, y2 + 0.02f, 1, y1 - y2, under) && under < y1 - 0.05f)
      return y2;
    return y1;
  };
  auto topOf = [&](size_t c) {
    if (!std::isnan(profile_[c])) return profile_[c];
    const float before = c > 0 ? (std::isnan(profile_[c - 1]) ? look(c - 1, false) : profile_[c - 1]) : none;
    float y = look(c, false);
    if (y == none) return none;  // a hole, or the level not built yet: looked for again
    if (before == none || y > before + 1.0f) y = look(c, true);
    return profile_[c] = y;
  };
  // The higher of the two cells around x: a lip between them is not lost.
  top = std::max(topOf(cell), topOf(cell + 1));
  return std::isfinite(top);
}

bool MyCameraFollow::landingPoint(Vec3 position, Vec3 velocity, float clearance, Vec3& landing) {
  const Vec3 g = Physics::gravity();
  constexpr float kStep = 0.02f;
  for (int i = 1; i <= 300; ++i) {
    const float t = i * kStep;
    const Vec3 p = position + velocity * t + g * (0.5f * t * t);
    float top = 0;
    if (groundAt(p.x, top) && p.y - clearance <= top) {
      landing = {p.x, top, 0};
      return true;
    }
  }
  return false;
}

void MyCameraFollow::wantedFraming(const Vec3& rider, float& wantPull, Vec3& wantShift) {
  wantPull = 0;
  wantShift = {};
  Camera* cam = Camera::main();
  Moto_Controller* bike = Moto_Controller::Instant.get();
  Crashbike* cb = Crash_bikeInstance.get();
  if (!cam || !bike || !bike->body || (cb && cb->Iscrashed)) return;
  struct Keep {
    Vec3 point;
    float left, bottom, top;  // of the part of the picture it must stay in
  };
  // At most the landing zone's four points and the rider: no allocation.
  Keep keep[5];
  int kept = 0;
  Vec3 towards;  // from the rider to the landing
  if (bike->inAir) {
    Vec3 landing;
    const Vec3 body = bike->body->position();
    // The frame's centre rides about a metre above the ground on its wheels.
    if (!landingPoint(body, bike->body->velocity(), 1.0f, landing)) return;
    // The landing zone: from a metre short of the touch-down to 3 m past it
    // (where both wheels come down), above the controls; the rider stays in
    // the picture too.
    for (float dx : {-1.0f, 0.0f, 1.5f, 3.0f})
      keep[kept++] = {landing + Vec3{dx, 0, 0}, kSafeLeft, kSafeBottom, kSafeTop};
    // The rider's middle with room round it for the bike, clear of the
    // level's name and the coins at the top left.
    keep[kept++] = {rider, kRiderLeft, kSafeBottom, kRiderTop};
    // The followed point may move part of the way to the landing: the
    // camera looks between the two instead of only backing away from both.
    towards = landing - rider;
    towards.z = 0;
  } else {
    // The track ahead as far as kLookAhead: a kicker's rise up to its lip.
    // The ground under the rider (not a beam over it: the rider's middle
    // rides about 1.6 m over the ground).
    float base = 0;
    if (!groundAt(rider.x, base)) return;
    base = std::min(base, rider.y - 1.6f);
    // Its highest point is the one that leaves the top of the picture. The
    // rise is followed metre by metre as a wheel would ride it: a face that
    // stands up more than a metre at once (a barrier, a wall, a prop) ends
    // it, as its foot is all the rider needs to see.
    Vec3 highest{0, base + 0.5f, 0};
    float last = base;
    for (float dx = 1; dx <= kLookAhead; dx += 1) {
      float top = 0;
      if (!groundAt(rider.x + dx, top)) continue;  // a gap: what lies beyond it still counts
      if (top > last + 1.0f) break;
      last = top;
      if (top > highest.y) highest = {rider.x + dx, top, 0};
    }
    if (highest.x != 0) keep[kept++] = {highest, kSafeLeft, 0.0f, kLipTop};
  }
  if (kept == 0) return;
  const float aspect = cam->aspect();
  const Mat4 proj = cam->projectionMatrix(aspect);
  const Quat rot = object().rotation();
  const Vec3 back = rot * Vec3::forward() * -1.0f;
  auto fits = [&](Vec3 shift, float d) {
    const Mat4 view = Mat4::view(rider + shift + kOffset + back * d, rot);
    for (int i = 0; i < kept; ++i) {
      const Keep& k = keep[i];
      const Vec3 v = view.transformPoint(k.point);
      const Vec4 c = proj * Vec4{v.x, v.y, v.z, 1};
      if (c.w <= 0) return false;
      const float x = c.x / c.w * 0.5f + 0.5f, y = c.y / c.w * 0.5f + 0.5f;
      if (x < k.left || x > kSafeRight || y < k.bottom || y > k.top) return false;
    }
    return true;
  };
  // The least pull that shows them all, over the parts of the way to the
  // landing (none on the ground); of equal pulls the one nearer halfway. A
  // camera further back shows more, so each pull is found by halving.
  wantPull = kMaxPull;
  for (int k : {5, 4, 6, 3, 7, 2, 8, 1, 9, 0, 10}) {
    const Vec3 s = towards * (k / 10.0f);
    if (fits(s, 0)) {
      wantPull = 0;
      wantShift = s;
      break;
    }
    if (fits(s, wantPull)) {
      float lo = 0, hi = wantPull;
      while (hi - lo > 0.25f) {
        const float mid = (lo + hi) / 2;
        (fits(s, mid) ? hi : lo) = mid;
      }
      wantPull = hi;
      wantShift = s;
    }
    if (towards == Vec3{}) break;
  }
  if (wantPull >= kMaxPull) wantShift = towards * 0.5f;
}

void MyCameraFollow::lateUpdate() {
  // The camera keeps its design-time orientation and sits 10 units in front
  // of the riding plane, a little behind and above the rider, moved back
  // and over as far as the framing asks.
  if (Object* t = target.get()) {
    const Vec3 rider = t->position();
    // The framing is worked out every third frame (it eases there anyway),
    // and at once when the bike leaves the ground or lands.
    Moto_Controller* bike = Moto_Controller::Instant.get();
    const bool air = bike && bike->inAir;
    if (framingAge_ <= 0 || air != framedInAir_) {
      wantedFraming(rider, wantPull_, wantShift_);
      framingAge_ = 3;
      framedInAir_ = air;
    }
    --framingAge_;
    const float wantPull = wantPull_;
    const Vec3 wantShift = wantShift_;
    const float ease = std::min(1.0f, kEase * Time::deltaTime());
    pull += (wantPull - pull) * ease;
    shift = shift + (wantShift - shift) * ease;
    const Vec3 back = object().rotation() * Vec3::forward() * -1.0f;
    object().setPosition(rider + shift + kOffset + back * pull + kickOffset(Time::deltaTime()));
  }
  // A close-up picture (a script's CloseUp) replaces the follow framing.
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
