// Bodies: force modes, locks, the angular-velocity limit, compound bodies,
// hidden bodies and the template fields.
#include <cmath>
#include <functional>

#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "tests/unit/physics/fixture.h"

namespace rf::test {
namespace {

// Builds small scenes from the fixture's balls, boxes and ground, acts on the bodies between steps
// and compares their motion with values worked out by hand. Impulses and velocity changes show at
// once, while forces and accelerations need a step. Tests that loop over cases reset the engine
// first, which means the scene has to be built again each time. The last test runs no steps: it
// loads components from JSON and checks the fields and the error texts.
struct ForceCase {
  const char* name;
  bool torque;
  ForceMode mode;
  Vec3 amount;
  Vec3 momentumChange;  // kg·m/s, or kg·m²/s about the centre
};

// A ball of 2 kg and radius 0.5: moment of inertia 0.4 · 2 · 0.25 = 0.2.
TEST_F(PhysicsTest, ForceModesChangeMomentumByTheirDefinition) {
  // The step length and the ball's moment of inertia; both must agree with the scene below, or the
  // expected momenta are wrong.
  const float dt = 0.02f, I = 0.2f;
  // Expected values are momenta, so modes that ignore mass are multiplied by the 2 kg. A force of
  // 10 N over 0.02 s gives 0.2; an acceleration of 5 gives 5 · 0.02 · 2 = 0.2; a velocity change
  // of 3 gives 6. An angular velocity change of 1 gives 1 · 0.2.
  const ForceCase cases[] = {
      {"force acts over the step", false, ForceMode::Force, {10, 0, 0}, {10 * dt, 0, 0}},
      {"impulse at once", false, ForceMode::Impulse, {0, 6, 0}, {0, 6, 0}},
      {"velocity change ignores mass", false, ForceMode::VelocityChange, {3, 0, 0}, {6, 0, 0}},
      {"acceleration ignores mass", false, ForceMode::Acceleration, {0, 0, 5}, {0, 0, 2 * 5 * dt}},
      {"continuous torque", true, ForceMode::Force, {0, 0, 3}, {0, 0, 3 * dt}},
      {"angular impulse", true, ForceMode::Impulse, {0, 0, -0.5f}, {0, 0, -0.5f}},
      {"angular velocity change", true, ForceMode::VelocityChange, {1, 0, 0}, {I, 0, 0}},
  };
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::get().reset();
    Rigidbody* b = floating(ball("B", {0, 5, 0}, 0.5f, 2));
    if (c.torque)
      b->addTorque(c.amount, c.mode);
    else
      b->addForce(c.amount, c.mode);
    steps(1);
    // Turns the measured velocity back into momentum, with the inertia for torques and the mass of
    // 2 for forces.
    Vec3 got = c.torque ? b->angularVelocity() * I : b->velocity() * 2.0f;
    EXPECT_NEAR(got.x, c.momentumChange.x, 1e-5f);
    EXPECT_NEAR(got.y, c.momentumChange.y, 1e-5f);
    EXPECT_NEAR(got.z, c.momentumChange.z, 1e-5f);
    // Continuous forces are spent by the step that used them.
    Vec3 before = c.torque ? b->angularVelocity() : b->velocity();
    // No new force is added before this step, so any change would be a leftover of the first one,
    // or drag.
    steps(1);
    Vec3 after = c.torque ? b->angularVelocity() : b->velocity();
    EXPECT_NEAR((after - before).length(), 0, 1e-6f);
  }
}

TEST_F(PhysicsTest, ImpulseIsSeenBeforeTheStep) {
  Rigidbody* b = floating(ball("B", {0, 5, 0}, 0.5f, 4));
  // 8 N·s on 4 kg is 2 m/s, read without any step in between.
  b->addForce({8, 0, 0}, ForceMode::Impulse);
  EXPECT_FLOAT_EQ(b->velocity().x, 2);
}

TEST_F(PhysicsTest, ForceAtAPointAlsoTurnsTheBody) {
  Rigidbody* b = floating(ball("B", {0, 5, 0}, 0.5f, 2));
  // 1 N·s upwards, 0.5 m to the right of the centre: 0.5 N·m·s about +z.
  b->addForceAtPosition({0, 1, 0}, {0.5f, 5, 0}, ForceMode::Impulse);
  // The linear part is the same as for a push through the centre, 1 / 2 kg = 0.5 m/s. The turn
  // comes on top: 0.5 / 0.2 = 2.5 rad/s.
  EXPECT_NEAR(b->velocity().y, 0.5f, 1e-6f);
  EXPECT_NEAR(b->angularVelocity().z, 0.5f / 0.2f, 1e-5f);
  // At the centre of mass: no turn.
  Rigidbody* c = floating(ball("C", {3, 5, 0}, 0.5f, 2));
  // The impulse is 5.4 N·s, but its arm is zero, which is why the spin can be compared with
  // exactly zero.
  c->addForceAtPosition({0, 270 * 0.02f, 0}, c->worldCenterOfMass(), ForceMode::Impulse);
  EXPECT_EQ(c->angularVelocity(), Vec3{});
}

TEST_F(PhysicsTest, PlaneLockHoldsUnderOffPlanePushesUntilRemoved) {
  ground();
  Object* o = box("Frame", {0, 2, 0}, {1, 0.5f, 0.5f}, 14);
  Rigidbody* b = o->get<Rigidbody>();
  // Leaves the body free to move in the x-y plane and to turn about z.
  b->setConstraints(RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotationX |
                    RigidbodyConstraints::FreezeRotationY);
  // Pushes against every lock at once. The offset point alone gives a torque of (0.3, 0.2, 0.25) ×
  // (20, 30, 400) = (72.5, -115, 5). Every 25th step adds an angular impulse, so the locks are
  // tried by changes that act at once as well as by those that wait for the step.
  auto push = [&](Rigidbody* r, int n) {
    for (int i = 0; i < n; ++i) {
      r->addForceAtPosition({20, 30, 400}, r->worldCenterOfMass() + Vec3{0.3f, 0.2f, 0.25f},
                            ForceMode::Force);
      r->addTorque({50, 40, 5}, ForceMode::Force);
      if (i % 25 == 0) r->addTorque({3, 2, 1}, ForceMode::Impulse);
      steps(1);
    }
  };
  push(b, 200);
  Vec3 e = o->eulerAngles();
  // Exact comparisons on purpose: the locked axes may not drift even by rounding over the 200
  // steps.
  EXPECT_EQ(o->position().z, 0.0f);
  EXPECT_EQ(e.x, 0.0f);
  EXPECT_EQ(e.y, 0.0f);
  EXPECT_NE(e.z, 0.0f);  // the free rotation did turn
  EXPECT_EQ(b->velocity().z, 0.0f);

  b->setConstraintsNone();
  // The same pushes now move and turn the body out of the plane, which shows that the locks held
  // it before and not the choice of forces.
  push(b, 20);
  EXPECT_GT(std::fabs(o->position().z), 0.01f);
  EXPECT_GT(std::fabs(b->angularVelocity().x) + std::fabs(b->angularVelocity().y), 0.01f);
}

TEST_F(PhysicsTest, PlaneLockHoldsForABodyNotExactlyInItsPlane) {
  // Euler (0, 180, 0) is a hair off the exact half turn, and the centre of
  // mass is off the box's centre: the body still turns about world z only.
  ground();
  Object* o = box("Frame", {0, 2, 0}, {1, 0.56f, 0.5f}, 14);
  o->setEulerAngles({0, 180, 0});
  Rigidbody* b = o->get<Rigidbody>();
  b->setCenterOfMass({0.3f, 0.1f, 0});
  // Unequal moments, so a turn that leaves the z axis would couple into the other axes instead of
  // staying hidden by symmetry.
  b->setInertiaTensor({1, 1.3f, 2.4f});
  b->setConstraints(RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotationX |
                    RigidbodyConstraints::FreezeRotationY);
  // The start direction is the reference, because after the inexact half turn it is not exactly
  // along z.
  Vec3 axis0 = o->forward();
  for (int i = 0; i < 1500; ++i) {
    // The torque changes sign every 100 steps: -25.2 for steps 0 to 99, 48.3 for 100 to 199.
    // Together with the upward impulse every 200 steps, this keeps the frame tumbling and hitting
    // the ground.
    b->addTorque({0, 0, (i / 100) % 2 ? 48.3f : -25.2f});
    if (i % 200 == 0) b->addForce({0, 100, 0}, ForceMode::Impulse);
    steps(1);
  }
  EXPECT_NEAR(o->position().z, 0, 1e-9f);
  EXPECT_NEAR(o->forward().x, axis0.x, 1e-6f);
  EXPECT_NEAR(o->forward().y, axis0.y, 1e-6f);
  EXPECT_EQ(b->angularVelocity().x, 0.0f);
  EXPECT_EQ(b->angularVelocity().y, 0.0f);
}

TEST_F(PhysicsTest, FreezeRotationLocksAndReleasesOnTopOfAxisLocks) {
  Rigidbody* b = floating(ball("Wheel", {0, 5, 0}, 0.35f, 1.5f));
  b->setConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationY);
  b->setAngularVelocity({0, 0, 10});
  // Freezing stops the existing spin at once, without waiting for a step.
  b->setFreezeRotation(true);
  EXPECT_EQ(b->angularVelocity(), Vec3{});
  // An impulse given while frozen is dropped.
  b->addTorque({0, 0, -5}, ForceMode::Impulse);
  steps(2);
  EXPECT_EQ(b->angularVelocity(), Vec3{});
  // Releasing brings back the axis locks set before, not a body free on all axes. Of the next
  // impulse only the z part takes effect; x and y stay exactly zero.
  b->setFreezeRotation(false);
  EXPECT_EQ(b->constraints(), RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationY);
  b->addTorque({1, 1, -5}, ForceMode::Impulse);
  EXPECT_EQ(b->angularVelocity().x, 0.0f);
  EXPECT_LT(b->angularVelocity().z, 0.0f);
}

