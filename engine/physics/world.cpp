// The Bullet world: its set-up and filters, the registration of components,
// building what was added, and the fixed step.
#include "engine/physics/world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionDispatch/btSphereBoxCollisionAlgorithm.h>

#include <algorithm>
#include <chrono>

#include "engine/core/log.h"

namespace rf::physics_impl {

namespace {

// Bodies, colliders and joints draw from this one counter, so ids are unique across all three and
// grow in creation order. flush sorts by them, and the exclusion keys are made of them.
uint32_t gNextId = 1;

const Owner* ownerOf(const btCollisionObject* o) {
  return static_cast<const Owner*>(o->getUserPointer());
}
// Null when the shape has no collider attached, as the callers here expect: childPairAllowed then
// lets the pair through and leafOf turns to the object's owner.
const ColliderImpl* colliderOfShape(const btCollisionShape* s) {
  return static_cast<const ColliderImpl*>(s->getUserPointer());
}

// A contact uses the average of the two sides' friction and bounciness.
btScalar averageFriction(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getFriction() + b->getFriction()) * btScalar(0.5);
}
btScalar averageRestitution(const btCollisionObject* a, const btCollisionObject* b) {
  return (a->getRestitution() + b->getRestitution()) * btScalar(0.5);
}

// Layer and pair exclusions between the children of compound bodies.
bool childPairAllowed(const btCollisionShape* s0, const btCollisionShape* s1) {
  const ColliderImpl* a = colliderOfShape(s0);
  const ColliderImpl* b = colliderOfShape(s1);
  if (!a || !b) return true;
  return World::get().collides(*a, *b);
}

const ColliderImpl* leafOf(const btCollisionObjectWrapper* w) {
  // Inside a compound the wrapper's shape is the child that was hit, so its own pointer names the
  // collider. Otherwise the object's owner gives its single collider, which may be null.
  if (const ColliderImpl* c = colliderOfShape(w->getCollisionShape())) return c;
  const Owner* o = ownerOf(w->getCollisionObject());
  return o ? o->single : nullptr;
}

// Called for contacts of objects flagged CF_CUSTOM_MATERIAL_CALLBACK: bodies
// whose colliders have different materials, and triangle meshes (whose
// internal edges are smoothed).
bool contactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                  const btCollisionObjectWrapper* w1, int partId1, int index1) {
  const ColliderImpl* a = leafOf(w0);
  const ColliderImpl* b = leafOf(w1);
  if (a && b) {
    // Overwrites the object-level averages from averageFriction and averageRestitution, which
    // can't tell the children of a compound apart. For example, colliders with friction 0.6 and
    // 0.2 meet here at 0.4.
    cp.m_combinedFriction = (a->comp->friction + b->comp->friction) * 0.5f;
    cp.m_combinedRestitution = (a->comp->bounciness + b->comp->bounciness) * 0.5f;
  }
  // btAdjustInternalEdgeContacts takes the triangle's wrapper first, hence w1 before w0 together
  // with w1's part and triangle index.
  if (w1->getCollisionShape()->getShapeType() == TRIANGLE_SHAPE_PROXYTYPE)
    btAdjustInternalEdgeContacts(cp, w1, w0, partId1, index1);
  return true;
}

// Static pairs and a body's own parts never reach the narrow phase.
struct OverlapFilter : btOverlapFilterCallback {
  // While this callback is set, Bullet's pair cache asks it instead of comparing filter groups and
  // masks. What it rejects can't be let in later by nearCallback, so it tests just what holds for
  // as long as the objects exist.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    const Owner* a = ownerOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    const Owner* b = ownerOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    if (!a->body && !b->body) return false;
    // A body's triggers are collision objects of their own, so they would otherwise pair with the
    // body they are attached to.
    return !(a->body && a->body == b->body);
  }
};

// Exclusions are checked on every step, so that changing them takes effect
// at once; an excluded pair loses its contacts.
void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const Owner* a = ownerOf(o0);
  const Owner* b = ownerOf(o1);
  if (a && b && !World::get().allowPair(*a, *b)) {
    // Destroying the algorithm releases its contact manifolds, and the memory goes back to the
    // dispatcher's pool. The null pointer makes defaultNearCallback create a new algorithm once
    // the pair is allowed again.
    if (pair.m_algorithm) {
      pair.m_algorithm->~btCollisionAlgorithm();
      dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
      pair.m_algorithm = nullptr;
    }
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

void preTickCallback(btDynamicsWorld* w, btScalar h) {
  static_cast<World*>(w->getWorldUserInfo())->preTick(h);
}
void postTickCallback(btDynamicsWorld* w, btScalar h) {
  static_cast<World*>(w->getWorldUserInfo())->postTick(h);
}

}  // namespace

