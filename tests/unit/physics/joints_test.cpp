// Joints: cutting, hinge limits and springs, and the configurable joint's
// limits and springs, with their signs.
#include <cmath>
#include <functional>
#include <string>

#include "tests/unit/physics/fixture.h"

namespace rf::test {
namespace {

// A kinematic anchor at y = 5 and a 1 kg box hanging from it.
struct Rig {
  Object* anchor;
  Object* box;
  Rigidbody* body;
};

Rig hanging(float gap = 1) {
  Rig r;
  r.anchor = Engine::get().create("Anchor");
  r.anchor->setPosition({0, 5, 0});
  r.anchor->add<Rigidbody>()->setKinematic(true);
  r.box = Engine::get().create("Box");
  r.box->setPosition({0, 5 - gap, 0});
  r.box->add<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  r.body = r.box->add<Rigidbody>();
  r.body->setAngularDrag(0);
  return r;
}

struct Cut {
  const char* name;
  std::function<void(Joint*)> cut;
};

TEST_F(PhysicsTest, ACutJointLetsTheBodiesPart) {
  const Cut cases[] = {
      {"setConnectedBody(nullptr)", [](Joint* j) { j->setConnectedBody(nullptr); }},
      {"connectedBody = none", [](Joint* j) { j->connectedBody = nullptr; }},
      {"joint destroyed", [](Joint* j) { Engine::get().destroy(j); }},
  };
  for (const Cut& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::get().reset();
    Rig r = hanging();
    auto* j = r.box->add<ConfigurableJoint>();
    j->connectedBody = r.anchor->get<Rigidbody>();
    j->xMotion = j->yMotion = j->zMotion = JointMotion::Locked;
    j->angularXMotion = j->angularYMotion = j->angularZMotion = JointMotion::Locked;
    steps(50);
    EXPECT_NEAR(r.box->position().y, 4, 0.01f);
    c.cut(j);
    Engine::get().frame(0);  // destruction takes effect at the end of a frame
    steps(50);
    EXPECT_LT(r.box->position().y, 0);
  }
}

TEST_F(PhysicsTest, CutBodiesCollideAgain) {
  // Two joined bodies that overlap do not collide; once cut they push apart.
  Object* a = box("A", {0, 5, 0}, {1, 1, 1});
  Object* b = box("B", {0.5f, 5, 0}, {1, 1, 1});
  floating(a);
  floating(b);
  auto* j = b->add<HingeJoint>();
  j->axis = {0, 0, 1};
  j->connectedBody = a->get<Rigidbody>();
  steps(20);
  EXPECT_NEAR(b->position().x - a->position().x, 0.5f, 0.01f);
  j->setConnectedBody(nullptr);
  steps(40);
  EXPECT_GT(b->position().x - a->position().x, 0.9f);
}

struct LimitCase {
  const char* name;
  float torque;
  float expectDegrees;
};

TEST_F(PhysicsTest, HingeLimitsBoundTheBodysAngleAboutTheAxis) {
  // The angle is this body's rotation relative to the connected body, by
  // the right-hand rule about the axis (world z here).
  const LimitCase cases[] = {{"positive turn stops at max", 2, 30}, {"negative turn stops at min", -2, -10}};
  for (bool spring : {false, true}) {
    for (const LimitCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (spring ? ", with a spring" : ""));
      Engine::get().reset();
      Rig r = hanging(0);
      r.body->setUseGravity(false);
      auto* j = r.box->add<HingeJoint>();
      j->axis = {0, 0, 1};
      j->connectedBody = r.anchor->get<Rigidbody>();
      j->useLimits = true;
      j->minAngle = -10;
      j->maxAngle = 30;
      j->useSpring = spring;
      j->damper = spring ? 0.5f : 0;
      for (int i = 0; i < 100; ++i) {
        r.body->addTorque({0, 0, c.torque});
        steps(1);
      }
      EXPECT_NEAR(j->angle(), c.expectDegrees, 2);
      float z = r.box->eulerAngles().z;
      EXPECT_NEAR(z > 180 ? z - 360 : z, c.expectDegrees, 2);
    }
  }
}

TEST_F(PhysicsTest, HingeSpringPullsTowardsItsTargetAngle) {
  Rig r = hanging(0);
  r.body->setUseGravity(false);
  auto* j = r.box->add<HingeJoint>();
  j->axis = {0, 0, 1};
  j->connectedBody = r.anchor->get<Rigidbody>();
  j->useSpring = true;
  j->spring = 2;
  j->damper = 0.3f;
  j->targetAngle = 20;
  steps(300);
  EXPECT_NEAR(j->angle(), 20, 1);
}

TEST_F(PhysicsTest, ConfigurableJointLinearSpringAndLimits) {
  // A fork: travel along the joint's y free in -0.1..0.15 m on a 1500 N/m
  // spring. Hanging 1 kg sags by m·g/k below the zero pose.
  Rig r = hanging();
  auto* j = r.box->add<ConfigurableJoint>();
  j->connectedBody = r.anchor->get<Rigidbody>();
  j->xMotion = j->zMotion = JointMotion::Locked;
  j->yMotion = JointMotion::Limited;
  j->linearLower = {0, -0.1f, 0};
  j->linearUpper = {0, 0.15f, 0};
  j->linearSpring = {0, 1500, 0};
  j->linearDamper = {0, 20, 0};
  j->angularXMotion = j->angularYMotion = j->angularZMotion = JointMotion::Locked;
  steps(200);
  EXPECT_NEAR(j->position().y, -9.81f / 1500, 2e-4f);
  EXPECT_NEAR(r.box->position().y, 4 - 9.81f / 1500, 2e-4f);
  // Pushed up by 500 N it stops at the upper limit.
  for (int i = 0; i < 100; ++i) {
    r.body->addForce({0, 500, 0});
    steps(1);
  }
  EXPECT_NEAR(j->position().y, 0.15f, 0.005f);
  // A preload moves the rest position.
  j->targetPosition = {0, 0.06f, 0};
  j->refresh();
  steps(200);
  EXPECT_NEAR(j->position().y, 0.06f - 9.81f / 1500, 1e-3f);
}

TEST_F(PhysicsTest, ConfigurableJointAngularLimitsPerAxis) {
  // Each axis in turn limited to -10..20 degrees, the others locked: a
  // torque about that world axis turns the body to the limit of its sign.
  for (int axis = 0; axis < 3; ++axis) {
    for (float torque : {2.0f, -2.0f}) {
      SCOPED_TRACE("axis " + std::to_string(axis) + ", torque " + std::to_string(torque));
      Engine::get().reset();
      Rig r = hanging(0);
      r.body->setUseGravity(false);
      auto* j = r.box->add<ConfigurableJoint>();
      j->connectedBody = r.anchor->get<Rigidbody>();
      j->xMotion = j->yMotion = j->zMotion = JointMotion::Locked;
      JointMotion* m[3] = {&j->angularXMotion, &j->angularYMotion, &j->angularZMotion};
      for (int k = 0; k < 3; ++k) *m[k] = k == axis ? JointMotion::Limited : JointMotion::Locked;
      j->angularLower = {-10, -10, -10};
      j->angularUpper = {20, 20, 20};
      Vec3 t;
      (axis == 0 ? t.x : axis == 1 ? t.y : t.z) = torque;
      for (int i = 0; i < 100; ++i) {
        r.body->addTorque(t);
        steps(1);
      }
      float want = torque > 0 ? 20 : -10;
      Vec3 a = j->angles();
      EXPECT_NEAR(axis == 0 ? a.x : axis == 1 ? a.y : a.z, want, 1);
      // The body really turned that way: rotation angle about the axis.
      Quat q = r.box->rotation();
      float along = axis == 0 ? q.x : axis == 1 ? q.y : q.z;
      EXPECT_NEAR(2 * std::atan2(along, q.w) * kRad2Deg, want, 1);
    }
  }
}

}  // namespace
}  // namespace rf::test
