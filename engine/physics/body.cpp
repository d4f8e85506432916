// Rigid bodies: building a body from its colliders (mass, centre of mass,
// inertia, compound shape, triggers), and the Rigidbody component's calls.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/world.h"

namespace rf {

using namespace physics_impl;

namespace {

// Volume, centre (in the shape frame) and inertia per kilogram about that
// centre along the shape's axes.
struct MassShare {
  float volume = 0;
  // Stays at the origin for the shapes that are symmetric about it; only the bounding-box case
  // below moves it.
  btVector3 centre{0, 0, 0};
  btVector3 unitInertia{0, 0, 0};
};

btVector3 boxInertia(btVector3 he) {
  return btVector3(he.y() * he.y() + he.z() * he.z(), he.x() * he.x() + he.z() * he.z(),
                   he.x() * he.x() + he.y() * he.y()) /
         3.0f;
}

// Works out the share from the Bullet shape itself, so it follows the size the shape was really
// built with. Volumes serve only as weights between the colliders of one body, and overlaps
// between them are counted twice.
MassShare shareOf(const ColliderImpl& c) {
  MassShare m;
  const btCollisionShape* s = c.shape.get();
  switch (s->getShapeType()) {
    case BOX_SHAPE_PROXYTYPE: {
      // The WithMargin call gives the full box; Bullet keeps the box's inner dimensions shrunk by
      // the collision margin.
      btVector3 he = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
      m.volume = 8 * he.x() * he.y() * he.z();
      m.unitInertia = boxInertia(he);
      break;
    }
    case SPHERE_SHAPE_PROXYTYPE: {
      float r = static_cast<const btSphereShape*>(s)->getRadius();
      m.volume = 4.0f / 3.0f * kPi * r * r * r;
      m.unitInertia = btVector3(1, 1, 1) * (0.4f * r * r);
      break;
    }
    case CAPSULE_SHAPE_PROXYTYPE: {
      auto* cap = static_cast<const btCapsuleShape*>(s);
      float r = cap->getRadius(), h = 2 * cap->getHalfHeight();
      // Splits the capsule into its cylinder, of length h between the cap centres, and two half
      // balls that together make one ball. With r 0.5 and h 1 the volumes are 0.785 and 0.524, so
      // fc is 0.6 and fs 0.4.
      float vc = kPi * r * r * h, vs = 4.0f / 3.0f * kPi * r * r * r;
      m.volume = vc + vs;
      float fc = vc / m.volume, fs = vs / m.volume;
      float axial = fc * r * r / 2 + fs * 0.4f * r * r;
      // The caps sit away from the middle, hence the h terms in their part. With r 0.5 and h 1
      // this gives 0.6 * 0.146 + 0.4 * 0.5375 = 0.3025, against 0.115 about the long axis.
      float across = fc * (r * r / 4 + h * h / 12) + fs * (0.4f * r * r + h * h / 4 + 3 * h * r / 8);
      int up = cap->getUpAxis();
      m.unitInertia = btVector3(across, across, across);
      m.unitInertia[up] = axial;
      break;
    }
    case CYLINDER_SHAPE_PROXYTYPE: {
      auto* cyl = static_cast<const btCylinderShape*>(s);
      int up = cyl->getUpAxis();
      btVector3 he = cyl->getHalfExtentsWithMargin();
      // The radius is read on the axis after the up axis, wrapping round: up 1 reads z, up 2 reads
      // x.
      float r = he[(up + 1) % 3], h = 2 * he[up];
      m.volume = kPi * r * r * h;
      float across = r * r / 4 + h * h / 12;
      m.unitInertia = btVector3(across, across, across);
      m.unitInertia[up] = r * r / 2;
      break;
    }
    // The box is taken as solid, so a thin or pointed hull weighs in with more volume than it has.
    // The box need not be centred on the shape's origin, so its centre is passed on for the centre
    // of mass.
    default: {  // hulls: their bounding box
      btTransform id;
      id.setIdentity();
      btVector3 lo, hi;
      s->getAabb(id, lo, hi);
      btVector3 he = (hi - lo) * 0.5f;
      m.centre = (hi + lo) * 0.5f;
      m.volume = 8 * he.x() * he.y() * he.z();
      m.unitInertia = boxInertia(he);
      break;
    }
  }
  return m;
}

// Number of ancestors, 0 for a root object. rebuild() sorts the bodies by it.
int depthOf(const Object& o) {
  int d = 0;
  for (const Object* p = o.parent(); p; p = p->parent()) ++d;
  return d;
}

}  // namespace

namespace physics_impl {

// Undoes what rebuild() set up, in an order that leaves Bullet no pointer to something already
// gone: joints, then triggers, then the body, then its shape.
void World::takeOutOfWorld(BodyImpl* b) {
  // Loops over a copy, so the loop stays valid if the calls change b->joints. A Bullet constraint
  // refers to its bodies, so it has to go before the body leaves the world; the joint is marked
  // pending to be built again.
  for (JointImpl* j : std::vector<JointImpl*>(b->joints)) {
    unbuildJoint(j);
    markPending(j);
  }
  if (b->inWorld && world_) {
    wakeAround(*b->rb);  // what rested on it falls
    for (ColliderImpl* t : b->triggers)
      if (t->object && t->inWorld) {
        world_->removeCollisionObject(t->object.get());
        t->inWorld = false;
      }
    world_->removeRigidBody(b->rb.get());
  }
  eraseOne(bodies_, b);
  // The body must stop pointing at the compound before the next line frees it.
  b->rb->setCollisionShape(&b->empty);
  b->compound.reset();
  b->inWorld = false;
}

// The steps depend on each other: the mass frame is needed to place the shapes, the shape to size
// the continuous-collision sphere, and the body's placement in the world to place the triggers.
void World::rebuild(BodyImpl* b) {
  takeOutOfWorld(b);
  Object& o = b->comp->object();
  const btTransform objectT = placementOf(o);
  const btTransform toObject = objectT.inverse();
  auto byId = [](ColliderImpl* x, ColliderImpl* y) { return x->id < y->id; };
  // Sorting by id makes the result independent of the order in which colliders were attached: the
  // compound's child order, the collider that gives the default material and the rounding of the
  // sums.
  std::sort(b->solids.begin(), b->solids.end(), byId);
  std::sort(b->triggers.begin(), b->triggers.end(), byId);

  // Shape frames in the object's frame.
  std::vector<btTransform> frames;
  // Runs parallel to b->solids, which must not be reordered from here on. A collider may sit on
  // another object than the body, so its placement goes through the world and back into the body
  // object's frame.
  for (ColliderImpl* c : b->solids) frames.push_back(toObject * placementOf(c->comp->object()) * c->offset);

  const btVector3 moments = buildMassFrame(b, frames);
  buildCollisionShape(b, frames);
  applyBodySettings(b, moments);
  addToWorld(b, objectT);
  buildTriggers(b, toObject);
  for (ColliderImpl* c : b->solids) c->inWorld = true;

  b->depth = depthOf(o);
  // Keeps bodies_ ordered by depth, then id, so a parent's body comes before those of its
  // descendants and the order is repeatable. A body of depth 1 and id 9 goes before one of depth 2
  // and id 3.
  auto at = std::upper_bound(bodies_.begin(), bodies_.end(), b, [](BodyImpl* x, BodyImpl* y) {
    return x->depth < y->depth || (x->depth == y->depth && x->id < y->id);
  });
  bodies_.insert(at, b);
  b->version = o.placementVersion();
  b->builtScale = o.lossyScale();
  b->inWorld = true;
  for (JointImpl* j : b->joints) markPending(j);
}

// Sets b->frame, the body frame within the object's frame, with its origin at the centre of mass
// and its axes along the principal axes of inertia. Returns the moments about those axes. frames
// must hold one entry per solid, in the same order.
btVector3 World::buildMassFrame(BodyImpl* b, const std::vector<btTransform>& frames) {
  // Mass shares by volume; centre of mass and inertia about it.
  btVector3 com(0, 0, 0);
  btMatrix3x3 tensor(0, 0, 0, 0, 0, 0, 0, 0, 0);
  std::vector<MassShare> shares;
  float volume = 0;
  for (ColliderImpl* c : b->solids) {
    shares.push_back(shareOf(*c));
    volume += shares.back().volume;
  }
  std::vector<float> masses;
  // Mass is shared out by volume: 10 kg over volumes 1 and 3 gives 2.5 and 7.5. If the volumes add
  // up to zero the shares are equal. Without solids the loop does not run, so nothing is divided
  // by zero.
  for (auto& s : shares) masses.push_back(volume > 0 ? b->mass * s.volume / volume : b->mass / shares.size());
  if (b->hasCom) {
    com = bt(b->com);
  } else {
    // Mean of the share centres weighted by mass; dividing by b->mass is right because the shares
    // add up to it. Two 5 kg boxes at x 0 and x 2 give (0 * 5 + 2 * 5) / 10 = 1. Without colliders
    // the centre stays at the object's origin.
    for (size_t i = 0; i < shares.size(); ++i) com += frames[i] * shares[i].centre * masses[i];
    if (!shares.empty()) com /= b->mass;
  }
  btMatrix3x3 principal = btMatrix3x3::getIdentity();
  btVector3 moments;
  // Given moments are used as they are, along axes turned by inertiaRot, and the colliders then
  // affect only the shape and the centre of mass.
  if (b->hasInertia) {
    moments = bt(b->inertia);
    principal.setRotation(bt(b->inertiaRot));
  } else if (shares.empty()) {
    moments = btVector3(1, 1, 1) * (0.1f * b->mass);  // a ball of radius 0.5
  } else {
    for (size_t i = 0; i < shares.size(); ++i) {
      const btMatrix3x3& r = frames[i].getBasis();
      btVector3 j = shares[i].unitInertia * masses[i];
      btMatrix3x3 local(j.x(), 0, 0, 0, j.y(), 0, 0, 0, j.z());
      // Turns the shape's diagonal inertia into the object's axes.
      btMatrix3x3 rotated = r * local * r.transpose();
      // Parallel axis rule: a share away from the centre of mass adds its mass times the squared
      // distance about the axes across the offset. For 5 kg at distance 1 along x that is 0 about
      // x and 5 about y and z. It needs the final com, so the sum cannot be done in the loop
      // above.
      btVector3 d = frames[i] * shares[i].centre - com;
      float d2 = d.length2();
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
          tensor[row][col] += rotated[row][col] + masses[i] * ((row == col ? d2 : 0) - d[row] * d[col]);
    }
    // Bullet keeps a body's inertia as three moments along its own axes, so the full tensor has to
    // be brought to diagonal form. principal receives the rotation from those axes to the
    // object's, and becomes the rotation of the body frame.
    tensor.diagonalize(principal, btScalar(0.00001), 20);
    moments = btVector3(tensor[0][0], tensor[1][1], tensor[2][2]);
  }
  b->frame = btTransform(principal, com);
  // Lets position() and rotation() skip the inverse transform in the common case of a body centred
  // on its object.
  b->frameIdentity = sameTransform(b->frame, btTransform::getIdentity());
  // Kept for the getters, which report these when no centre of mass or inertia has been set by
  // hand.
  b->builtCom = rfv(com);
  b->builtInertia = rfv(moments);
  b->builtInertiaRot = rotationOf(principal);
  return moments;
}

void World::buildCollisionShape(BodyImpl* b, const std::vector<btTransform>& frames) {
  // A single collider at the body frame is used as it is, anything else
  // goes into a compound.
  btRigidBody& rb = *b->rb;
  const btTransform toBody = b->frame.inverse();
  b->owner = Owner{nullptr, b, !b->kinematic, false};
  // The frames must match, as Bullet puts the body's shape right at the body's own frame. A lone
  // box moved 1 up usually still qualifies, since the computed centre of mass moves with it; a
  // centre of mass set elsewhere sends it to the compound.
  if (b->solids.size() == 1 && sameTransform(frames[0], b->frame)) {
    rb.setCollisionShape(b->solids[0]->shape.get());
    // -1 stands for no child index, as there is no compound.
    b->solids[0]->child = -1;
    b->solids[0]->local.setIdentity();
    b->owner.single = b->solids[0];
  } else if (!b->solids.empty()) {
    // The first argument turns on Bullet's tree over the children, used here from five colliders
    // on; the second reserves room for them.
    auto compound = std::make_unique<btCompoundShape>(b->solids.size() > 4, int(b->solids.size()));
    for (size_t i = 0; i < b->solids.size(); ++i) {
      ColliderImpl* c = b->solids[i];
      c->local = toBody * frames[i];
      // The child index equals the index in b->solids, which lets a contact's child be traced back
      // to its collider.
      c->child = int(i);
      compound->addChildShape(c->local, c->shape.get());
    }
    rb.setCollisionShape(compound.get());
    // Moving the unique_ptr does not move the shape, so the pointer just given to the body stays
    // good. The body does not own it; b->compound does.
    b->compound = std::move(compound);
  } else {
    // A body without solid colliders still moves and has mass, but touches nothing.
    rb.setCollisionShape(&b->empty);
  }
}

void World::applyBodySettings(BodyImpl* b, const btVector3& moments) {
  btRigidBody& rb = *b->rb;
  // Material: one pair for the whole body unless its colliders differ.
  int flags = rb.getCollisionFlags() &
              ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  if (!b->solids.empty()) {
    rb.setFriction(b->solids[0]->comp->friction);
    rb.setRestitution(b->solids[0]->comp->bounciness);
    // The first collider's values serve the whole body. If another one differs, the flag makes
    // Bullet call the contact-added callback for this body's contacts, where values can be set per
    // contact.
    for (ColliderImpl* c : b->solids)
      if (c->comp->friction != b->solids[0]->comp->friction ||
          c->comp->bounciness != b->solids[0]->comp->bounciness)
        flags |= btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
  }

  if (b->kinematic) {
    rb.setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    rb.setMassProps(b->mass, moments);
  }
  rb.setCollisionFlags(flags);  // setMassProps marks a massless body static: a kinematic one is not
  // Without this flag, Bullet's world would put its own gravity on the body when the body is added
  // or the world's gravity changes.
  rb.setFlags(b->gravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
  // Bullet's own damping stays off; drag and angularDrag are kept in BodyImpl and are not handed
  // over here.
  rb.setDamping(0, 0);
  b->applyFactors();

  // Continuous collision: a swept sphere a little smaller than the body.
  if (b->detection == CollisionDetection::Continuous && !b->solids.empty()) {
    btVector3 lo, hi;
    rb.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 size = hi - lo;
    // Bullet sweeps the sphere only when the body moves further than the threshold in a step. With
    // sides 1, 2 and 0.5 the radius is 0.4 * 0.5 = 0.2, just under the half thickness of 0.25.
    float r = 0.4f * std::min(size.x(), std::min(size.y(), size.z()));
    rb.setCcdMotionThreshold(r);
    rb.setCcdSweptSphereRadius(r);
  } else {
    // The btRigidBody is kept across rebuilds, so values from an earlier Continuous setting have
    // to be cleared.
    rb.setCcdMotionThreshold(0);
    rb.setCcdSweptSphereRadius(0);
  }
}

void World::addToWorld(BodyImpl* b, const btTransform& objectT) {
  btRigidBody& rb = *b->rb;
  // Bullet places a body by its centre of mass, so the object's placement is combined with the
  // body frame. position() and rotation() undo this.
  rb.setCenterOfMassTransform(objectT * b->frame);
  // For a kinematic body Bullet keeps the old placement as the start of its
  // move; a (re)built body starts at rest where it stands.
  rb.setInterpolationWorldTransform(objectT * b->frame);
  rb.clearForces();
  world_->addRigidBody(&rb, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  // Has to follow addRigidBody, which may set the world's gravity on the body itself.
  rb.setGravity(b->gravity && !b->kinematic ? gravity : btVector3(0, 0, 0));
  rb.setSleepingThresholds(kSleepLinear, kSleepAngular);
  // Forced, because Bullet's plain setter leaves some states, such as the one that disables
  // sleeping, as they are. The timer below starts at zero, so the body does not fall asleep on
  // time gathered before the rebuild.
  rb.forceActivationState(b->awakeState());
  rb.setDeactivationTime(0);
}

void World::buildTriggers(BodyImpl* b, const btTransform& toObject) {
  // Separate objects (Bullet's no-response flag is per object), placed with
  // their body before every sub-step.
  const btTransform toBody = b->frame.inverse();
  btRigidBody& rb = *b->rb;
  for (ColliderImpl* t : b->triggers) {
    // From the collider's placement in the world into the object's frame and then the body's. The
    // trigger can then be placed from the body's transform alone.
    t->local = toBody * toObject * placementOf(t->comp->object()) * t->offset;
    // Frees the previous object, if there was one. That is why takeOutOfWorld removes it from the
    // world before a rebuild gets here.
    t->object = std::make_unique<btCollisionObject>();
    btCollisionObject& co = *t->object;
    co.setCollisionShape(t->shape.get());
    co.setWorldTransform(rb.getWorldTransform() * t->local);
    co.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE | btCollisionObject::CF_KINEMATIC_OBJECT);
    t->owner = Owner{t, b, !b->kinematic, true};
    // Points into the ColliderImpl, so the impl must stay where it is for as long as Bullet holds
    // the object.
    co.setUserPointer(&t->owner);
    world_->addCollisionObject(&co, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    co.forceActivationState(b->awakeState());
    t->inWorld = true;
  }
}

}  // namespace physics_impl

// ---------------------------------------------------------------- Rigidbody

namespace {
void badValue(const Rigidbody& r, const std::string& what, float v) {
  log::error("Rigidbody on \"" + r.object().name + "\": " + what + ", found " + std::to_string(v) +
             "; the value is not changed");
}
// Builds the body if it waits to be built (state that depends on the shape).
BodyImpl& built(const Rigidbody& r) {
  BodyImpl& b = r.impl();
  // Setters only mark the body, so derived values such as the mass frame may be outdated until
  // this flush. Call built() before reading them or the Bullet body's placement.
  if (b.pending || b.dirty) World::get().flush();
  return b;
}
}  // namespace

// The impl lives as long as the component, not just while it is enabled, so settings can be made
// at any time and survive onDisable. While the body is not registered the setters merely store
// them.
Rigidbody::Rigidbody() : impl_(std::make_unique<BodyImpl>(this)) {}
Rigidbody::~Rigidbody() = default;

void Rigidbody::onEnable() {
  World::get().addBody(impl_.get());
}
void Rigidbody::onDisable() {
  World::get().removeBody(impl_.get());
}
void Rigidbody::onDestroy() {
  World::get().forget(impl_.get());
}

float Rigidbody::mass() const {
  return impl_->mass;
}
void Rigidbody::setMass(float kg) {
  // NaN fails the first test and infinity the second; either is logged and the old mass stays.
  if (!(kg > 0) || !std::isfinite(kg)) return badValue(*this, "mass must be above 0", kg);
  if (kg == impl_->mass) return;
  impl_->mass = kg;
  // A new mass changes every collider's share and the moments of inertia, so the body is marked
  // for a rebuild instead of being patched.
  if (impl_->registered) World::get().markDirty(impl_.get());
}
float Rigidbody::drag() const {
  return impl_->drag;
}
void Rigidbody::setDrag(float d) {
  if (!(d >= 0)) return badValue(*this, "drag must not be below 0", d);
  impl_->drag = d;
}
float Rigidbody::angularDrag() const {
  return impl_->angularDrag;
}
void Rigidbody::setAngularDrag(float d) {
  if (!(d >= 0)) return badValue(*this, "angularDrag must not be below 0", d);
  impl_->angularDrag = d;
}
bool Rigidbody::useGravity() const {
  return impl_->gravity;
}
void Rigidbody::setUseGravity(bool on) {
  BodyImpl& b = *impl_;
  b.gravity = on;
  b.rb->setFlags(on ? 0 : BT_DISABLE_WORLD_GRAVITY);
  // The same rule as in addToWorld: a kinematic body gets no gravity even when the setting is on.
  // The change is made on the live body and needs no rebuild; the body is woken because a sleeping
  // one would not react.
  b.rb->setGravity(on && !b.kinematic ? World::get().gravity : btVector3(0, 0, 0));
  b.wake();
}
bool Rigidbody::isKinematic() const {
  return impl_->kinematic;
}
void Rigidbody::setKinematic(bool on) {
  if (on == impl_->kinematic) return;
  impl_->kinematic = on;
  // Mass, collision flags and the owner records all depend on this, hence the rebuild.
  if (impl_->registered) World::get().markDirty(impl_.get());
}

Vec3 Rigidbody::centerOfMass() const {
  // A centre set by hand is known without a build. Otherwise it comes from the colliders, which
  // may first need one.
  if (impl_->hasCom) return impl_->com;
  return built(*this).builtCom;
}
void Rigidbody::setCenterOfMass(Vec3 local) {
  impl_->hasCom = true;
  impl_->com = local;
  if (impl_->registered) World::get().markDirty(impl_.get());
}
void Rigidbody::resetCenterOfMass() {
  impl_->hasCom = false;
  if (impl_->registered) World::get().markDirty(impl_.get());
}
Vec3 Rigidbody::worldCenterOfMass() const {
  BodyImpl& b = built(*this);
  // The origin of Bullet's body is the centre of mass, so no conversion is needed. Out of the
  // world the point is worked out from the object's placement.
  if (b.inWorld) return rfv(b.rb->getCenterOfMassPosition());
  Vec3 com = b.hasCom ? b.com : b.builtCom;
  return object().position() + object().rotation() * com;
}
Vec3 Rigidbody::inertiaTensor() const {
  if (impl_->hasInertia) return impl_->inertia;
  return built(*this).builtInertia;
}
Quat Rigidbody::inertiaTensorRotation() const {
  if (impl_->hasInertia) return impl_->inertiaRot;
  return built(*this).builtInertiaRot;
}
void Rigidbody::setInertiaTensor(Vec3 m, Quat rotation) {
  if (!(m.x > 0 && m.y > 0 && m.z > 0))
    return badValue(*this, "inertia tensor moments must be above 0", std::min(m.x, std::min(m.y, m.z)));
  impl_->hasInertia = true;
  impl_->inertia = m;
  impl_->inertiaRot = rotation.normalized();
  if (impl_->registered) World::get().markDirty(impl_.get());
}
void Rigidbody::resetInertiaTensor() {
  impl_->hasInertia = false;
  if (impl_->registered) World::get().markDirty(impl_.get());
}

float Rigidbody::maxAngularVelocity() const {
  return impl_->maxAngular;
}
void Rigidbody::setMaxAngularVelocity(float w) {
  if (!(w >= 0)) return badValue(*this, "maxAngularVelocity must not be below 0", w);
  impl_->maxAngular = w;
}

RigidbodyConstraints Rigidbody::constraints() const {
  return impl_->constraints;
}
void Rigidbody::setConstraints(RigidbodyConstraints c) {
  // Drops any bits outside the known freezes. The separate freezeRotation switch is not touched
  // here; setConstraintsNone() clears both.
  impl_->constraints = c & RigidbodyConstraints::FreezeAll;
  impl_->applyFactors();
  impl_->wake();
}
void Rigidbody::setConstraintsNone() {
  impl_->constraints = RigidbodyConstraints::None;
  impl_->freezeRotation = false;
  impl_->applyFactors();
  impl_->wake();
}
bool Rigidbody::freezeRotation() const {
  return impl_->freezeRotation;
}
void Rigidbody::setFreezeRotation(bool on) {
  if (on == impl_->freezeRotation) return;
  impl_->freezeRotation = on;
  impl_->applyFactors();
  impl_->wake();
}

CollisionDetection Rigidbody::collisionDetection() const {
  return impl_->detection;
}
void Rigidbody::setCollisionDetection(CollisionDetection mode) {
  if (mode == impl_->detection) return;
  impl_->detection = mode;
  if (impl_->registered) World::get().markDirty(impl_.get());
}

Vec3 Rigidbody::velocity() const {
  return rfv(impl_->rb->getLinearVelocity());
}
void Rigidbody::setVelocity(Vec3 v) {
  // The factor removes motion along frozen axes: with x frozen, (3, 2, 0) becomes (0, 2, 0).
  // Bullet's setter does not apply it by itself.
  impl_->rb->setLinearVelocity(bt(v) * impl_->linearFactor());
  impl_->wake();
}
Vec3 Rigidbody::angularVelocity() const {
  return rfv(impl_->rb->getAngularVelocity());
}
void Rigidbody::setAngularVelocity(Vec3 w) {
  impl_->rb->setAngularVelocity(bt(w) * impl_->angularFactor());
  impl_->wake();
}

bool Rigidbody::neverSleeps() const {
  return impl_->neverSleeps;
}
void Rigidbody::setNeverSleeps(bool on) {
  BodyImpl& b = *impl_;
  if (on == b.neverSleeps) return;
  b.neverSleeps = on;
  b.rb->forceActivationState(b.awakeState());
  b.rb->setDeactivationTime(0);
  // Triggers are separate collision objects with their own activation state, so they have to
  // follow the body's.
  for (ColliderImpl* t : b.triggers)
    if (t->object) t->object->forceActivationState(b.awakeState());
}
bool Rigidbody::isSleeping() const {
  return impl_->inWorld && impl_->sleeping();
}
void Rigidbody::wakeUp() {
  impl_->wake();
}

// Velocity of the centre of mass plus the part due to spin. Turning at 2 rad/s about y, a point 1
// along x from the centre adds (0, 0, -2).
Vec3 Rigidbody::pointVelocity(Vec3 p) const {
  BodyImpl& b = built(*this);
  Vec3 com = worldCenterOfMass();
  return rfv(b.rb->getLinearVelocity() + b.rb->getAngularVelocity().cross(bt(p - com)));
}

// Reads the simulated placement from Bullet rather than the object's. A kinematic body, or one
// outside the world, is where its object is.
Vec3 Rigidbody::position() const {
  BodyImpl& b = *impl_;
  if (!b.inWorld || b.kinematic) return object().position();
  if (b.frameIdentity) return rfv(b.rb->getWorldTransform().getOrigin());
  // Goes back from the centre of mass to the object's origin: with a centre of mass at (0, 1, 0)
  // and no rotation, a body at height 5 means an object at height 4.
  return rfv((b.rb->getWorldTransform() * b.frame.inverse()).getOrigin());
}
Quat Rigidbody::rotation() const {
  BodyImpl& b = *impl_;
  if (!b.inWorld || b.kinematic) return object().rotation();
  if (b.frameIdentity) return rotationOf(b.rb->getWorldTransform().getBasis());
  return rotationOf((b.rb->getWorldTransform() * b.frame.inverse()).getBasis());
}

namespace {
// The inertia tensor in world axes.
btMatrix3x3 inertiaWorld(const btRigidBody& rb) {
  btVector3 inv = rb.getInvInertiaDiagLocal();
  // Bullet stores inverse moments, with 0 for an axis that cannot be turned. Such an axis gets
  // moment 0 here, which avoids dividing by zero.
  btVector3 moments(inv.x() > 0 ? 1 / inv.x() : 0, inv.y() > 0 ? 1 / inv.y() : 0,
                    inv.z() > 0 ? 1 / inv.z() : 0);
  const btMatrix3x3& r = rb.getWorldTransform().getBasis();
  return r.scaled(moments) * r.transpose();
}
}  // namespace

// Force and Acceleration are collected in BodyImpl, with hasForces as the sign that there is
// something to apply. Impulse and VelocityChange alter the velocity at once. Kinematic and
// unregistered bodies ignore the call.
void Rigidbody::addForce(Vec3 f, ForceMode mode) {
  BodyImpl& b = built(*this);
  if (!b.registered || b.kinematic) return;
  b.wake();
  switch (mode) {
    case ForceMode::Force:
      b.force += bt(f);
      b.hasForces = true;
      break;
    case ForceMode::Acceleration:
      // Multiplied by the mass so that the mass cancels out: an acceleration of 3 on a 2 kg body
      // is stored as a force of 6.
      b.force += bt(f) * b.mass;
      b.hasForces = true;
      break;
    case ForceMode::Impulse:
      b.rb->applyCentralImpulse(bt(f));
      break;
    case ForceMode::VelocityChange:
      // The linear factor is applied by hand to keep frozen axes still; applyCentralImpulse does
      // that itself.
      b.rb->setLinearVelocity(b.rb->getLinearVelocity() + bt(f) * b.rb->getLinearFactor());
      break;
  }
}

void Rigidbody::addForceAtPosition(Vec3 f, Vec3 point, ForceMode mode) {
  BodyImpl& b = built(*this);
  if (!b.registered || b.kinematic) return;
  b.wake();
  btVector3 force = bt(f);
  // Turns the two modes that leave mass out into a plain force or impulse, so just two cases
  // remain below.
  if (mode == ForceMode::VelocityChange || mode == ForceMode::Acceleration) force *= b.mass;
  btVector3 arm = bt(point) - bt(worldCenterOfMass());
  // The turning part depends on the arm from the centre of mass: an arm (1, 0, 0) with a force (0,
  // 4, 0) gives a torque (0, 0, 4). A push straight through the centre gives none.
  btVector3 torque = arm.cross(force);
  if (mode == ForceMode::Force || mode == ForceMode::Acceleration) {
    b.force += force;
    b.torque += torque;
    b.hasForces = true;
  } else {
    b.rb->applyCentralImpulse(force);
    b.constrainInertia();
    b.rb->applyTorqueImpulse(torque);
  }
}

void Rigidbody::addTorque(Vec3 t, ForceMode mode) {
  BodyImpl& b = built(*this);
  if (!b.registered || b.kinematic) return;
  b.wake();
  switch (mode) {
    case ForceMode::Force:
      b.torque += bt(t);
      b.hasForces = true;
      break;
    case ForceMode::Acceleration:
      // The rotational counterpart of force = mass * acceleration. The tensor is taken in world
      // axes because t is, and it is that of the body's present rotation.
      b.torque += inertiaWorld(*b.rb) * bt(t);
      b.hasForces = true;
      break;
    case ForceMode::Impulse:
      b.rb->applyTorqueImpulse(bt(t));
      break;
    case ForceMode::VelocityChange:
      // Adds to the spin directly, without the inertia, and masks frozen axes by the angular
      // factor.
      b.rb->setAngularVelocity(b.rb->getAngularVelocity() + bt(t) * b.rb->getAngularFactor());
      break;
  }
}

}  // namespace rf