// Carries rotation and position but no scale; a change of scale is found separately by comparing
// lossyScale with builtScale.
btTransform placementOf(const Object& o) {
  return btTransform(bt(o.rotation()), bt(o.position()));
}

Quat rotationOf(const btMatrix3x3& m) {
  btQuaternion q;
  m.getRotation(q);
  return rfq(q);
}

// ---------------------------------------------------------------- records

ColliderImpl::ColliderImpl(Collider* c) : comp(c), id(gNextId++) {
  offset.setIdentity();
  local.setIdentity();
  owner.single = this;
}
ColliderImpl::~ColliderImpl() {
  World::get().forget(this);
}

BodyImpl::BodyImpl(Rigidbody* r) : comp(r), id(gNextId++) {
  frame.setIdentity();
  // There is no motion state: syncPlacements copies placements into Bullet and writeBack copies
  // them out. The shape and inertia given here are starting values for a body that has no
  // colliders yet.
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &empty, btVector3(0.1f, 0.1f, 0.1f));
  info.m_friction = 0.6f;
  rb = std::make_unique<btRigidBody>(info);
  rb->setUserPointer(&owner);
  rb->setFlags(0);  // no gyroscopic term: it would turn a plane-locked body out of its plane
  rb->forceActivationState(DISABLE_DEACTIVATION);
  owner.body = this;
  owner.dynamic = true;
}
BodyImpl::~BodyImpl() {
  World::get().forget(this);
}

void BodyImpl::wake() {
  if (neverSleeps) return;
  if (rb->getActivationState() != ACTIVE_TAG || rb->getDeactivationTime() != 0) rb->activate(true);
  for (ColliderImpl* t : triggers)
    if (t->object && t->object->getActivationState() != ACTIVE_TAG) t->object->activate(true);
}

// Gives 1 for a free axis and 0 for a locked one: FreezePositionZ alone yields (1, 1, 0).
btVector3 BodyImpl::linearFactor() const {
  auto c = uint32_t(constraints);
  return {(c & uint32_t(RigidbodyConstraints::FreezePositionX)) ? 0.0f : 1.0f,
          (c & uint32_t(RigidbodyConstraints::FreezePositionY)) ? 0.0f : 1.0f,
          (c & uint32_t(RigidbodyConstraints::FreezePositionZ)) ? 0.0f : 1.0f};
}

btVector3 BodyImpl::angularFactor() const {
  // freezeRotation wins over the per-axis bits without changing them, so releasing it brings the
  // earlier locks back.
  if (freezeRotation) return {0, 0, 0};
  auto c = uint32_t(constraints);
  return {(c & uint32_t(RigidbodyConstraints::FreezeRotationX)) ? 0.0f : 1.0f,
          (c & uint32_t(RigidbodyConstraints::FreezeRotationY)) ? 0.0f : 1.0f,
          (c & uint32_t(RigidbodyConstraints::FreezeRotationZ)) ? 0.0f : 1.0f};
}

void BodyImpl::applyFactors() {
  btVector3 lf = linearFactor(), af = angularFactor();
  // With z locked, a velocity of (5, 0, 2) becomes (5, 0, 0) here. The factors alone would keep
  // the 2, since Bullet applies them to changes of velocity.
  rb->setLinearFactor(lf);
  rb->setAngularFactor(af);
  // A lock stops the motion along its axis, not only its changes.
  rb->setLinearVelocity(rb->getLinearVelocity() * lf);
  rb->setAngularVelocity(rb->getAngularVelocity() * af);
}

// Replaces the world inverse inertia by the inverse of just the part that belongs to the free
// axes. Inverting the full tensor and then masking it would give another result whenever the
// body's principal axes are tilted against the world axes, because the locked axes would still
// influence the free ones.
void BodyImpl::constrainInertia() {
  btVector3 af = rb->getAngularFactor();
  // The factors are 0 or 1, so their sum counts the free axes. With none free there is nothing to
  // turn, and with all three free Bullet's own tensor is already right.
  int free = int(af.x() + af.y() + af.z());
  if (free == 0 || free == 3 || kinematic) return;
  const btMatrix3x3& r = rb->getWorldTransform().getBasis();
  btVector3 moments = bt(builtInertia);
  // Scaling the columns of the rotation by the moments and multiplying by its transpose gives R ·
  // diag(I) · Rᵀ, the inertia tensor about world axes.
  btMatrix3x3 iw = r.scaled(moments) * r.transpose();
  btMatrix3x3 inv(0, 0, 0, 0, 0, 0, 0, 0, 0);
  // Two slots are enough, because the return above leaves one or two free axes.
  int idx[2], n = 0;
  for (int i = 0; i < 3; ++i)
    if (af[i] != 0) idx[n++] = i;
  if (n == 1) {
    inv[idx[0]][idx[0]] = 1 / iw[idx[0]][idx[0]];
  } else {
    // Plain 2×2 inverse over the two free axes. With a = d = 2 and b = c = 1, det is 3, the
    // diagonal becomes 2/3 and the other two entries -1/3. The rows and columns of the locked axis
    // stay zero.
    btScalar a = iw[idx[0]][idx[0]], b = iw[idx[0]][idx[1]], c = iw[idx[1]][idx[0]], d = iw[idx[1]][idx[1]];
    btScalar det = a * d - b * c;
    inv[idx[0]][idx[0]] = d / det;
    inv[idx[0]][idx[1]] = -b / det;
    inv[idx[1]][idx[0]] = -c / det;
    inv[idx[1]][idx[1]] = a / det;
  }
  // Bullet has no setter; it recomputes the tensor after each integration,
  // so this is done again before every solve.
  const_cast<btMatrix3x3&>(rb->getInvInertiaTensorWorld()) = inv;
}

