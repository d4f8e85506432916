// Joints: hinge and configurable joints as Bullet constraints between a body
// (Bullet's B) and its connected body (Bullet's A), built from a zero pose
// taken once, cut by removing the constraint from the world.
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/world.h"

namespace rf {

using namespace physics_impl;

namespace {

// Bullet's hinge and 6-DoF joints measure the connected body (A) against
// this one (B); these turn their angles into "this body relative to the
// connected body, right-hand rule" (checked per axis by the joint tests).
constexpr float kHingeSign = -1;
constexpr float kSixDofAngleSign[3] = {-1, -1, -1};

// Columns x = axis, y = secondary made perpendicular, z = x × y.
btMatrix3x3 jointBasis(Vec3 axis, Vec3 secondary) {
  btVector3 x = bt(axis).normalized();
  btVector3 y = bt(secondary);
  // Takes out the part of y that lies along x. Axis (1, 0, 0) with secondary (1, 1, 0) leaves (0,
  // 1, 0).
  y -= x * x.dot(y);
  // A secondary parallel to the axis leaves nothing to normalize, so another direction stands in:
  // y, or z when the axis itself is close to y. Axis and secondary both (0, 1, 0) give y = (0, 0,
  // 1) and z = (1, 0, 0).
  if (y.length2() < 1e-8f) {
    btVector3 alt = std::fabs(x.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(0, 0, 1);
    y = alt - x * x.dot(alt);
  }
  y.normalize();
  btVector3 z = x.cross(y);
  // The constructor takes its values row by row, so each basis vector ends up as a column.
  return btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
}

float rad(float deg) {
  return deg * kDeg2Rad;
}

// Writes the pair in the form Bullet's 6-DoF limits expect, where equal ends lock the axis.
// Sorting matters for angles, whose sign the caller has already flipped: -20 to 30 arrives as 20
// and -30 and leaves as -30 to 20.
void motionLimits(JointMotion m, float lo, float hi, float& outLo, float& outHi) {
  switch (m) {
    case JointMotion::Locked:
      outLo = outHi = 0;
      break;
    case JointMotion::Limited:
      outLo = std::min(lo, hi);
      outHi = std::max(lo, hi);
      break;
    case JointMotion::Free:  // lower above upper: no limit
      outLo = 1;
      outHi = -1;
      break;
  }
}

float axisOf(Vec3 v, int i) {
  return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

}  // namespace

namespace physics_impl {

// Can be called on a joint that was never built. The world holds a plain pointer to the
// constraint, so it must be removed there before reset destroys it.
void World::unbuildJoint(JointImpl* j) {
  if (j->inWorld && world_) {
    world_->removeConstraint(j->constraint.get());
    // What the joint held moves on its own now.
    if (j->own) j->own->wake();
    if (j->connected) j->connected->wake();
  }
  j->constraint.reset();
  j->inWorld = false;
}

// Rebuilds from scratch: the old constraint goes first, so each early return below leaves the
// joint out of the world. Both body links are updated before those returns, so the bodies' joint
// lists stay right even when nothing can be built.
void World::buildJoint(JointImpl* j) {
  unbuildJoint(j);
  Joint& jc = *j->comp;
  Rigidbody* ownRb = jc.object().get<Rigidbody>();
  Rigidbody* conRb = jc.connectedBody.get();
  BodyImpl* own = ownRb ? &ownRb->impl() : nullptr;
  BodyImpl* con = conRb ? &conRb->impl() : nullptr;
  if (j->own != own) {
    // The joint leaves the old body's list before entering the new one's, so it isn't listed under
    // a body it no longer uses.
    if (j->own) eraseOne(j->own->joints, j);
    if (own) own->joints.push_back(j);
    j->own = own;
  }
  if (j->connected != con) {
    if (j->connected) eraseOne(j->connected->joints, j);
    if (con) con->joints.push_back(j);
    j->connected = con;
  }
  if (!own) {
    log::error(jc.typeName() + " on \"" + jc.object().name + "\" needs a Rigidbody on the same object");
    return;
  }
  if (!con) return;  // holds nothing: cut
  if (con == own) {
    log::error(jc.typeName() + " on \"" + jc.object().name + "\" is connected to its own body");
    return;
  }
  if (!own->inWorld || !con->inWorld) return;  // built when both are

  Object& ownObj = jc.object();
  Object& conObj = conRb->object();
  bool hinge = dynamic_cast<HingeJoint*>(&jc) != nullptr;
  auto* hj = dynamic_cast<HingeJoint*>(&jc);
  auto* cj = dynamic_cast<ConfigurableJoint*>(&jc);
  // The zero pose is kept across rebuilds with the same connected body. Taking it again would make
  // the bodies' current offset the new zero, and limits and spring targets would shift with it.
  if (!j->haveZero || j->zeroFor.get() != conRb) {
    Vec3 secondary = cj ? cj->secondaryAxis : Vec3{0, 1, 0};
    // The transform holds rotation and translation only, so the object's scale is applied to the
    // anchor here.
    btTransform inJoint(jointBasis(jc.axis, secondary), bt(scale(jc.anchor, ownObj.lossyScale())));
    btTransform world = placementOf(ownObj) * inJoint;
    // The same world frame is stored as seen from both objects. The two frames therefore coincide
    // at the zero pose, where positions and angles read 0.
    j->zeroOwn = placementOf(ownObj).inverse() * world;
    j->zeroConnected = placementOf(conObj).inverse() * world;
    j->haveZero = true;
    j->zeroFor = conRb;
  }
  // Bullet wants constraint frames relative to each body's centre of mass, while the stored poses
  // are relative to the objects, so each body's frame converts them.
  btTransform inB = own->frame.inverse() * j->zeroOwn;
  btTransform inA = con->frame.inverse() * j->zeroConnected;
  btRigidBody& a = *con->rb;
  btRigidBody& b = *own->rb;

  j->hinge6dof = hinge && hj->useSpring;
  // A hinge without a spring uses Bullet's hinge constraint. One with a spring takes the 6-DoF
  // branch, where stiffness and damping can be set.
  if (hinge && !hj->useSpring) {
    // Bullet's hinge turns about the frames' z: permute the columns (cyclic,
    // so still right-handed) to put the joint axis there.
    auto toZ = [](btTransform t) {
      btMatrix3x3 m = t.getBasis();
      btVector3 x = m.getColumn(0), y = m.getColumn(1), z = m.getColumn(2);
      t.setBasis(btMatrix3x3(y.x(), z.x(), x.x(), y.y(), z.y(), x.y(), y.z(), z.z(), x.z()));
      return t;
    };
    auto c = std::make_unique<btHingeConstraint>(a, b, toZ(inA), toZ(inB), false);
    if (hj->useLimits) {
      // Negating a range swaps its ends, so the lower limit comes from maxAngle: -10 to 45 degrees
      // becomes -45 to 10. The swap below covers a minimum set above the maximum.
      float lo = kHingeSign * rad(hj->maxAngle), hi = kHingeSign * rad(hj->minAngle);
      if (lo > hi) std::swap(lo, hi);
      c->setLimit(lo, hi);
    }
    j->constraint = std::move(c);
  } else {
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, inA, inB, RO_XYZ);
    // Axes 0 to 2 are the translations and 3 to 5 the rotations, here and in the calls below.
    for (int i = 0; i < 6; ++i) c->setParam(BT_CONSTRAINT_STOP_ERP, cj ? cj->stopERP : 0.8f, i);
    if (cj) {
      JointMotion lin[3] = {cj->xMotion, cj->yMotion, cj->zMotion};
      JointMotion ang[3] = {cj->angularXMotion, cj->angularYMotion, cj->angularZMotion};
      for (int i = 0; i < 3; ++i) {
        float lo = 0, hi = 0;
        motionLimits(lin[i], axisOf(cj->linearLower, i), axisOf(cj->linearUpper, i), lo, hi);
        c->setLimit(i, lo, hi);
        float s = kSixDofAngleSign[i];
        motionLimits(ang[i], s * rad(axisOf(cj->angularLower, i)), s * rad(axisOf(cj->angularUpper, i)), lo,
                     hi);
        c->setLimit(3 + i, lo, hi);
        float k = axisOf(cj->linearSpring, i), d = axisOf(cj->linearDamper, i);
        // A locked axis has no travel for a spring to act on. A damper alone is enough to enable
        // the spring, because Bullet applies the damping as part of it.
        if (lin[i] != JointMotion::Locked && (k > 0 || d > 0)) {
          c->enableSpring(i, true);
          // Bullet would otherwise cap stiff springs and the bike would sit on its stops.
          c->setStiffness(i, k, false);
          c->setDamping(i, d, false);
          c->setEquilibriumPoint(i, axisOf(cj->targetPosition, i));
        }
        k = axisOf(cj->angularSpring, i);
        d = axisOf(cj->angularDamper, i);
        if (ang[i] != JointMotion::Locked && (k > 0 || d > 0)) {
          c->enableSpring(3 + i, true);
          c->setStiffness(3 + i, k, false);
          c->setDamping(3 + i, d, false);
          // The target needs the same sign as the limits, or the spring would pull the wrong way:
          // a target of 30 degrees is passed as -30 in radians.
          c->setEquilibriumPoint(3 + i, s * rad(axisOf(cj->targetAngles, i)));
        }
      }
    } else {  // a hinge with a spring: only the rotation about x is free
      // Equal limits of 0 lock the three translations and the rotations about y and z.
      for (int i = 0; i < 3; ++i) c->setLimit(i, 0, 0);
      c->setLimit(4, 0, 0);
      c->setLimit(5, 0, 0);
      float s = kSixDofAngleSign[0];
      if (hj->useLimits) {
        float lo = s * rad(hj->minAngle), hi = s * rad(hj->maxAngle);
        c->setLimit(3, std::min(lo, hi), std::max(lo, hi));
      } else {
        // Lower above upper leaves the rotation without a limit, as in motionLimits.
        c->setLimit(3, 1, -1);
      }
      c->enableSpring(3, true);
      c->setStiffness(3, hj->spring, false);
      c->setDamping(3, hj->damper, false);
      c->setEquilibriumPoint(3, s * rad(hj->targetAngle));
    }
    j->constraint = std::move(c);
  }
  // Bullet's flag disables collisions between the linked bodies, hence the negation.
  world_->addConstraint(j->constraint.get(), !jc.enableCollision);
  j->inWorld = true;
  // A sleeping body wouldn't respond to its new constraint, so both are woken.
  own->wake();
  con->wake();
}

}  // namespace physics_impl

// ---------------------------------------------------------------- Joint

Joint::Joint() : impl_(std::make_unique<JointImpl>(this)) {}
Joint::~Joint() = default;

void Joint::onEnable() {
  World::get().addJoint(impl_.get());
}
void Joint::onDisable() {
  World::get().removeJoint(impl_.get());
}
void Joint::onDestroy() {
  World::get().forget(impl_.get());
}

// The field is set even while the joint isn't registered, and buildJoint reads it when the joint
// is built. A registered joint is marked before the flush so that the change is picked up at once.
void Joint::setConnectedBody(Rigidbody* body) {
  connectedBody = body;
  if (!impl_->registered) return;
  World& w = World::get();
  w.markPending(impl_.get());
  w.flush();
}

void Joint::refresh() {
  if (!impl_->registered) return;
  World& w = World::get();
  w.markPending(impl_.get());
  w.flush();
}

// Degrees from the zero pose, or 0 while the joint isn't in the world. buildJoint gives a hinge
// one of two constraint types, so when the first cast fails the static cast is valid.
float HingeJoint::angle() const {
  JointImpl& j = impl();
  if (!j.inWorld) return 0;
  if (auto* h = dynamic_cast<btHingeConstraint*>(j.constraint.get()))
    return kHingeSign * h->getHingeAngle() * kRad2Deg;
  auto* c = static_cast<btGeneric6DofSpring2Constraint*>(j.constraint.get());
  // The 6-DoF constraint returns cached angles, so they are recomputed from the bodies' current
  // transforms first.
  c->calculateTransforms();
  return kSixDofAngleSign[0] * c->getAngle(0) * kRad2Deg;
}

// Offset from the zero pose along the joint axes, or zero while the joint isn't in the world. The
// static cast holds because buildJoint makes just the 6-DoF type for configurable joints.
Vec3 ConfigurableJoint::position() const {
  JointImpl& j = impl();
  if (!j.inWorld) return {};
  auto* c = static_cast<btGeneric6DofSpring2Constraint*>(j.constraint.get());
  c->calculateTransforms();
  return {c->getRelativePivotPosition(0), c->getRelativePivotPosition(1), c->getRelativePivotPosition(2)};
}

// Applies the same signs as buildJoint, so the result in degrees can be compared directly with the
// angular limits and targetAngles.
Vec3 ConfigurableJoint::angles() const {
  JointImpl& j = impl();
  if (!j.inWorld) return {};
  auto* c = static_cast<btGeneric6DofSpring2Constraint*>(j.constraint.get());
  c->calculateTransforms();
  return Vec3{kSixDofAngleSign[0] * c->getAngle(0), kSixDofAngleSign[1] * c->getAngle(1),
              kSixDofAngleSign[2] * c->getAngle(2)} *
         kRad2Deg;
}

}  // namespace rf