TEST_F(PhysicsTest, MaxAngularVelocityHoldsUnderALargeImpulse) {
  ground();
  Object* o = ball("Wheel", {0, 0.35f, 0}, 0.35f, 1.5f);
  Rigidbody* b = o->get<Rigidbody>();
  b->setMaxAngularVelocity(48);
  for (int i = 0; i < 50; ++i) {
    // The inertia is 0.4 · 1.5 · 0.35² = 0.0735, so one such impulse of 96 would add about 1300
    // rad/s without the limit. The wheel also touches the ground, so contact and limit work
    // together.
    b->addTorque({0, 0, -4800 * 0.02f}, ForceMode::Impulse);
    steps(1);
    ASSERT_LE(b->angularVelocity().length(), 48.0f * 1.0001f) << "step " << i;
  }
  // The wheel must spin near its limit; a limit that stopped it would pass the check above.
  EXPECT_GT(b->angularVelocity().length(), 40.0f);
}

// The shape function adds the collider, and sometimes a scale, before the body is added, so the
// body starts with its final shape.
struct RestCase {
  const char* name;
  std::function<void(Object*)> shape;
  float restHeight;  // of the object's origin above the ground
};

TEST_F(PhysicsTest, CollidersRestAtTheirSizeAndScale) {
  // The bits of i choose the signs of x, y and z, which gives the eight corners. For i = 5, bits 0
  // and 2 are set: (0.5, -0.5, 0.5).
  auto cube = [](Object* o) {
    auto* c = o->add<ConvexCollider>();
    for (int i = 0; i < 8; ++i)
      c->points.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  };
  // The rest height is the distance from the origin down to the lowest point. A default box scaled
  // by 2 rests at 1. With the box's centre 0.5 above the origin and a half height of 0.5, the
  // origin lies on the ground at 0. A capsule's height includes its caps: upright it rests at 1 /
  // 2, lying along x at its radius of 0.2.
  const RestCase cases[] = {
      {"box",
       [](Object* o) {
         o->add<BoxCollider>()->size = {1, 0.5f, 1};
       },
       0.25f},
      {"box, scaled 2",
       [](Object* o) {
         o->add<BoxCollider>();
         o->setLocalScale({2, 2, 2});
       },
       1},
      {"box, off centre",
       [](Object* o) {
         o->add<BoxCollider>()->center = {0, 0.5f, 0};
       },
       0},
      {"sphere", [](Object* o) { o->add<SphereCollider>()->radius = 0.3f; }, 0.3f},
      {"sphere, scaled 0.5",
       [](Object* o) {
         o->add<SphereCollider>();
         o->setLocalScale({0.5f, 0.5f, 0.5f});
       },
       0.25f},
      {"capsule upright",
       [](Object* o) {
         auto* c = o->add<CapsuleCollider>();
         c->radius = 0.2f;
         c->height = 1;
       },
       0.5f},
      {"capsule along x",
       [](Object* o) {
         auto* c = o->add<CapsuleCollider>();
         c->radius = 0.2f;
         c->height = 1;
         c->direction = 0;
       },
       0.2f},
      {"cylinder",
       [](Object* o) {
         auto* c = o->add<CylinderCollider>();
         c->radius = 0.3f;
         c->height = 0.8f;
       },
       0.4f},
      {"convex hull of a cube", cube, 0.5f},
  };
  for (const RestCase& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::get().reset();
    ground();
    Object* o = make("Thing", {0, 3, 0});
    c.shape(o);
    o->add<Rigidbody>()->setAngularDrag(0);
    // Three seconds, enough to fall from 3 m and settle.
    steps(150);
    EXPECT_NEAR(o->position().y, c.restHeight, 0.01f);
  }
}