JointImpl::JointImpl(Joint* j) : comp(j), id(gNextId++) {
  zeroOwn.setIdentity();
  zeroConnected.setIdentity();
}
JointImpl::~JointImpl() {
  World::get().forget(this);
}

// ---------------------------------------------------------------- world

World& World::get() {
  // Never destroyed: components destroyed at exit still unregister here.
  static World* w = new World;
  return *w;
}

World::World() {
  resetSettings();
  Object::setPlacementWatcher(&World::placementChanged);
}
World::~World() {
  teardown();
}

void World::resetSettings() {
  // These values are kept here whether or not a Bullet world exists; ensureBullet copies them into
  // a new one. Exclusions between single pairs of colliders are not settings and stay as they are.
  gravity = btVector3(0, -9.81f, 0);
  iterations = 10;
  for (auto& m : layerMask) m = ~0u;
  if (world_) {
    world_->setGravity(gravity);
    world_->getSolverInfo().m_numIterations = iterations;
    for (int i = 0; i < world_->getNumCollisionObjects(); ++i)
      cleanPairs(world_->getCollisionObjectArray()[i]);
  }
}

void World::ensureBullet() {
  // Building is put off until flush has something to build, and it happens again after teardown.
  // Later calls return at once.
  if (world_) return;
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
  // Bullet's default sphere-versus-box path lets wheel contacts flicker on
  // box ground; the dedicated algorithm holds them.
  sphereBox_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
  boxSphere_ = std::make_unique<btSphereBoxCollisionAlgorithm::CreateFunc>();
  // The same algorithm serves both orders of the pair; the swapped flag tells it that the box
  // comes first.
  boxSphere_->m_swapped = true;
  dispatcher_->registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, sphereBox_.get());
  dispatcher_->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, SPHERE_SHAPE_PROXYTYPE, boxSphere_.get());
  dispatcher_->setNearCallback(&nearCallback);
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  filter_ = std::make_unique<OverlapFilter>();
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(filter_.get());
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                                     config_.get());
  world_->setGravity(gravity);
  btContactSolverInfo& si = world_->getSolverInfo();
  si.m_numIterations = iterations;
  // Overlap is corrected through a separate push velocity, so that driving bodies apart does not
  // add to their real speed.
  si.m_splitImpulse = true;
  world_->getDispatchInfo().m_deterministicOverlappingPairs = true;
  // Static colliders sleep; the ones the game moves get their bounds updated
  // when they move.
  world_->setForceUpdateAllAabbs(false);
  world_->setInternalTickCallback(&preTickCallback, this, true);
  // Each call also stores the world's user info, so both must pass `this`: the tick callbacks get
  // their World from it.
  world_->setInternalTickCallback(&postTickCallback, this, false);
  // These hooks are globals of Bullet and not members of the world. They survive teardown, and
  // setting them again has no further effect.
  gCompoundChildShapePairCallback = &childPairAllowed;
  gCompoundCompoundChildShapePairCallback = &childPairAllowed;
  gContactAddedCallback = &contactAdded;
  gCalculateCombinedFrictionCallback = &averageFriction;
  gCalculateCombinedRestitutionCallback = &averageRestitution;
}

void World::teardown() {
  world_.reset();
  solver_.reset();
  filter_.reset();
  broadphase_.reset();
  dispatcher_.reset();
  sphereBox_.reset();
  boxSphere_.reset();
  config_.reset();
  bodies_.clear();
  statics_.clear();
  movedStatics_.clear();
  touching_.clear();
}

void World::release() {
  // With nothing left the world starts afresh next time, so that a run
  // after an engine reset repeats a previous one bit for bit.
  if (registered_ == 0 && !stepping_) teardown();
}

// ---------------------------------------------------------------- registration

