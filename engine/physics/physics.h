// Physics: rigid bodies, colliders, triggers, joints, layer and pair
// exclusions, contact events and ray casts, over Bullet (which stays inside
// engine/physics: no Bullet type appears in this header).
//
// Contract:
// - Units: metres, kilograms, seconds; forces in newtons, torques in N·m.
//   Angles are degrees unless a name says radians; angular velocities are
//   radians per second about world axes. World axes as in math.h (y up).
// - One world per process. PhysicsSystem::fixedStep runs once per fixed step
//   of 0.02 s: it builds what was added, takes over placements the game wrote
//   since the last step (a teleport for dynamic bodies, a move for kinematic
//   bodies and static colliders), advances the world in two internal
//   sub-steps of 0.01 s, writes body placements back to their objects, then
//   delivers the contact events of the step.
// - A Rigidbody makes its object a body. Colliders on that object and on its
//   descendants (down to a descendant with its own Rigidbody) are parts of
//   the body; a collider with no body above it is static. Components take
//   part while shown and enabled: they are built at the next step (or the
//   first call that needs the body), so fields set right after add<T>() count.
//   A hidden or disabled body keeps its velocities for when it is shown again.
// - Forces: ForceMode::Force and ::Acceleration are continuous and act over
//   the whole next step (momentum changes by force × 0.02 s); ::Impulse and
//   ::VelocityChange change the velocity at once. Continuous forces and
//   torques accumulate until the next step and are then cleared. Locked axes
//   (constraints) are never moved by any force, torque or contact.
// - The maximum angular velocity is enforced at the start of every internal
//   sub-step, before contacts and joints are solved.
// - Contact events: a pair of colliders touches during a step when a contact
//   point of theirs is within 0.01 m (collisions) or overlapping (triggers,
//   where at least one side is a trigger). Enter (its first step), stay
//   (each later step while touching) and exit (the first step apart) are
//   queued during the step and delivered after it:
//   all enters, then all stays, then all exits, each group ordered by the
//   colliders' creation order. Each event goes to every enabled component of
//   the collider's object and, for a collider on a child of its body, of the
//   body's object too; Contact::other is the other collider's object. A
//   callback whose receiver an earlier callback of the same delivery hid or
//   destroyed is dropped. A collider that is hidden, disabled or destroyed
//   produces the exits of its current pairs (after the delivery under way,
//   or at once outside one).
// - Pairs of static or kinematic colliders (neither a trigger) never touch;
//   two static colliders never do.
// - Determinism: the same calls on the same binary give bit-identical
//   results; bodies never sleep.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace rf {

namespace physics_impl {
struct BodyImpl;
struct ColliderImpl;
struct JointImpl;
class World;
}  // namespace physics_impl

enum class ForceMode {
  Force,           // continuous, N (or N·m): momentum changes by force × step
  Impulse,         // at once, N·s (or N·m·s)
  VelocityChange,  // at once, m/s (or rad/s), whatever the mass
  Acceleration,    // continuous, m/s² (or rad/s²), whatever the mass
};