TEST_F(PhysicsTest, CollidersOfARemovedBodyBecomeStatic) {
  ground();
  Object* crate = box("Crate", {0, 3, 0}, {1, 1, 1});
  steps(10);
  // Taken in mid-air, so a crate that went on falling after losing its body would be noticed.
  float y = crate->position().y;
  Engine::get().destroy(crate->get<Rigidbody>());
  // Gives the engine a turn after destroy() without adding simulated time.
  Engine::get().frame(0);
  EXPECT_EQ(crate->get<Collider>()->attachedRigidbody(), nullptr);
  // The variable hides the fixture's helper of the same name, even in its own initialiser, hence
  // the qualified call.
  Object* ball = PhysicsTest::ball("Ball", {0, 5, 0}, 0.25f);
  steps(100);
  EXPECT_EQ(crate->position().y, y);                         // it stays where it was
  EXPECT_NEAR(ball->position().y, y + 0.5f + 0.25f, 0.01f);  // and still holds the ball up
}

TEST_F(PhysicsTest, ChildCollidersMakeOneBody) {
  ground();
  Object* o = make("Body", {0, 3, 0});
  auto* log = o->add<ContactLog>();
  Rigidbody* b = o->add<Rigidbody>();
  // Positions given to make() are world positions: the foot at 2 lies 1 below the body at 3.
  Object* child = make("Foot", {0, 2, 0}, o);
  child->add<BoxCollider>()->size = {1, 1, 1};
  auto* childLog = child->add<ContactLog>();
  // The centre of mass is the child's centre, in the body's space.
  EXPECT_NEAR(b->centerOfMass().y, -1, 1e-6f);
  EXPECT_EQ(child->get<BoxCollider>()->attachedRigidbody(), b);
  steps(150);
  EXPECT_NEAR(o->position().y, 1.5f, 0.03f);  // the foot rests on the ground
  // One contact is reported to both objects, the one with the body and the child that owns the
  // collider.
  EXPECT_EQ(log->enters, 1);
  EXPECT_EQ(childLog->enters, 1);
  EXPECT_EQ(childLog->events.front(), "collision enter Ground");
}