void World::addBody(BodyImpl* b) {
  // Only queues the body; flush does the building. The registered and pending flags are separate,
  // so a repeated call neither counts the body twice in registered_ nor queues it twice.
  if (b->registered) return;
  b->registered = true;
  ++registered_;
  if (!b->pending) {
    b->pending = true;
    pendingBodies_.push_back(b);
  }
}

void World::removeBody(BodyImpl* b) {
  if (!b->registered) return;
  takeOutOfWorld(b);
  b->comp->object().clearDrawnOffset();
  b->drawn = false;
  // Colliders that stay shown find their new owner (an outer body, or none).
  for (ColliderImpl* c : std::vector<ColliderImpl*>(b->solids)) {
    // Cleared before queueing, or the detach inside resolve would reach back into this body and
    // mark it dirty again. With inWorld false, detach also won't try to take an object out of the
    // Bullet world a second time.
    c->body = nullptr;
    c->inWorld = false;
    markPending(c);
  }
  for (ColliderImpl* c : std::vector<ColliderImpl*>(b->triggers)) {
    c->body = nullptr;
    c->inWorld = false;
    markPending(c);
  }
  b->solids.clear();
  b->triggers.clear();
  // Current touches outlive the body's registration, so their pointers to it are cleared here and
  // not left to dangle.
  for (Touch& t : touching_) {
    if (t.bodyA == b) t.bodyA = nullptr;
    if (t.bodyB == b) t.bodyB = nullptr;
  }
  // Continuous forces gathered for the next step are dropped. The velocities live in the Bullet
  // body, which is kept.
  b->force = b->torque = btVector3(0, 0, 0);
  b->hasForces = false;
  b->registered = false;
  eraseOne(pendingBodies_, b);
  eraseOne(dirtyBodies_, b);
  b->pending = b->dirty = false;
  --registered_;
  release();
}

void World::forget(BodyImpl* b) {
  removeBody(b);
  for (JointImpl* j : std::vector<JointImpl*>(b->joints)) {
    unbuildJoint(j);
    if (j->own == b) j->own = nullptr;
    if (j->connected == b) j->connected = nullptr;
    // A joint that is still registered is queued again, so that the next flush builds it from what
    // it has left.
    if (j->registered) markPending(j);
  }
  b->joints.clear();
  // removeBody returns early for a body that is not registered, yet markDirty accepts such a body,
  // so the queues are cleared here in either case.
  eraseOne(pendingBodies_, b);
  eraseOne(dirtyBodies_, b);
}

void World::addCollider(ColliderImpl* c) {
  if (c->registered) return;
  c->registered = true;
  ++registered_;
  markPending(c);
}

void World::removeCollider(ColliderImpl* c, bool quiet) {
  if (!c->registered) return;
  // The pairs are taken while the collider is still attached, because detach clears its body and
  // its collision object. The result is a local list that stays valid even if release tears the
  // world down before delivery.
  std::vector<Event> exits = takePairsOf(c);
  detach(c);
  c->registered = false;
  eraseOne(pendingColliders_, c);
  c->pending = false;
  --registered_;
  release();
  // Last, so that what the callbacks do finds the collider already gone.
  if (!exits.empty() && !quiet) deliver(exits);
}

void World::forget(ColliderImpl* c, bool quiet) {
  removeCollider(c, quiet);
  eraseOne(pendingColliders_, c);
  if (c->ignoreCount > 0) {
    for (auto it = ignoredPairs.begin(); it != ignoredPairs.end();) {
      // Undoes the key packing: the smaller id sits in the upper 32 bits. Colliders 3 and 7 share
      // the key (3 << 32) | 7, which gives lo = 3 and hi = 7.
      uint32_t lo = uint32_t(*it >> 32), hi = uint32_t(*it);
      if (lo == c->id || hi == c->id)
        it = ignoredPairs.erase(it);
      else
        ++it;
    }
    c->ignoreCount = 0;
  }
}

void World::addJoint(JointImpl* j) {
  if (j->registered) return;
  j->registered = true;
  ++registered_;
  joints_.push_back(j);
  markPending(j);
}

void World::removeJoint(JointImpl* j) {
  if (!j->registered) return;
  // Unbuilding leaves the links to both bodies in place, so a joint that is shown again keeps its
  // record; forget is where the links are cut.
  unbuildJoint(j);
  j->registered = false;
  eraseOne(pendingJoints_, j);
  j->pending = false;
  eraseOne(joints_, j);
  --registered_;
  release();
}

void World::forget(JointImpl* j) {
  removeJoint(j);
  if (j->own) eraseOne(j->own->joints, j);
  if (j->connected) eraseOne(j->connected->joints, j);
  j->own = j->connected = nullptr;
  eraseOne(pendingJoints_, j);
}