// Position and rotation locks about world axes. Combine with |.
enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return RigidbodyConstraints(uint32_t(a) & uint32_t(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
  return RigidbodyConstraints(~uint32_t(a) & uint32_t(RigidbodyConstraints::FreezeAll));
}
constexpr bool any(RigidbodyConstraints c) {
  return uint32_t(c) != 0;
}

enum class CollisionDetection {
  Discrete,    // contacts found at the sub-step's end positions
  Continuous,  // a swept sphere keeps a small fast body from passing through thin colliders
};

// A rigid body. Template fields: "mass" (kg, > 0, default 1), "drag" and
// "angularDrag" (per second, default 0 and 0.05), "useGravity" (true),
// "isKinematic" (false), "centerOfMass" ([x, y, z] in the object's space;
// default: from the colliders), "inertiaTensor" ([Ixx, Iyy, Izz] kg·m² about
// the centre of mass; default: from the colliders) with
// "inertiaTensorRotation" (Euler degrees of its axes in the object's space),
// "maxAngularVelocity" (rad/s, default 50), "constraints" (a list of
// "FreezePositionX" .. "FreezeRotationZ", "FreezePosition", "FreezeRotation",
// "FreezeAll" or "None"), "freezeRotation" (bool), "collisionDetection"
// ("Discrete" or "Continuous") and "neverSleeps" (bool, default false).
//
// Sleeping: a body that has rested (below 0.05 m/s and 0.05 rad/s; a
// kinematic body unmoved) for 2 s sleeps: the step leaves it out, with its
// triggers, until an awake body comes near it, its placement is written, a
// call below acts on it (forces, velocities, locks, wakeUp), a joint on it
// changes, or a static collider it may rest on moves or goes. A neverSleeps
// body stays awake, and so does everything jointed to it (a vehicle whose
// controller acts on every step).
class Rigidbody : public Component {
 public:
  Rigidbody();
  ~Rigidbody() override;

  float mass() const;
  void setMass(float kg);
  float drag() const;
  void setDrag(float perSecond);
  float angularDrag() const;
  void setAngularDrag(float perSecond);
  bool useGravity() const;
  void setUseGravity(bool on);
  bool isKinematic() const;
  // A kinematic body is moved only by its object's placement; it pushes
  // dynamic bodies with the velocity that movement implies.
  void setKinematic(bool on);

  // Centre of mass in the object's own (unscaled) space.
  Vec3 centerOfMass() const;
  void setCenterOfMass(Vec3 local);
  void resetCenterOfMass();
  Vec3 worldCenterOfMass() const;
  // Principal moments of inertia (kg·m²) and the rotation of their axes in
  // the object's space.
  Vec3 inertiaTensor() const;
  Quat inertiaTensorRotation() const;
  void setInertiaTensor(Vec3 principalMoments, Quat rotation = {});
  void resetInertiaTensor();

  float maxAngularVelocity() const;
  void setMaxAngularVelocity(float radiansPerSecond);

  // Per-axis locks (the riding plane: FreezePositionZ | FreezeRotationX |
  // FreezeRotationY). Locking an axis also stops any motion along it.
  RigidbodyConstraints constraints() const;
  void setConstraints(RigidbodyConstraints c);
  // Removes every position and rotation lock, freezeRotation included.
  void setConstraintsNone();
  // Locks the rotation about every axis on top of the per-axis locks (the
  // brake locks the wheels so they slide); releasing it leaves the per-axis
  // locks as they were.
  bool freezeRotation() const;
  void setFreezeRotation(bool on);

  CollisionDetection collisionDetection() const;
  void setCollisionDetection(CollisionDetection mode);

  // Linear velocity of the centre of mass (m/s) and angular velocity (rad/s).
  Vec3 velocity() const;
  void setVelocity(Vec3 v);
  Vec3 angularVelocity() const;
  void setAngularVelocity(Vec3 w);
  // Velocity of the body's material at a world point.
  Vec3 pointVelocity(Vec3 worldPoint) const;
  // The body's placement (its object's world placement).
  Vec3 position() const;
  Quat rotation() const;

  bool neverSleeps() const;
  void setNeverSleeps(bool on);
  bool isSleeping() const;
  void wakeUp();

  void addForce(Vec3 force, ForceMode mode = ForceMode::Force);
  void addForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
  void addTorque(Vec3 torque, ForceMode mode = ForceMode::Force);

  void load(FieldReader& r) override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  physics_impl::BodyImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<physics_impl::BodyImpl> impl_;
};

// Base of every collider. Template fields: "center" ([x, y, z] in the
// object's space), "isTrigger" (bool), "friction" (default 0.6) and
// "bounciness" (0..1, default 0); a contact uses the average of the two
// colliders' values. Shape fields changed after the collider is in the world
// take effect after refresh().
class Collider : public Component {
 public:
  enum class Kind { Box, Sphere, Capsule, Cylinder, Convex, Mesh };
  explicit Collider(Kind kind);
  ~Collider() override;

  Vec3 center;
  bool isTrigger = false;
  float friction = 0.6f;
  float bounciness = 0;

  Kind kind() const { return kind_; }
  // The body this collider is part of, nullptr for a static collider.
  Rigidbody* attachedRigidbody() const;
  // Rebuilds the collider from its fields (and the body it belongs to).
  void refresh();

  void load(FieldReader& r) override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

  physics_impl::ColliderImpl& impl() const { return *impl_; }

 private:
  Kind kind_;
  std::unique_ptr<physics_impl::ColliderImpl> impl_;
};

// "size": [x, y, z], default [1, 1, 1].
class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(Kind::Box) {}
  Vec3 size{1, 1, 1};
  void load(FieldReader& r) override;
};