TEST_F(PhysicsTest, HiddenBodyKeepsItsVelocity) {
  Object* o = ball("B", {0, 5, 0}, 0.5f);
  Rigidbody* b = floating(o);
  b->setVelocity({3, 0, 0});
  b->setAngularVelocity({0, 0, 2});
  steps(5);
  Vec3 at = o->position();
  o->setActive(false);
  // At 3 m/s these steps would carry a visible body 0.6 m.
  steps(10);
  EXPECT_EQ(o->position(), at);
  o->setActive(true);
  EXPECT_EQ(b->velocity(), (Vec3{3, 0, 0}));
  EXPECT_EQ(b->angularVelocity(), (Vec3{0, 0, 2}));
  steps(1);
  // One step at the kept velocity: 3 · 0.02 = 0.06.
  EXPECT_NEAR(o->position().x, at.x + 0.06f, 1e-5f);
}

TEST_F(PhysicsTest, GameWritesTeleportBodiesAndMoveKinematicOnes) {
  ground();
  Object* o = ball("B", {0, 5, 0}, 0.5f);
  Rigidbody* b = floating(o);
  b->setVelocity({1, 0, 0});
  steps(1);
  // For a dynamic body a position write is a jump: it adds no velocity, and the next step moves on
  // from the new place by 1 · 0.02.
  o->setPosition({10, 8, 0});
  steps(1);
  EXPECT_NEAR(o->position().x, 10.02f, 1e-5f);  // moved, velocity kept
  EXPECT_NEAR(b->velocity().x, 1, 1e-6f);

  // A kinematic platform pushes a resting box along with it.
  Object* platform = box("Platform", {0, 0.25f, 0}, {4, 0.5f, 2});
  platform->get<Rigidbody>()->setKinematic(true);
  Object* crate = box("Crate", {0, 1, 0}, {1, 1, 1});
  steps(30);
  for (int i = 0; i < 50; ++i) {
    // For a kinematic body the same write is a movement of 0.02 m in one step, or 1 m/s, and
    // friction can carry the crate along. Over 50 steps that is 1 m; the crate may slip a little
    // and must cover 0.8 m.
    platform->setPosition(platform->position() + Vec3{0.02f, 0, 0});
    steps(1);
  }
  EXPECT_NEAR(platform->position().x, 1, 1e-4f);
  EXPECT_GT(crate->position().x, 0.8f);
}

