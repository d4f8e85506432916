// Track props and hazards: small components that give a level's props their
// behaviour. They recognise the bike by the names and tags of its parts:
// wheels named and tagged "FrontWheel" / "RearWheel", the frame tagged "Body".
//
// - MineExplosion: a wheel (by object name) entering the mine's trigger blows
//   the bike apart; ExplosionInvoke (an animation event) fades its sprite.
// - ScoreScript: the coin pickup, taken by a collider tagged "Body".
// - PipeScript: a pipe that turns see-through while a wheel rides on it.
// - objectTrigger: a switch; a wheel on it removes the obstacle tagged
//   "HideObject".
// - SetMassCenter: a piece of an animated chain, started by the front wheel
//   or by a neighbouring piece.
// - Rotate, fanRotation, waterObjectRotation, Floater, cubeSCripttest: props
//   that move by themselves.
// - WindArea, Ball, BallControl: wind zones (triggers tagged "windArea") and
//   the balls that drift in them; Space kicks the balls.
// - spawner: copies an object every frame the primary pointer is held.
//
// "Per frame" below means a fixed step per rendered frame, not per second:
// the mine's fade and Rotate with isRotate run faster at higher frame rates.
#pragma once

#include <memory>
#include <random>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace rf {
class MeshRenderer;
class Material;
class Rigidbody;
}  // namespace rf

namespace rf::game {

// The mine. Fields: "sr" (the object of the mine's sprite, a MeshRenderer),
// "c" (the sprite's colour; default: the sprite's own colour at start),
// "ExpBool" (fading from the start; default false).
// The blast's look is the mine's own: a ParticleSystem on the mine's object
// bursts and its Animator (disabled until then) starts when a wheel sets it
// off; an event of that animation calls ExplosionInvoke.
class MineExplosion : public Component {
 public:
  bool ExpBool = false;  // the sprite's fade has started
  MeshRenderer* sr = nullptr;
  Color c;

  // Starts the fading of the sprite (an animation event of the mine).
  void ExplosionInvoke() { ExpBool = true; }

  void start() override;
  void update() override;
  void onTriggerEnter(const Contact& contact) override;
  void onCollisionEnter(const Contact& contact) override;
  void load(FieldReader& r) override;

 private:
  void hideMesh();
  bool colourSet_ = false;  // "c" came from the template
};

// The coin: plays the coin sound, counts down the level's coin objective
// while it is above 0, adds 1 to the stored coin total and hides itself.
class ScoreScript : public Component {
 public:
  void onTriggerEnter(const Contact& contact) override;
};

// The see-through pipe. The material instance (`m`) of its tube (its own
// MeshRenderer, else the first one below it) goes to alpha 0.3
// when a wheel's collision begins and back to 1 one second after the latest
// time a wheel's collision ended (each end restarts the second).
class PipeScript : public Component {
 public:
  std::shared_ptr<Material> m;
  Color c;

  void Opacity();

  void start() override;
  void onCollisionEnter(const Contact& contact) override;
  void onCollisionExit(const Contact& contact) override;
};

// The obstacle switch: a wheel's collision hides the first shown object
// tagged "HideObject" (its mesh renderer, then its mesh collider). One-way.
class objectTrigger : public Component {
 public:
  void onCollisionEnter(const Contact& contact) override;
};

// A piece of an animated chain: enables the Animator on its own object when
// the front wheel or another chain piece touches it (trigger or collision).
class SetMassCenter : public Component {
 public:
  void onTriggerEnter(const Contact& contact) override;
  void onCollisionEnter(const Contact& contact) override;

 private:
  void touched(const Object* other);
};

// A spinner. With isRotate: `speed` degrees per frame added to the local y
// Euler angle. Otherwise `speed` degrees per second about its own `_myAxis`.
// Fields: "_myAxis" ("x", "y", "z" or 0, 1, 2), "speed", "isRotate".
class Rotate : public Component {
 public:
  enum myEnum { x = 0, y = 1, z = 2 };
  myEnum _myAxis = x;
  float speed = 0.5f;
  bool isRotate = false;

  void update() override;
  void load(FieldReader& r) override;
};

// A fan's blades: -27.000002 degrees per second about the world z axis.
class fanRotation : public Component {
 public:
  void update() override;
};

// A turning water object: -18 degrees per second about the world y axis.
class waterObjectRotation : public Component {
 public:
  void update() override;
};

// Bobs `amplitude` up and down around its start position with a period of
// 2 / `frequency` seconds (the time of the latest physics step) while
// turning `degreesPerSecond` about the world y axis.
class Floater : public Component {
 public:
  float degreesPerSecond = 15.0f;
  float amplitude = 0.5f;
  float frequency = 1.0f;
  Vec3 posOffset;

  void start() override;
  void update() override;
  void load(FieldReader& r) override;
};

// Moves along its own forward axis at 10 units per second, without end.
class cubeSCripttest : public Component {
 public:
  void update() override;
};

// A wind zone: its trigger volume is tagged "windArea". Fields: "strength",
// "direction" ([x, y, z]); the force on a ball is direction × strength (N).
class WindArea : public Component {
 public:
  float strength = 0;
  Vec3 direction;

  void load(FieldReader& r) override;
};

// A ball that drifts in wind zones. It takes the wind of the zone it entered
// last; leaving any zone stops the wind. It is destroyed when `lifeTime`
// (seconds; 0 or less: never) runs out, when it falls to y = -20 or below,
// or when it collides with an object named "destroyer". Fields: "lifeTime",
// "inWindZone", "windZone" (an object of the template with a WindArea).
class Ball : public Component {
 public:
  float lifeTime = 10.0f;
  bool inWindZone = false;
  Ref<Object> windZone;
  Rigidbody* rb = nullptr;

  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onTriggerEnter(const Contact& contact) override;
  void onTriggerExit(const Contact& contact) override;
  void onCollisionEnter(const Contact& contact) override;
  void load(FieldReader& r) override;
};

// Each frame the Space key goes down, kicks every ball: a random horizontal
// velocity (a random point on the unit sphere, x and z, times 10..29) and a
// push along this object's up axis of 100..999 N for one physics step.
// Field: "balls" (objects of the template carrying a Rigidbody).
class BallControl : public Component {
 public:
  std::vector<Ref<Rigidbody>> balls;

  void update() override;
  void load(FieldReader& r) override;

  // The random source of the kicks (fixed seed: runs repeat exactly).
  std::mt19937 random{20240611u};
};

// Every frame the primary pointer (mouse button or first touch) is held,
// makes a shown copy of `spawnee` at the world position and rotation of
// `spawnPos`. Fields: "spawnPos", "spawnee" (objects of the template; the
// spawnee is usually a hidden prototype).
class spawner : public Component {
 public:
  Ref<Object> spawnPos;
  Ref<Object> spawnee;

  void update() override;
  void load(FieldReader& r) override;
};

// Registers every prop component (and the floor reflection) for templates
// and named calls, and the props' shared meshes: "PipeTube" (an open tube
// along x, radius 0.5, length 1) and "MineDome" (a flat dome on y = 0,
// 0.84 across, 0.18 high). Safe to call
// more than once.
void registerPropComponents();

}  // namespace rf::game