// "radius", default 0.5.
class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(Kind::Sphere) {}
  float radius = 0.5f;
  void load(FieldReader& r) override;
};

// "radius" (0.5), "height" (2: end to end, caps included) and "direction"
// (the long axis: 0 = x, 1 = y, 2 = z, or "X", "Y", "Z"; default y).
class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(Kind::Capsule) {}
  float radius = 0.5f;
  float height = 2;
  int direction = 1;
  void load(FieldReader& r) override;
};

// "radius" (0.5), "height" (2) and "direction" (as for capsules).
class CylinderCollider : public Collider {
 public:
  CylinderCollider() : Collider(Kind::Cylinder) {}
  float radius = 0.5f;
  float height = 2;
  int direction = 1;
  void load(FieldReader& r) override;
};

// The convex hull of "points" ([[x, y, z], ...] in the object's space, at
// least 4 not in one plane): ramps, wedges and track pieces.
class ConvexCollider : public Collider {
 public:
  ConvexCollider() : Collider(Kind::Convex) {}
  std::vector<Vec3> points;
  void load(FieldReader& r) override;
};

// A triangle mesh: "vertices" ([[x, y, z], ...]) and "triangles" (three
// vertex indices per triangle). Static only, unless "convex" is true: then
// the hull of the vertices is used and the collider may belong to a body.
// Contacts at the edges between its triangles are smoothed so that fast
// wheels do not bump on them.
class MeshCollider : public Collider {
 public:
  MeshCollider() : Collider(Kind::Mesh) {}
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  bool convex = false;
  void load(FieldReader& r) override;
};

// Base of the joints. A joint sits on an object with a Rigidbody and holds
// that body to `connectedBody`. The joint's frame is its object's rotation
// with `axis` as its x axis, at `anchor` (in the object's space); the pose of
// the two bodies when the joint is first built is its zero. A joint without
// a connected body holds nothing: setting the connected body to none at run
// time cuts the joint and the bodies part (and may collide again).
// Template fields: "connectedBody" (an object of the template carrying a
// Rigidbody), "anchor", "axis" and "enableCollision" (the two bodies collide
// with each other; default false).
class Joint : public Component {
 public:
  Joint();
  ~Joint() override;

  Ref<Rigidbody> connectedBody;
  Vec3 anchor;
  Vec3 axis{1, 0, 0};
  bool enableCollision = false;

  // Takes effect at once; nullptr cuts the joint. Writing `connectedBody`
  // directly takes effect at the next step.
  void setConnectedBody(Rigidbody* body);
  // Rebuilds the joint from its fields, keeping its zero pose.
  void refresh();

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;
  void load(FieldReader& r) override;

  physics_impl::JointImpl& impl() const { return *impl_; }

 private:
  std::unique_ptr<physics_impl::JointImpl> impl_;
};

// Rotation about `axis` only. Template fields (besides Joint's): "useLimits",
// "minAngle", "maxAngle" (degrees), "useSpring", "spring" (N·m/rad),
// "damper" (N·m·s/rad), "targetAngle" (degrees: the spring's rest angle).
class HingeJoint : public Joint {
 public:
  bool useLimits = false;
  float minAngle = 0, maxAngle = 0;
  bool useSpring = false;
  float spring = 0, damper = 0, targetAngle = 0;
  // Rotation of this body relative to the connected body about the axis
  // since the zero pose, degrees, positive by the right-hand rule.
  float angle() const;
  void load(FieldReader& r) override;
};

enum class JointMotion { Locked, Limited, Free };