TEST_F(PhysicsTest, ContinuousDetectionStopsSmallFastBodiesAtThinPlates) {
  // The discrete run is the control: it proves that the pellet is fast enough to miss the plate,
  // without which the continuous result would say nothing.
  for (CollisionDetection mode : {CollisionDetection::Discrete, CollisionDetection::Continuous}) {
    SCOPED_TRACE(mode == CollisionDetection::Continuous ? "continuous" : "discrete");
    Engine::get().reset();
    box("Plate", {0, 0, 0}, {4, 0.02f, 4}, 0);
    Rigidbody* b = floating(ball("Pellet", {0, 2, 0}, 0.05f, 0.1f));
    b->setCollisionDetection(mode);
    // The pellet is 0.1 m across and the plate 0.02 m thick, while each sub-step covers 1.5 m:
    // from 2 to 0.5 to -1, with no overlap at either end.
    b->setVelocity({0, -150, 0});
    steps(10);
    if (mode == CollisionDetection::Continuous)
      EXPECT_GT(b->object().position().y, 0);
    else
      EXPECT_LT(b->object().position().y, 0);  // 1.5 m per sub-step: it passes through
  }
}

// The culprit is a piece of text that the error message must contain: a field path, a misspelled
// word or a reason.
struct BadField {
  const char* type;
  const char* json;
  const char* culprit;
};

TEST_F(PhysicsTest, TemplateFieldsLoadAndBadOnesNameTheirField) {
  Object* root = make("Root", {});
  Object* other = make("Other", {}, root);
  other->add<Rigidbody>();
  // Creates a component by its type name and fills it from JSON. References such as connectedBody
  // are looked up from root. finish() comes after load(), once the component has read its fields,
  // so that names nobody asked for can be reported.
  auto load = [&](const char* type, const char* text) {
    auto j = nlohmann::json::parse(text);
    auto c = Registry::find(type)->create();
    FieldReader r(j, "Bikes/Test.json", "/components/0", root);
    c->load(r);
    r.finish();
    return c;
  };
  auto body = load("Rigidbody",
                   R"({"type": "Rigidbody", "mass": 14, "centerOfMass": [0.75, 0.7, 0],
                       "inertiaTensor": [1, 1, 2.4], "constraints": ["FreezePositionZ", "FreezeRotationX",
                       "FreezeRotationY"], "maxAngularVelocity": 48, "comment": "frame"})");
  auto* rb = static_cast<Rigidbody*>(body.get());
  EXPECT_EQ(rb->mass(), 14);
  EXPECT_EQ(rb->inertiaTensor(), (Vec3{1, 1, 2.4f}));
  EXPECT_EQ(rb->constraints(), RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotationX |
                                   RigidbodyConstraints::FreezeRotationY);
  // The name "Other" resolves to the Rigidbody on that child, not merely to the object.
  auto joint =
      load("ConfigurableJoint",
           R"({"connectedBody": "Other", "axis": [0, 1, 0], "yMotion": "Limited", "linearLower": [0, -0.1, 0],
                        "linearUpper": [0, 0.15, 0], "linearSpring": [0, 1500, 0], "xMotion": "Locked"})");
  EXPECT_EQ(static_cast<ConfigurableJoint*>(joint.get())->connectedBody.get(), other->get<Rigidbody>());

  // The less obvious ones: three points span no volume for a hull, triangle index 3 is past the
  // three vertices 0 to 2, and "." resolves to an object without a Rigidbody. Misspelled fields
  // and misspelled values must both be rejected rather than ignored.
  const BadField bad[] = {
      {"Rigidbody", R"({"mass": 0})", "/mass"},
      {"Rigidbody", R"({"constraints": ["FreezePositonZ"]})", "FreezePositonZ"},
      {"Rigidbody", R"({"colisionDetection": "Continuous"})", "colisionDetection"},
      {"SphereCollider", R"({"radius": -1})", "/radius"},
      {"BoxCollider", R"({"size": [1, 0, 1]})", "/size"},
      {"CapsuleCollider", R"({"direction": "W"})", "/direction"},
      {"ConvexCollider", R"({"points": [[0, 0, 0], [1, 0, 0], [0, 1, 0]]})", "/points"},
      {"MeshCollider", R"({"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 3]})",
       "/triangles"},
      {"HingeJoint", R"({"connectedBody": "."})", "has no Rigidbody"},
      {"ConfigurableJoint", R"({"angularZMotion": "Limitted"})", "/angularZMotion"},
  };
  for (const BadField& f : bad) {
    SCOPED_TRACE(f.json);
    try {
      load(f.type, f.json);
      ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
      // The message has to lead to the mistake, so it must name the culprit and also the template
      // file.
      EXPECT_NE(std::string(e.what()).find(f.culprit), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("Bikes/Test.json"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace rf::test
