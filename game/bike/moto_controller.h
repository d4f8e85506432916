// The bike controller: turns the five riding controls into impulses and
// torques on the bike's bodies, tracks the ground state, counts front and
// back flips (10 coins each), drives the rider's lean pose, the tyre smoke,
// the engine pitch and the main camera's airborne field of view, and tells
// the bike's effects of landings, flips and a sliding rear tyre. Its wheel
// contact sensors are CheckIsGrounded.
#pragma once

#include "engine/core/object.h"

namespace rf {
class Rigidbody;
class ParticleSystem;
class Animator;
}  // namespace rf

namespace rf::game {

class BikeEffects;
class CheckIsGrounded;
class Crashbike;

class Moto_Controller : public Component {
 public:
  // The controller that started most recently (speed zones act through it).
  static inline Ref<Moto_Controller> Instant;

  CheckIsGrounded* _colDetobjone = nullptr;  // rear wheel sensor
  CheckIsGrounded* _colDetobjtwo = nullptr;  // front wheel sensor
  Rigidbody* body = nullptr;
  Rigidbody* frontFork = nullptr;
  Rigidbody* rearFork = nullptr;
  Rigidbody* frontWheel = nullptr;
  Rigidbody* rearWheel = nullptr;
  // Spin limit of both wheels (rad/s, set at start-up), the drive impulse
  // and the pitch divisor. Speed zones set it to 4800 and back to 48.
  float speed = 48;
  ParticleSystem* tyreBurnoutSmokeFront = nullptr;
  ParticleSystem* tyreBurnoutSmokeRear = nullptr;
  bool jump = false;
  bool onGround = false;
  bool inAir = false;
  bool flip = false;  // a flip is armed
  // The frame's rotation about z since it left the ground (or since the
  // last counted flip), in degrees with its sign: + the front-flip way.
  float turned = 0;
  // The frame's rotation about z since it left the ground, counted flips
  // included (+ the front-flip way), and the flips counted in this air: the
  // rotation indicator shows the one, and a landing past half a turn with
  // none of the other says "almost".
  float airTurn = 0;
  int airFlips = 0;
  bool wasAirborne = false;
  bool accelerate = false;
  bool brake = false;
  bool left = false;   // BackFlip control, key A
  bool right = false;  // FrontFlip control, key D
  Ref<Crashbike> Crash_bikeInstance;
  int backfC = 0;
  int frontfC = 0;
  float pitch = 0;
  Ref<Animator> characterAnimator;
  Ref<BikeEffects> effects;                // the bike's "Effects": dust, bursts, the landing's kick
  Vec3 rearAirVelocity, frontAirVelocity;  // the wheels' at the end of the last physics step

  // Control handlers: true on press, false on release.
  void AcceleraterCheck(bool ac) { accelerate = throttleButton = ac; }
  void BrakeCheck(bool bc) { brake = bc; }
  void BackFlip(bool bf) { left = bf; }
  void FrontFlip(bool ff) { right = ff; }
  void JumpCheck(bool jc) { jump = jc; }

  // Whether the player holds the throttle (its button or its key), whatever
  // a speed zone did to `accelerate`.
  bool throttleHeld() const;

  void Initialization();
  void CharacterAnimatorState();
  void CameraView();
  void FlipSuccessTextHide();
  // "almost" in the flip message's place for 1.5 s (see airTurn).
  void almost();
  // While airborne, how far the bike has turned, in the HUD's RotationText.
  void rotationIndicator();
  void RigidBodyConstraintsNone();
  void RecallStart();
  void Restart();
  Rigidbody* FindBodyReference() { return body; }

  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;
  void load(FieldReader& r) override;

  // The lean torque (N·m, about world z) of the physics step for these
  // controls: BackFlip (`left`) wins over FrontFlip, and the two sides are
  // not mirror images.
  static float leanTorque(bool left, bool right, bool inAir, bool accelerate);
  // The engine pitch after one frame of `dt` seconds, in [0.5, 1.8].
  static float nextPitch(float previous, bool accelerate, float dt, float wheelSpinSqr, float speed);

 private:
  float zAngle() const;         // the frame's z angle, degrees in [0, 360)
  float lastZ = 0;              // zAngle() at the previous frame
  bool throttleButton = false;  // the on-screen throttle is held
  float takeOffX = 0;           // where and when the wheels last left the ground
  double takeOffTime = 0;
  void detectFlips();
  void payFlip(int& counter, const char* logText, const char* key, const char* message, bool front);
  void enginePitch();
  void fieldOfView();
  void keyboard();
  void excludeLayers();
  void excludeWheelColliders();
  void carryRagdoll();
  void wheelDust();
  void landed(Vec3 rearBefore, Vec3 frontBefore, bool rearDown, bool frontDown);
};

// One per wheel: true while the wheel touches anything.
class CheckIsGrounded : public Component {
 public:
  bool IsGrounded = true;
  void onCollisionEnter(const Contact&) override { IsGrounded = true; }
  void onCollisionStay(const Contact&) override { IsGrounded = true; }
  void onCollisionExit(const Contact&) override { IsGrounded = false; }
};

void registerBikeControllerComponents();

// Registers every component type of the bike folder (controller, sensors,
// wheels, speed zones, cameras, minimap, sound manager).
void registerBikeComponents();

}  // namespace rf::game
