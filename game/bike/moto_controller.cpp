// The bike controller and its wheel contact sensors.
#include "game/bike/moto_controller.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/bike/cameras.h"
#include "game/bike/effects.h"
#include "game/bike/sound_manager.h"
#include "game/common/keys.h"
#include "game/play/crashbike.h"
#include "game/play/game_controller.h"

namespace rf::game {

namespace {

constexpr float kJumpImpulse = 270;      // per second of physics step
constexpr float kFrontLift = 30;         // per second of physics step
constexpr float kSmokeSpeed = 5.7f;      // rear wheel speed that makes smoke
constexpr float kWheelRadius = 0.35f;    // the drawn tyres' and the colliders' radius
constexpr float kLeftAirOrDrive = 2415;  // BackFlip torque in the air or with throttle
constexpr float kLeftGround = 7350;      // BackFlip torque on the ground
constexpr float kRightAir = 1260;        // FrontFlip torque in the air
constexpr float kRightGround = 5600;     // FrontFlip torque on the ground
// The least turn, the flip's own way, that a flip is counted with. A whole
// flip from a take-off pitched up to 80 degrees either way turns more
// before it reaches its band; a lean that goes part-way and falls back (a
// failed back flip bouncing up through the front-flip band) nets far less,
// so it is not paid as the other kind.
constexpr float kFlipTurn = 240;
// The rotation indicator shows from this turn on (degrees): less is the
// bike's own pitch over a kicker.
constexpr float kIndicatorTurn = 20;
// A landing past this turn (degrees) that counted no flip says "almost".
constexpr float kAlmostTurn = 180;
const Color kAlmostColor{1, 0.6f, 0.1f, 1};

template <class T>
T* taggedComponent(const char* tag) {
  Object* o = Engine::get().findWithTag(tag);
  return o ? o->get<T>() : nullptr;
}

}  // namespace

float Moto_Controller::leanTorque(bool left, bool right, bool inAir, bool accelerate) {
  if (left) return (inAir || accelerate) ? kLeftAirOrDrive : kLeftGround;
  if (right) return -(inAir ? kRightAir : kRightGround);
  return 0;
}

void Moto_Controller::load(FieldReader& r) {
  speed = r.number("speed", speed, 0, 1000);  // m/s
  // It divides the engine pitch and limits the wheels' spin.
  if (!(speed > 0)) r.fail("speed", "must be above 0, found " + std::to_string(speed));
}

void Moto_Controller::awake() {
  // The bike's parts must not collide with one another from the very first
  // physics step, which may come before this controller's first frame.
  excludeLayers();
}

void Moto_Controller::start() {
  Instant = this;
  Initialization();
  RecallStart();
}

void Moto_Controller::Initialization() {
  _colDetobjone = taggedComponent<CheckIsGrounded>("RearWheel");
  _colDetobjtwo = taggedComponent<CheckIsGrounded>("FrontWheel");
  body = taggedComponent<Rigidbody>("Body");
  tyreBurnoutSmokeFront = taggedComponent<ParticleSystem>("WheelParticleExhaustFront");
  tyreBurnoutSmokeRear = taggedComponent<ParticleSystem>("WheelParticleExhaustRear");
  if (tyreBurnoutSmokeFront) tyreBurnoutSmokeFront->object().setActive(false);
  if (tyreBurnoutSmokeRear) tyreBurnoutSmokeRear->object().setActive(false);
  frontFork = taggedComponent<Rigidbody>("FrontSuspension");
  rearFork = taggedComponent<Rigidbody>("RearSuspension");
  rearWheel = taggedComponent<Rigidbody>("RearWheel");
  frontWheel = taggedComponent<Rigidbody>("FrontWheel");
  characterAnimator = taggedComponent<Animator>("Character");
  effects = object().getInChildren<BikeEffects>(true);
}

void Moto_Controller::RecallStart() {
  Input::multiTouchEnabled = true;
  excludeWheelColliders();
  excludeLayers();
  if (rearWheel) rearWheel->setMaxAngularVelocity(speed);
  if (frontWheel) frontWheel->setMaxAngularVelocity(speed);
}

void Moto_Controller::excludeLayers() {
  Physics::ignoreLayerCollision("Motorcycle", "Ragdoll", true);
  Physics::ignoreLayerCollision("Motorcycle", "Motorcycle", true);
}

void Moto_Controller::excludeWheelColliders() {
  Collider* bodyCol = body ? body->object().get<Collider>() : nullptr;
  if (!bodyCol) return;
  if (Collider* c = frontWheel ? frontWheel->object().get<Collider>() : nullptr)
    Physics::ignoreCollision(c, bodyCol, true);
  if (Collider* c = rearWheel ? rearWheel->object().get<Collider>() : nullptr)
    Physics::ignoreCollision(c, bodyCol, true);
}

void Moto_Controller::Restart() {
  Engine::get().loadScene(Engine::get().activeSceneName());
}

void Moto_Controller::RigidBodyConstraintsNone() {
  for (Rigidbody* rb : {body, rearWheel, frontWheel, rearFork, frontFork})
    if (rb) rb->setConstraintsNone();
}

void Moto_Controller::CharacterAnimatorState() {
  Animator* a = characterAnimator.get();
  if (!a || !a->object().activeInHierarchy()) return;
  a->setBool("varOne", right);
  a->setBool("varTwo", left);
  a->setBool("varThree", !left && !right);
}

void Moto_Controller::update() {
  CharacterAnimatorState();

  bool bothDown = _colDetobjone && _colDetobjtwo && _colDetobjone->IsGrounded && _colDetobjtwo->IsGrounded;
  if (rearWheel && rearWheel->velocity().length() >= kSmokeSpeed && bothDown) {
    if (tyreBurnoutSmokeRear) tyreBurnoutSmokeRear->play();
    if (tyreBurnoutSmokeFront) tyreBurnoutSmokeFront->play();
  } else {
    if (tyreBurnoutSmokeRear) tyreBurnoutSmokeRear->stop();
    if (tyreBurnoutSmokeFront) tyreBurnoutSmokeFront->stop();
  }

  if (!Crash_bikeInstance) Crash_bikeInstance = Engine::get().findObjectOfType<Crashbike>();
  excludeLayers();
  excludeWheelColliders();

  wheelDust();
  detectFlips();
  rotationIndicator();
  enginePitch();
  fieldOfView();
  keyboard();
}

bool Moto_Controller::throttleHeld() const {
  return throttleButton || Input::getKey(Key::Right);
}

float Moto_Controller::zAngle() const {
  return body ? body->object().eulerAngles().z : 0;
}

void Moto_Controller::detectFlips() {
  if (!body) return;
  Crashbike* cb = Crash_bikeInstance.get();
  bool isContinue = cb ? cb->isContinue : true;
  bool crashed = cb ? cb->Iscrashed : false;
  float t = zAngle();
  // The frame turns far less than half a turn in one frame, so the short
  // way between two readings is the way it went. The z angle grows the
  // front-flip way.
  float delta = std::remainder(t - lastZ, 360.0f);
  lastZ = t;
  turned = inAir ? turned + delta : 0;
  if (wasAirborne && !inAir && !crashed && std::abs(airTurn) >= kAlmostTurn && airFlips == 0) almost();
  airTurn = inAir ? airTurn + delta : 0;
  if (!inAir) airFlips = 0;
  wasAirborne = inAir;
  if (t > 210 && t < 220 && isContinue) flip = true;
  if (t > 320 && flip && !crashed && inAir && turned >= kFlipTurn) {
    payFlip(frontfC, "frontFlip Tracked = ", keys::FrontFlipCount, "Front Flip 10+", true);
  }
  if (t < 30 && flip && !crashed && inAir && turned <= -kFlipTurn) {
    payFlip(backfC, "BackFlip Tracked = ", keys::BackFlipCount, "Back Flip 10+", false);
  }
}

void Moto_Controller::wheelDust() {
  BikeEffects* fx = effects.get();
  if (!fx || !rearWheel || !_colDetobjone || !_colDetobjone->IsGrounded) return;
  // The tread's speed over the ground where it touches: the wheel's own
  // speed plus its spin times its radius (a forward spin is about -z).
  const float slip = rearWheel->velocity().x + rearWheel->angularVelocity().z * kWheelRadius;
  fx->rearWheel(rearWheel->position() - Vec3{0, kWheelRadius, 0}, slip, Time::deltaTime());
}

void Moto_Controller::payFlip(int& counter, const char* logText, const char* key, const char* message,
                              bool front) {
  counter += 1;
  airFlips += 1;
  log::info(logText + std::to_string(counter));
  Settings& st = settings();
  st.setInt(key, counter);
  GameController* gc = GameController::instance.get();
  Text* flipText = gc ? gc->FlipSuccessText : nullptr;
  // A free ride names the flip without the coins it pays on a level.
  const std::string paid = message;
  if (flipText) flipText->setText(GameController::freeRide() ? paid.substr(0, paid.find(" 10+")) : paid);
  Object* icon = gc ? (front ? gc->FrontFImage : gc->BackFImage) : nullptr;
  if (Object* tick = icon ? icon->child(0) : nullptr)
    if (Image* img = tick->get<Image>()) img->setColor(Color::green());
  if (flipText) {
    flipText->setColor(Color::green());
    flipText->object().setActive(true);
  }
  if (SoundManager* sm = SoundManager::Instance.get()) sm->AmazingSound();
  if (BikeEffects* fx = effects.get()) fx->flip(body->position());
  if (!GameController::freeRide()) {  // a free ride pays no coins: it could be ridden again and again
    int score = keys::addCoins(st.getInt(keys::Score), 10);
    st.setInt(keys::Score, score);
    if (Text* total = gc ? gc->totalCoinsText : nullptr) total->setText(std::to_string(score));
  }
  invoke<&Moto_Controller::FlipSuccessTextHide>(2);
  flip = false;
  turned = 0;
}

void Moto_Controller::almost() {
  // Past half a turn and landed, but not counted: said briefly, no coins.
  GameController* gc = GameController::instance.get();
  Text* text = gc ? gc->FlipSuccessText : nullptr;
  if (!text) return;
  text->setText("almost");
  text->setColor(kAlmostColor);
  text->object().setActive(true);
  invoke<&Moto_Controller::FlipSuccessTextHide>(1.5f);
}

void Moto_Controller::rotationIndicator() {
  GameController* gc = GameController::instance.get();
  Text* text = gc ? gc->RotationText : nullptr;
  if (!text) return;
  Crashbike* cb = Crash_bikeInstance.get();
  const float turn = std::abs(airTurn);
  const bool shown = inAir && !(cb && cb->Iscrashed) && turn >= kIndicatorTurn;
  if (text->object().activeSelf() != shown) text->object().setActive(shown);
  if (!shown) return;
  // The way it turns as seen: a back flip lifts the front, anticlockwise.
  text->setText(std::string(airTurn < 0 ? "\u21BA " : "\u21BB ") + std::to_string(std::lround(turn)) +
                "\u00B0");
  // Green once it has turned far enough to count (still to land near level).
  text->setColor(turn >= kFlipTurn ? Color::green() : Color::white());
}

void Moto_Controller::FlipSuccessTextHide() {
  GameController* gc = GameController::instance.get();
  if (gc && gc->FlipSuccessText) gc->FlipSuccessText->object().setActive(false);
}

float Moto_Controller::nextPitch(float previous, bool accelerate, float dt, float wheelSpinSqr, float speed) {
  float p = accelerate ? 1 + 2 * dt * wheelSpinSqr / speed : previous - 2 * dt;
  return clampf(p, 0.5f, 1.8f);
}

void Moto_Controller::enginePitch() {
  float w = rearWheel ? rearWheel->angularVelocity().sqrLength() : 0;
  pitch = nextPitch(pitch, accelerate, Time::deltaTime(), w, speed);
  if (SoundManager* sm = SoundManager::Instance.get()) sm->BikeEngineSoundPitch(pitch);
}

void Moto_Controller::fieldOfView() {
  if (inAir) {
    // Nothing is queued while the scaled frame time is 0 (an open coins panel
    // mid-jump would queue a call every frame without end).
    if (Time::deltaTime() > 0) invoke<&Moto_Controller::CameraView>(0.1f);
  } else if (Camera* cam = Camera::main()) {
    if (cam->fieldOfView > MyCameraFollow::restFieldOfView(cam->aspect())) cam->fieldOfView -= 0.82f;
  }
}

void Moto_Controller::CameraView() {
  Camera* cam = Camera::main();
  if (inAir && cam && cam->fieldOfView <= MyCameraFollow::restFieldOfView(cam->aspect()) + 16)
    cam->fieldOfView += 0.37f;
}

void Moto_Controller::keyboard() {
  GameController* gc = GameController::instance.get();
  if (gc && gc->ridingInputBlocked()) return;
  if (Crash_bikeInstance && Crash_bikeInstance->Iscrashed) return;  // nobody rides a crashed bike
  struct Binding {
    Key key;
    bool Moto_Controller::*flag;
  };
  static constexpr Binding bindings[] = {{Key::Right, &Moto_Controller::accelerate},
                                         {Key::D, &Moto_Controller::right},
                                         {Key::A, &Moto_Controller::left},
                                         {Key::W, &Moto_Controller::jump},
                                         {Key::S, &Moto_Controller::brake}};
  for (const Binding& b : bindings) {
    if (Input::getKeyDown(b.key)) this->*b.flag = true;
    if (Input::getKeyUp(b.key)) this->*b.flag = false;
  }
}

void Moto_Controller::fixedUpdate() {
  const float dt = Time::deltaTime();
  if (!body || !rearWheel || !frontWheel) return;
  // Steps 1 to 4 use the ground state of the previous step.
  if (jump && !inAir)
    body->addForceAtPosition(Vec3{0, kJumpImpulse * dt, 0}, body->worldCenterOfMass(), ForceMode::Impulse);
  if (accelerate && onGround) {
    rearWheel->setFreezeRotation(false);
    rearWheel->addTorque(Vec3{0, 0, -speed * dt}, ForceMode::Impulse);
    if (!(left && right))
      frontWheel->addForceAtPosition(Vec3{0, kFrontLift * dt, 0}, frontWheel->worldCenterOfMass(),
                                     ForceMode::Impulse);
  }
  bool rearDown = _colDetobjone && _colDetobjone->IsGrounded;
  bool frontDown = _colDetobjtwo && _colDetobjtwo->IsGrounded;
  if (!brake) {
    rearWheel->setFreezeRotation(false);
    frontWheel->setFreezeRotation(false);
  } else if (rearDown && frontDown) {
    // Locked wheels slide; the riding-plane locks stay as they are.
    rearWheel->setFreezeRotation(true);
    frontWheel->setFreezeRotation(true);
  }
  float t = leanTorque(left, right, inAir, accelerate);
  if (t != 0) body->addTorque(Vec3{0, 0, t * dt}, ForceMode::Force);
  const bool wasInAir = inAir;
  const Vec3 rearBefore = rearAirVelocity, frontBefore = frontAirVelocity;
  if (rearDown) {
    inAir = false;
    onGround = true;
  } else {
    onGround = frontDown;
    inAir = !onGround;
  }
  // The flip sweep (scripts/flip-sweep) times its lean presses and measures
  // the air time from these lines.
  if (inAir != wasInAir) {
    const float x = body->position().x;
    // Written into a buffer of its own: a riding frame allocates nothing.
    char line[128];
    if (inAir) {
      takeOffX = x;
      takeOffTime = Time::fixedTime();
      std::snprintf(line, sizeof line, "Moto_Controller: off the ground at x = %.1f", static_cast<double>(x));
    } else {
      std::snprintf(line, sizeof line,
                    "Moto_Controller: on the ground at x = %.1f after %.2f s in the air from x = %.1f",
                    static_cast<double>(x),
                    static_cast<double>(static_cast<float>(Time::fixedTime() - takeOffTime)),
                    static_cast<double>(takeOffX));
      landed(rearBefore, frontBefore, rearDown, frontDown);
    }
    log::debug(line);
  }
  rearAirVelocity = rearWheel->velocity();
  frontAirVelocity = frontWheel->velocity();
  carryRagdoll();
}

void Moto_Controller::landed(Vec3 rearBefore, Vec3 frontBefore, bool rearDown, bool frontDown) {
  BikeEffects* fx = effects.get();
  if (!fx) return;
  // The landing's impulse per kilogram: the speed the ground took off the
  // wheels that came down in this step (the frame feels it later, through
  // the springs).
  float impact = 0;
  if (rearDown) impact = std::max(impact, (rearBefore - rearWheel->velocity()).length());
  if (frontDown) impact = std::max(impact, (frontBefore - frontWheel->velocity()).length());
  char line[96];
  std::snprintf(line, sizeof line, "Moto_Controller: landed, %.2f m/s taken off the wheels",
                static_cast<double>(impact));
  log::debug(line);
  const Vec3 down{0, kWheelRadius, 0};
  const Vec3 rear = rearWheel->position() - down, front = frontWheel->position() - down;
  fx->landing(rearDown ? &rear : nullptr, frontDown ? &front : nullptr, impact, body->velocity());
}

void Moto_Controller::carryRagdoll() {
  // The hidden ragdoll rides along with the frame; giving it the frame's
  // velocity means the rider released at a crash flies on with the bike
  // instead of dropping straight down. (A hidden body keeps its velocity.)
  Crashbike* cb = Crash_bikeInstance.get();
  Object* rag = cb ? cb->ragdollCharacter.get() : nullptr;
  if (!rag || rag->activeInHierarchy()) return;
  // Every part of it (torso, head, arms, legs).
  const Vec3 v = body->velocity();
  auto carry = [&v](auto& self, Object* o) -> void {
    if (Rigidbody* rb = o->get<Rigidbody>()) rb->setVelocity(v);
    for (Object* c : o->children()) self(self, c);
  };
  carry(carry, rag);
}

}  // namespace rf::game