// Accepts unregistered bodies too, unlike markPending; flush skips them when it gets to them.
void World::markDirty(BodyImpl* b) {
  if (b->dirty) return;
  b->dirty = true;
  dirtyBodies_.push_back(b);
}

void World::markPending(ColliderImpl* c) {
  if (c->pending || !c->registered) return;
  c->pending = true;
  pendingColliders_.push_back(c);
}

void World::markPending(JointImpl* j) {
  if (j->pending || !j->registered) return;
  j->pending = true;
  pendingJoints_.push_back(j);
}

// ---------------------------------------------------------------- building

void World::flush() {
  // Does nothing when called from within itself or while Bullet is stepping, since objects must
  // not be added or removed then. What was queued waits for a later call.
  if (flushing_ || stepping_) return;
  if (pendingBodies_.empty() && pendingColliders_.empty() && dirtyBodies_.empty() && pendingJoints_.empty())
    return;
  flushing_ = true;
  ensureBullet();
  // Building can queue more work, so passes repeat until the body, collider and dirty queues are
  // empty, with eight as the upper bound. Within a pass the order matters: colliders find their
  // bodies, bodies are rebuilt from their colliders, and joints come last.
  for (int guard = 0; guard < 8; ++guard) {
    // Each queue is moved out before it is walked, so that additions made meanwhile land in a
    // fresh vector and don't invalidate the loop.
    auto bodies = std::move(pendingBodies_);
    pendingBodies_.clear();
    for (BodyImpl* b : bodies) {
      b->pending = false;
      if (!b->registered) continue;
      markDirty(b);
      // Colliders below that are already shown may belong to this body now.
      std::vector<Collider*> below;
      b->comp->object().getAllInChildren<Collider>(below);
      for (Collider* c : below)
        if (c->impl().registered && c->impl().body != b) markPending(&c->impl());
    }
    while (!pendingColliders_.empty()) {
      auto cs = std::move(pendingColliders_);
      pendingColliders_.clear();
      for (ColliderImpl* c : cs) {
        c->pending = false;
        if (c->registered) resolve(c);
      }
    }
    auto dirty = std::move(dirtyBodies_);
    dirtyBodies_.clear();
    // Rebuilding in creation order makes the result independent of the order in which bodies
    // happened to be marked.
    std::sort(dirty.begin(), dirty.end(), [](BodyImpl* a, BodyImpl* b) { return a->id < b->id; });
    for (BodyImpl* b : dirty) {
      b->dirty = false;
      if (b->registered) rebuild(b);
    }
    auto joints = std::move(pendingJoints_);
    pendingJoints_.clear();
    std::sort(joints.begin(), joints.end(), [](JointImpl* a, JointImpl* b) { return a->id < b->id; });
    for (JointImpl* j : joints) {
      j->pending = false;
      if (j->registered) buildJoint(j);
    }
    if (pendingBodies_.empty() && pendingColliders_.empty() && dirtyBodies_.empty()) break;
  }
  flushing_ = false;
}

void World::resolve(ColliderImpl* c) {
  BodyImpl* owner = nullptr;
  // Starts at the collider's own object and stops at the first registered body. Bodies that are
  // hidden or disabled are passed over, so the collider joins a body further up or becomes static.
  for (Object* o = &c->comp->object(); o; o = o->parent()) {
    for (Rigidbody* r : o->getAll<Rigidbody>())
      if (r->impl().registered) {
        owner = &r->impl();
        break;
      }
    if (owner) break;
  }
  // Must run before the fields below change: detach uses the old body and the old trigger flag to
  // find the list and the collision object to leave.
  detach(c);
  c->body = owner;
  buildShape(c);
  // Layer and parent are remembered as built; syncPlacements compares them with the object's
  // present ones to notice changes.
  c->layer = c->comp->object().layer;
  c->trigger = c->comp->isTrigger;
  c->builtParent = c->comp->object().parent();
  // Without a shape the collider stays registered but takes no part. Its body is cleared because
  // it is in neither of that body's lists.
  if (!c->shape) {
    c->body = nullptr;
    return;
  }
  if (owner) {
    auto& list = c->trigger ? owner->triggers : owner->solids;
    list.push_back(c);
    markDirty(owner);
  } else {
    attachStatic(c);
  }
}