// Each of the six degrees of freedom of the joint frame (x = `axis`, y =
// `secondaryAxis` made perpendicular, z = x × y) is Locked, Limited or Free.
// Limits: "linearLower"/"linearUpper" ([x, y, z] metres, or "linearLimit" for
// ± the same distance on every limited axis) and "angularLower" /
// "angularUpper" ([x, y, z] degrees; keep the y range within ±90). Springs
// act on limited and free axes whose stiffness is above 0: "linearSpring"
// (N/m) and "linearDamper" (N·s/m) with "targetPosition" (m, the rest
// offset), "angularSpring" (N·m/rad) and "angularDamper" with "targetAngles"
// (degrees). "stopERP" (0..1, default 0.8) is how hard the limits push back.
// Motions: "xMotion", "yMotion", "zMotion", "angularXMotion",
// "angularYMotion", "angularZMotion": "Locked", "Limited" or "Free"
// (default "Free").
class ConfigurableJoint : public Joint {
 public:
  Vec3 secondaryAxis{0, 1, 0};
  JointMotion xMotion = JointMotion::Free, yMotion = JointMotion::Free, zMotion = JointMotion::Free;
  JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free,
              angularZMotion = JointMotion::Free;
  Vec3 linearLower, linearUpper;    // metres
  Vec3 angularLower, angularUpper;  // degrees
  Vec3 linearSpring, linearDamper, targetPosition;
  Vec3 angularSpring, angularDamper, targetAngles;
  float stopERP = 0.8f;
  // Offset of this body's anchor from the connected body's along the joint
  // axes (m), and this body's rotation relative to it (degrees, x, y, z),
  // both since the zero pose.
  Vec3 position() const;
  Vec3 angles() const;
  void load(FieldReader& r) override;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Object* object = nullptr;        // the collider's object
  Rigidbody* rigidbody = nullptr;  // the body it belongs to, if any
  Vec3 point;
  Vec3 normal;
  float distance = 0;
};

class Physics {
 public:
  static constexpr float kContactDistance = 0.01f;  // metres: "touching" for collision events

  static Vec3 gravity();
  static void setGravity(Vec3 g);  // default (0, -9.81, 0)
  static int solverIterations();
  static void setSolverIterations(int n);  // default 10

  // Collision exclusion between two colliders (they pass through each other
  // and report no contact). Repeating a call changes nothing.
  static void ignoreCollision(Collider* a, Collider* b, bool ignore = true);
  static bool getIgnoreCollision(const Collider* a, const Collider* b);
  // Exclusion between every collider of two layers (0..31, or by name; a
  // layer may be paired with itself).
  static void ignoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static void ignoreLayerCollision(std::string_view layerA, std::string_view layerB, bool ignore = true);
  static bool getIgnoreLayerCollision(int layerA, int layerB);

  // The nearest collider along a ray from `origin` along `direction` (any
  // length) within maxDistance, among layers in layerMask (bit n = layer n).
  static bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(), uint32_t layerMask = ~0u,
                      bool hitTriggers = false);

  // Gravity, solver iterations and the layer exclusions back to defaults.
  static void resetSettings();
};

// Steps the world once per fixed step and delivers contact events. The app
// registers the process-wide instance: Engine::get().addSystem(&physics::system()).
// Before rendering, each body is placed where it is drawn: between its last
// two steps by the part of a step the frame's time is past the latest one
// (Object::drawnOffset); what physics, contacts and scripts read is unchanged.
class PhysicsSystem : public System {
 public:
  void fixedStep(float dt) override;
  void prepareRender() override;
};

namespace physics {
// Registers the component types for templates: "Rigidbody", "BoxCollider",
// "SphereCollider", "CapsuleCollider", "CylinderCollider", "ConvexCollider",
// "MeshCollider", "HingeJoint", "ConfigurableJoint".
void registerComponents();
PhysicsSystem& system();
// Both of the above, and the system added to the engine's loop.
void install();
// Seconds spent inside Bullet's own step since the process started (for
// benchmarks: the part of a frame that is Bullet's).
double bulletSeconds();
}  // namespace physics

}  // namespace rf
