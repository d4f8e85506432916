// Inside engine/physics: the Bullet world and the records behind the
// components of physics.h. Nothing outside engine/physics includes this.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/physics/physics.h"

class btSphereBoxCollisionAlgorithm;

namespace rf::physics_impl {

inline btVector3 bt(Vec3 v) {
  return {v.x, v.y, v.z};
}
inline Vec3 rfv(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion bt(Quat q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quat rfq(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}
template <class T>
void eraseOne(std::vector<T*>& v, T* x) {
  v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

// Bit for bit the same placement.
inline bool sameTransform(const btTransform& a, const btTransform& b) {
  for (int i = 0; i < 3; ++i)
    if (a.getBasis()[i] != b.getBasis()[i]) return false;
  return a.getOrigin() == b.getOrigin();
}

// An object's world placement without its scale.
btTransform placementOf(const Object& o);
Quat rotationOf(const btMatrix3x3& m);

struct ColliderImpl;
struct BodyImpl;

// Below these speeds (m/s, rad/s) for Bullet's 2 s a body may sleep: a
// resting prop jitters at a few mm/s; anything visibly moving stays awake.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;

// The user pointer of every collision object we add to Bullet.
struct Owner {
  ColliderImpl* single = nullptr;  // the one collider this object stands for (else a compound body)
  BodyImpl* body = nullptr;        // the body this object is or follows
  bool dynamic = false;            // moved by the solver (a non-kinematic body)
  bool trigger = false;
};

struct ColliderImpl {
  explicit ColliderImpl(Collider* c);
  ~ColliderImpl();

  Collider* comp;
  uint32_t id;              // creation order: the order of contact events
  bool registered = false;  // shown and enabled
  bool pending = false;     // waits for the next flush to be (re)built
  bool inWorld = false;
  int layer = 0;
  bool trigger = false;
  int ignoreCount = 0;  // how many pair exclusions name this collider

  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> mesh;
  std::unique_ptr<btTriangleInfoMap> edgeInfo;
  btTransform offset;  // shape frame in the collider's object frame (centre)
  Vec3 builtScale;

  BodyImpl* body = nullptr;  // the body this collider is part of
  int child = -1;            // its index in the body's compound shape
  btTransform local;         // shape frame in the body frame
  Object* builtParent = nullptr;

  // A static collider, or a trigger that follows its body.
  std::unique_ptr<btCollisionObject> object;
  Owner owner;
  uint64_t version = 0;  // placement version last taken over (static)
  // A static collider's object is watched: a change of its placement or
  // parent queues it for the next step instead of every step looking.
  bool watched = false;
  bool moved = false;  // queued in the world's movedStatics_

  // The layer contacts and rays filter by: a body's part keeps the one taken
  // at the last step; a static collider reads its object's (a static's layer
  // is not looked at every step).
  int currentLayer() const { return body ? layer : comp->object().layer; }
};

struct BodyImpl {
  explicit BodyImpl(Rigidbody* r);
  ~BodyImpl();

  Rigidbody* comp;
  uint32_t id;
  // settings
  float mass = 1, drag = 0, angularDrag = 0.05f, maxAngular = 50;
  bool gravity = true, kinematic = false;
  bool neverSleeps = false;  // stays awake at rest (a vehicle driven every step)
  bool hasCom = false, hasInertia = false;
  Vec3 com, inertia;
  Quat inertiaRot;
  RigidbodyConstraints constraints = RigidbodyConstraints::None;
  bool freezeRotation = false;
  CollisionDetection detection = CollisionDetection::Discrete;
  // derived at the last build
  Vec3 builtCom, builtInertia;
  Quat builtInertiaRot;

  btEmptyShape empty;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  btTransform frame;          // body frame (centre of mass, principal axes) in the object frame
  bool frameIdentity = true;  // frame is exactly the object's own
  std::vector<ColliderImpl*> solids, triggers;
  std::vector<struct JointImpl*> joints;

  // continuous force and torque of the coming step (world)
  btVector3 force{0, 0, 0}, torque{0, 0, 0};
  // velocities when the step began: contacts report the approach speed
  btVector3 startV{0, 0, 0}, startW{0, 0, 0};
  bool hasForces = false;
  bool writtenAsleep = false;  // its placement was written back since it fell asleep

  Owner owner;
  bool registered = false, pending = false, dirty = false, inWorld = false;
  uint64_t version = 0;
  // Drawing between steps: the object's placement when the latest step
  // began (or, kinematic, when the one before ended) and when it ended, and
  // the placement version then (a placement written since is drawn as is).
  btTransform stepStart, drawFrom, drawTo;
  uint64_t drawVersion = 0;
  bool drawn = false;
  int depth = 0;
  Vec3 builtScale;

  // Asleep: at rest long enough that Bullet leaves it out of the step until
  // something touches or moves it (never for a neverSleeps body).
  bool sleeping() const { return rb->getActivationState() == ISLAND_SLEEPING; }
  // Back into the step, with its triggers: a call that acts on the body, a
  // placement the game wrote, or a neighbour that moved or went away.
  void wake();
  // The activation state a (re)built body and its triggers start with.
  int awakeState() const { return neverSleeps ? DISABLE_DEACTIVATION : ACTIVE_TAG; }

  btVector3 linearFactor() const;
  btVector3 angularFactor() const;
  void applyFactors();
  // With some rotation axes locked, the body turns about the free ones only:
  // its inverse inertia is that of the free block of the inertia tensor, so
  // that no torque or contact couples into a locked axis.
  void constrainInertia();
};

struct JointImpl {
  explicit JointImpl(Joint* j);
  ~JointImpl();

  Joint* comp;
  uint32_t id;
  bool registered = false, pending = false, inWorld = false;
  BodyImpl* own = nullptr;        // the body on the joint's object (Bullet's B)
  BodyImpl* connected = nullptr;  // Bullet's A
  std::unique_ptr<btTypedConstraint> constraint;
  // The joint frame in each body's object frame, taken when first built.
  bool haveZero = false;
  Ref<Rigidbody> zeroFor;
  btTransform zeroOwn, zeroConnected;
  bool hinge6dof = false;  // a hinge with a spring is a 6-DoF spring joint
};

class World {
 public:
  static World& get();
  ~World();

  // settings, kept across teardowns
  btVector3 gravity{0, -9.81f, 0};
  int iterations = 10;
  uint32_t layerMask[32];  // bit n of layerMask[m]: layers m and n collide
  std::unordered_set<uint64_t> ignoredPairs;
  void resetSettings();

  // registration (component hooks)
  void addBody(BodyImpl* b);
  void removeBody(BodyImpl* b);
  void addCollider(ColliderImpl* c);
  // quiet: the collider goes without hooks (its objects are being torn
  // down), so its pairs end without exit events.
  void removeCollider(ColliderImpl* c, bool quiet = false);
  void addJoint(JointImpl* j);
  void removeJoint(JointImpl* j);
  void forget(BodyImpl* b);
  void forget(ColliderImpl* c, bool quiet = false);
  void forget(JointImpl* j);
  void markDirty(BodyImpl* b);
  void markPending(ColliderImpl* c);
  void markPending(JointImpl* j);

  // Builds whatever is pending. Safe to call at any time outside a step.
  void flush();
  void step(float dt);
  // Sets each body's drawn offset for a frame `alpha` (0..1) of a step past
  // the latest step.
  void placeDrawn(float alpha);

  bool collides(const ColliderImpl& a, const ColliderImpl& b) const;
  void ignorePair(ColliderImpl& a, ColliderImpl& b, bool ignore);
  void layerChanged(int a, int b);
  // Every sleeping body wakes (a change of the rules they rest under).
  void wakeAll();
  bool raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t mask, bool triggers);

  btDiscreteDynamicsWorld* dynamics() { return world_.get(); }
  double bulletSeconds() const { return bulletSeconds_; }
  bool stepping() const { return stepping_; }

  // Bullet callbacks
  void preTick(btScalar h);
  void postTick(btScalar h);
  bool allowPair(const Owner& a, const Owner& b) const;

 private:
  World();
  void ensureBullet();
  void teardown();
  void release();  // a registration ended: tear down when nothing is left

  void resolve(ColliderImpl* c);
  void buildShape(ColliderImpl* c);
  void attachStatic(ColliderImpl* c);
  void detach(ColliderImpl* c);
  // Builds a body afresh from its colliders and settings, in steps:
  void rebuild(BodyImpl* b);
  // its frame (centre of mass, principal axes) and mass; returns the moments
  btVector3 buildMassFrame(BodyImpl* b, const std::vector<btTransform>& frames);
  // its collision shape from the colliders' frames (in the object's frame)
  void buildCollisionShape(BodyImpl* b, const std::vector<btTransform>& frames);
  // its material, mass, flags, locks and continuous collision
  void applyBodySettings(BodyImpl* b, const btVector3& moments);
  // into the Bullet world where its object stands, at rest
  void addToWorld(BodyImpl* b, const btTransform& objectPlacement);
  // its triggers (toObject: the inverse of the object's placement)
  void buildTriggers(BodyImpl* b, const btTransform& toObject);
  void takeOutOfWorld(BodyImpl* b);
  void buildJoint(JointImpl* j);
  void unbuildJoint(JointImpl* j);
  void cleanPairs(btCollisionObject* o);
  // Wakes the sleeping bodies whose bounds meet [lo, hi]: what rested on a
  // collider that moves or goes away falls again.
  void wakeAround(const btVector3& lo, const btVector3& hi);
  void wakeAround(const btCollisionObject& o);
  // The engine's placement watcher: a watched static collider's object (or an
  // ancestor) moved or changed parent.
  static void placementChanged(Object& o);
  void syncBodies();
  void syncMovedStatics();
  void syncPlacements();
  void writeBack();

  // contacts
  struct Touch {
    uint64_t key;     // (lower id << 32) | higher id
    ColliderImpl* a;  // lower id
    ColliderImpl* b;
    BodyImpl* bodyA;  // the bodies they were part of when they touched
    BodyImpl* bodyB;
    bool trigger;
    int substep;
    float distance;
    btVector3 point;
    btVector3 normal;  // from b towards a
  };
  enum class Phase { Enter, Stay, Exit };
  struct Event {
    Phase phase;
    Touch t;
  };
  void collectTouches();
  void buildEvents();
  void deliver(std::vector<Event>& events);
  void deliverSide(const Event& e, bool sideA);
  // Removes the collider's current pairs and returns their exits.
  std::vector<Event> takePairsOf(ColliderImpl* c);

  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btBroadphaseInterface> broadphase_;
  std::unique_ptr<btOverlapFilterCallback> filter_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::unique_ptr<btCollisionAlgorithmCreateFunc> sphereBox_, boxSphere_;

  size_t registered_ = 0;
  std::vector<BodyImpl*> bodies_;  // in the world, parents before children
  std::vector<ColliderImpl*> statics_;
  std::vector<ColliderImpl*> movedStatics_;  // placement or parent changed since the last step
  std::vector<JointImpl*> joints_;           // registered
  std::vector<BodyImpl*> pendingBodies_, dirtyBodies_;
  std::vector<ColliderImpl*> pendingColliders_;
  std::vector<JointImpl*> pendingJoints_;
  bool flushing_ = false, stepping_ = false, delivering_ = false;
  int substep_ = 0;
  double bulletSeconds_ = 0;  // inside stepSimulation

  std::vector<Touch> raw_, touching_, scratch_;
  std::vector<Event> events_, stays_, exits_, deferred_;
};

}  // namespace rf::physics_impl