void World::attachStatic(ColliderImpl* c) {
  Object& o = c->comp->object();
  c->object = std::make_unique<btCollisionObject>();
  btCollisionObject& co = *c->object;
  co.setCollisionShape(c->shape.get());
  co.setWorldTransform(placementOf(o) * c->offset);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  if (c->edgeInfo) flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  co.setCollisionFlags(flags);
  co.setFriction(c->comp->friction);
  co.setRestitution(c->comp->bounciness);
  c->owner = Owner{c, nullptr, false, c->trigger};
  co.setUserPointer(&c->owner);
  world_->addCollisionObject(&co, btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
  co.setActivationState(ISLAND_SLEEPING);
  c->version = o.placementVersion();
  c->inWorld = true;
  statics_.push_back(c);
  o.watchPlacement(true);
  c->watched = true;
  // Bodies asleep where it appears take part again.
  wakeAround(co);
}

void World::detach(ColliderImpl* c) {
  if (c->body) {
    BodyImpl* b = c->body;
    if (c->trigger) {
      eraseOne(b->triggers, c);
      if (c->object && world_ && c->inWorld) world_->removeCollisionObject(c->object.get());
    } else {
      eraseOne(b->solids, c);
    }
    markDirty(b);
    c->body = nullptr;
  } else if (c->object && c->inWorld && world_) {
    wakeAround(*c->object);
    world_->removeCollisionObject(c->object.get());
    eraseOne(statics_, c);
  }
  if (c->watched) {
    c->comp->object().watchPlacement(false);
    c->watched = false;
  }
  if (c->moved) {
    eraseOne(movedStatics_, c);
    c->moved = false;
  }
  c->object.reset();
  c->child = -1;
  c->inWorld = false;
}

void World::cleanPairs(btCollisionObject* o) {
  // Accepts null and objects without a broadphase proxy. The overlapping pairs themselves remain;
  // just their cached algorithms and contacts go, so the next collision pass filters and computes
  // them afresh.
  if (!world_ || !o || !o->getBroadphaseHandle()) return;
  world_->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(o->getBroadphaseHandle(),
                                                                          dispatcher_.get());
}

// ---------------------------------------------------------------- exclusions

bool World::collides(const ColliderImpl& a, const ColliderImpl& b) const {
  if (!((layerMask[a.currentLayer()] >> b.currentLayer()) & 1u)) return false;
  if (a.ignoreCount > 0 && b.ignoreCount > 0) {
    uint64_t key = a.id < b.id ? (uint64_t(a.id) << 32) | b.id : (uint64_t(b.id) << 32) | a.id;
    if (ignoredPairs.count(key)) return false;
  }
  return true;
}

bool World::allowPair(const Owner& a, const Owner& b) const {
  if (a.body && a.body == b.body) return false;
  // Covers pairs of static and kinematic solids. A trigger on either side lets the pair go on to
  // the next test, which still refuses two colliders without a body.
  if (!a.dynamic && !b.dynamic && !a.trigger && !b.trigger) return false;
  if (!a.body && !b.body) return false;
  if (a.single && b.single) return collides(*a.single, *b.single);
  return true;  // a compound body: its children are filtered one by one
}

namespace {
// A static collider or a trigger has its own collision object, while a solid part of a body shares
// the body's. Null before the collider is built, which cleanPairs accepts.
btCollisionObject* objectOf(ColliderImpl& c) {
  if (c.object) return c.object.get();
  if (c.body) return c.body->rb.get();
  return nullptr;
}
}  // namespace

void World::ignorePair(ColliderImpl& a, ColliderImpl& b, bool ignore) {
  if (&a == &b) return;
  uint64_t key = a.id < b.id ? (uint64_t(a.id) << 32) | b.id : (uint64_t(b.id) << 32) | a.id;
  if (ignore) {
    if (!ignoredPairs.insert(key).second) return;
    ++a.ignoreCount;
    ++b.ignoreCount;
  } else {
    if (ignoredPairs.erase(key) == 0) return;
    --a.ignoreCount;
    --b.ignoreCount;
  }
  cleanPairs(objectOf(a));
  cleanPairs(objectOf(b));
  if (a.body) a.body->wake();
  if (b.body) b.body->wake();
}

void World::wakeAll() {
  for (BodyImpl* b : bodies_) b->wake();
}

void World::layerChanged(int, int) {
  wakeAll();
  if (!world_) return;
  for (int i = 0; i < world_->getNumCollisionObjects(); ++i) cleanPairs(world_->getCollisionObjectArray()[i]);
}

// ---------------------------------------------------------------- the step

void World::step(float dt) {
  // The first flush builds new components so that syncPlacements has records to compare. The
  // second builds what syncPlacements marked, such as changed scales, parents and connected
  // bodies, before Bullet runs.
  flush();
  if (!world_) return;
  syncPlacements();
  flush();
  // Continuous forces go to Bullet's own accumulators, which act over both
  // sub-steps and are cleared after them. (Bullet's constraint limits treat
  // them better than a velocity change made before the solver.)
  for (BodyImpl* b : bodies_) {
    // Taken after syncPlacements and before the forces, so these are the state from which the step
    // really starts.
    b->stepStart = placementOf(b->comp->object());
    b->startV = b->rb->getLinearVelocity();
    b->startW = b->rb->getAngularVelocity();
    if (!b->hasForces) continue;
    // A force of 10 N on a 2 kg body acts in both sub-steps of 0.01 s and adds 0.05 m/s in each,
    // 0.1 m/s for the step.
    b->rb->applyCentralForce(b->force);
    b->rb->applyTorque(b->torque);
    b->force = b->torque = btVector3(0, 0, 0);
    b->hasForces = false;
  }
  // Emptied once per step and not per sub-step, because collectTouches runs after each of the two
  // sub-steps.
  raw_.clear();
  stepping_ = true;
  substep_ = 0;
  // Two sub-steps of exactly half the step: a power of two keeps Bullet's
  // own clock exact, so every call runs both.
  const auto t0 = std::chrono::steady_clock::now();
  world_->stepSimulation(dt, 2, dt * 0.5f);
  bulletSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  stepping_ = false;
  writeBack();
  for (BodyImpl* b : bodies_) {
    const Object& o = b->comp->object();
    const btTransform now = placementOf(o);
    // syncPlacements has already moved a kinematic body to its new placement, so its stepStart
    // equals its end. The previous drawTo is where it was last, except on its first step.
    b->drawFrom = b->kinematic && b->drawn ? b->drawTo : b->stepStart;
    b->drawTo = now;
    b->drawVersion = o.placementVersion();
    b->drawn = true;
  }
  buildEvents();
  // Kept last: a callback may remove the final registered component, and release then tears down
  // the world and clears the lists used above.
  deliver(events_);
}

void World::placeDrawn(float alpha) {
  for (BodyImpl* b : bodies_) {
    Object& o = b->comp->object();
    // A body not stepped yet, or placed by the game since the last step, is drawn at its real
    // placement, so a teleport is not smeared between two points.
    if (!b->drawn || o.placementVersion() != b->drawVersion) {
      o.clearDrawnOffset();
      continue;
    }
    btQuaternion from = b->drawFrom.getRotation(), to = b->drawTo.getRotation();
    // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
    if (from.dot(to) < 0) from = -from;
    const btTransform drawnPose(from.slerp(to, alpha),
                                b->drawFrom.getOrigin().lerp(b->drawTo.getOrigin(), alpha));
    // Solves offset × drawTo = drawnPose, so the offset is applied in world space on top of the
    // real placement. Moving from x = 1 to x = 2 without turning, alpha 0.25 gives a pose at 1.25
    // and an offset of -0.75.
    const btTransform offset = drawnPose * b->drawTo.inverse();
    o.setDrawnOffset(Mat4::trs(rfv(offset.getOrigin()), rotationOf(offset.getBasis()), Vec3::one()));
  }
}

void World::syncPlacements() {
  syncBodies();
  syncMovedStatics();
  for (JointImpl* j : joints_) {
    Rigidbody* want = j->comp->connectedBody.get();
    Rigidbody* have = j->connected ? j->connected->comp : nullptr;
    if (want != have) markPending(j);
  }
}

// Bodies: a part moved to another parent is built again, a changed layer
// takes effect, and a placement the game wrote is handed to Bullet (and
// wakes the body).
void World::syncBodies() {
  for (BodyImpl* b : bodies_) {
    Object& o = b->comp->object();
    for (auto* list : {&b->solids, &b->triggers})
      for (ColliderImpl* c : *list) {
        Object& co = c->comp->object();
        if (&co != &o && co.parent() != c->builtParent) markPending(c);
        if (co.layer != c->layer) {
          c->layer = co.layer;
          cleanPairs(objectOf(*c));
        }
      }
    uint64_t v = o.placementVersion();
    if (v == b->version) continue;
    b->version = v;
    if (o.lossyScale() != b->builtScale) {
      markDirty(b);
      continue;
    }
    btTransform t = placementOf(o) * b->frame;
    // The same placement written again (an animation holding its last key)
    // is no move: a sleeping body sleeps on.
    if (!sameTransform(t, b->rb->getWorldTransform())) b->wake();
    if (b->kinematic) {
      b->rb->setWorldTransform(t);  // Bullet derives the kinematic velocity from the move
    } else {
      b->rb->setCenterOfMassTransform(t);
    }
  }
}

// Static colliders whose object (or an ancestor) moved or changed parent
// since the last step, as the placement watcher queued them; the others are
// not looked at.
void World::syncMovedStatics() {
  if (movedStatics_.empty()) return;
  std::sort(movedStatics_.begin(), movedStatics_.end(),
            [](const ColliderImpl* a, const ColliderImpl* b) { return a->id < b->id; });
  for (ColliderImpl* c : movedStatics_) {
    c->moved = false;
    Object& o = c->comp->object();
    if (o.parent() != c->builtParent) markPending(c);
    uint64_t v = o.placementVersion();
    if (v == c->version) continue;
    c->version = v;
    if (o.lossyScale() != c->builtScale) {
      markPending(c);
      continue;
    }
    // Written again is not moved. A move wakes what rested where it was
    // and what it moves into.
    const btTransform t = placementOf(o) * c->offset;
    if (sameTransform(t, c->object->getWorldTransform())) continue;
    wakeAround(*c->object);
    c->object->setWorldTransform(t);
    world_->updateSingleAabb(c->object.get());
    wakeAround(*c->object);
  }
  movedStatics_.clear();
}

void World::placementChanged(Object& o) {
  World& w = get();
  for (const auto& comp : o.components()) {
    auto* col = dynamic_cast<Collider*>(comp.get());
    if (!col) continue;
    ColliderImpl& c = col->impl();
    if (!c.watched || c.moved) continue;
    c.moved = true;
    w.movedStatics_.push_back(&c);
  }
}

namespace {
// Wakes every sleeping body that owns one of the collision objects found.
struct WakeCallback : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const Owner* owner = o ? static_cast<const Owner*>(o->getUserPointer()) : nullptr;
    if (owner && owner->body && owner->body->sleeping()) owner->body->wake();
    return true;
  }
};
}  // namespace

