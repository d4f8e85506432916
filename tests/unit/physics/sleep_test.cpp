// Sleeping: bodies at rest leave the step until something acts on them,
// comes near them, or takes away what they rest on; a neverSleeps body and
// what is jointed to it stay awake.
#include <functional>
#include <string>

#include "tests/unit/physics/fixture.h"

namespace rf::test {
namespace {

constexpr int kSettle = 150;  // 3 s: Bullet's 2 s at rest and the settling before

TEST_F(PhysicsTest, RestingCrateSleepsUntilSomethingActsOnIt) {
  struct Case {
    const char* cause;
    std::function<void(Object& crate, Object& floor)> act;
    bool falls;  // the crate ends lower than it slept
  };
  const Case cases[] = {
      {"a force",
       [](Object& c, Object&) {
         c.get<Rigidbody>()->addForce({0, 30, 0}, ForceMode::Impulse);
       },
       false},
      {"a velocity",
       [](Object& c, Object&) {
         c.get<Rigidbody>()->setVelocity({1, 0, 0});
       },
       false},
      {"its placement written",
       [](Object& c, Object&) {
         c.setPosition(c.position() + Vec3{0, 1, 0});
       },
       false},
      {"wakeUp", [](Object& c, Object&) { c.get<Rigidbody>()->wakeUp(); }, false},
      {"a ball dropped on it",
       [](Object& c, Object&) {
         ball("Ball", c.position() + Vec3{0, 2, 0}, 0.2f, 5);
       },
       false},
      {"its floor moved away",
       [](Object&, Object& f) {
         f.setPosition(f.position() + Vec3{0, -3, 0});
       },
       true},
      {"its floor gone", [](Object&, Object& f) { Engine::get().destroy(&f); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.cause);
    Engine::get().reset();
    Object* floor = ground();
    Object* crate = box("Crate", {0, 0.5f, 0}, {1, 1, 1}, 2);
    Rigidbody* body = crate->get<Rigidbody>();
    steps(kSettle);
    ASSERT_TRUE(body->isSleeping());
    const float slept = crate->position().y;
    steps(20);
    EXPECT_TRUE(body->isSleeping()) << "nothing happened";
    EXPECT_EQ(crate->position().y, slept);

    k.act(*crate, *floor);
    Engine::get().frame(0);  // a destruction takes effect
    steps(30);
    EXPECT_FALSE(body->isSleeping());
    if (k.falls) {
      EXPECT_LT(crate->position().y, slept - 0.5f);
    }
  }
}

TEST_F(PhysicsTest, NeverSleepsKeepsABodyAndWhatIsJointedToItAwake) {
  ground();
  Object* frame = box("Frame", {0, 0.5f, 0}, {1, 1, 1}, 5);
  frame->get<Rigidbody>()->setNeverSleeps(true);
  Object* wheel = ball("Wheel", {1.2f, 0.3f, 0}, 0.3f, 1);
  auto* hinge = wheel->add<HingeJoint>();
  hinge->axis = {0, 0, 1};
  hinge->connectedBody = frame->get<Rigidbody>();
  Object* loose = box("Loose", {-3, 0.5f, 0}, {1, 1, 1}, 2);
  steps(kSettle);
  EXPECT_FALSE(frame->get<Rigidbody>()->isSleeping());
  EXPECT_FALSE(wheel->get<Rigidbody>()->isSleeping());
  EXPECT_TRUE(loose->get<Rigidbody>()->isSleeping());

  // Cut loose, the wheel may rest and sleep like any body.
  hinge->setConnectedBody(nullptr);
  steps(kSettle);
  EXPECT_TRUE(wheel->get<Rigidbody>()->isSleeping());
}

// An unmoved kinematic body (a standing domino) sleeps with its trigger; an
// awake body still meets the trigger, and moving the body wakes it, while
// writing the same placement again does not.
TEST_F(PhysicsTest, SleepingKinematicTriggerStillMeetsAMovingBody) {
  Object* slab = box("Slab", {0, 1, 0}, {0.25f, 1.6f, 0.8f}, 1);
  slab->get<Collider>()->isTrigger = true;
  Rigidbody* kin = slab->get<Rigidbody>();
  kin->setKinematic(true);
  kin->setUseGravity(false);
  auto* log = slab->add<ContactLog>();
  steps(kSettle);
  ASSERT_TRUE(kin->isSleeping());

  slab->setPosition(slab->position());
  steps(2);
  EXPECT_TRUE(kin->isSleeping()) << "the same placement written again";

  Object* mover = ball("Mover", {-3, 1, 0}, 0.3f, 1);
  floating(mover)->setVelocity({6, 0, 0});
  steps(40);
  EXPECT_EQ(log->enters, 1);
  EXPECT_EQ(log->exits, 1);

  slab->setPosition(slab->position() + Vec3{0.1f, 0, 0});
  steps(1);
  EXPECT_FALSE(kin->isSleeping());
}

}  // namespace
}  // namespace rf::test