void World::wakeAround(const btVector3& lo, const btVector3& hi) {
  if (!world_) return;
  WakeCallback cb;
  // A little beyond the bounds: a body resting on a collider touches it
  // within Bullet's contact margin.
  const btVector3 margin(0.05f, 0.05f, 0.05f);
  world_->getBroadphase()->aabbTest(lo - margin, hi + margin, cb);
}

void World::wakeAround(const btCollisionObject& o) {
  const btBroadphaseProxy* p = o.getBroadphaseHandle();
  if (p) wakeAround(p->m_aabbMin, p->m_aabbMax);
}

void World::preTick(btScalar h) {
  for (BodyImpl* b : bodies_) {
    btRigidBody& rb = *b->rb;
    if (b->sleeping()) continue;
    if (!b->kinematic) {
      b->constrainInertia();
      if (b->drag > 0) rb.setLinearVelocity(rb.getLinearVelocity() * std::max(0.0f, 1 - b->drag * h));
      if (b->angularDrag > 0)
        rb.setAngularVelocity(rb.getAngularVelocity() * std::max(0.0f, 1 - b->angularDrag * h));
      // Bullet's discrete world has no working angular-velocity limit: hold
      // it here, before contacts and joints are solved.
      btVector3 w = rb.getAngularVelocity();
      btScalar w2 = w.length2();
      if (w2 > b->maxAngular * b->maxAngular) rb.setAngularVelocity(w * (b->maxAngular / btSqrt(w2)));
    }
    for (ColliderImpl* t : b->triggers) {
      if (!t->object) continue;
      // Woken by Bullet (an awake body came near): its triggers with it.
      if (t->object->getActivationState() == ISLAND_SLEEPING) t->object->activate(true);
      t->object->setWorldTransform(rb.getWorldTransform() * t->local);
    }
  }
}

void World::postTick(btScalar) {
  // Bullet applies a torque's lock before the inertia, so a body not exactly
  // in its plane would gain speed about a locked axis: take it out again.
  for (BodyImpl* b : bodies_) {
    if (b->sleeping()) {
      // Fallen asleep in this sub-step: its triggers sleep with it.
      for (ColliderImpl* t : b->triggers)
        if (t->object && t->object->getActivationState() != ISLAND_SLEEPING)
          t->object->setActivationState(ISLAND_SLEEPING);
      continue;
    }
    if (b->kinematic || b->constraints == RigidbodyConstraints::None) continue;
    btRigidBody& rb = *b->rb;
    rb.setLinearVelocity(rb.getLinearVelocity() * rb.getLinearFactor());
    rb.setAngularVelocity(rb.getAngularVelocity() * rb.getAngularFactor());
  }
  collectTouches();
  ++substep_;
}

void World::writeBack() {
  for (BodyImpl* b : bodies_) {
    if (b->kinematic) continue;
    // Once more after it fell asleep (it may have moved earlier in the
    // step), then not until it wakes: it stays where it was.
    const bool asleep = b->sleeping();
    if (asleep && b->writtenAsleep) continue;
    b->writtenAsleep = asleep;
    const btTransform& t = b->rb->getWorldTransform();
    if (b->frameIdentity) {
      b->comp->object().setPositionAndRotation(rfv(t.getOrigin()), rotationOf(t.getBasis()));
    } else {
      btTransform o = t * b->frame.inverse();
      b->comp->object().setPositionAndRotation(rfv(o.getOrigin()), rotationOf(o.getBasis()));
    }
  }
  for (BodyImpl* b : bodies_) b->version = b->comp->object().placementVersion();
}

}  // namespace rf::physics_impl
