// Contacts: exclusions by pair and by layer, trigger and collision events,
// exits of removed colliders, dropped callbacks, ray casts.
#include <functional>

#include "engine/core/layers.h"
#include "tests/unit/physics/fixture.h"

namespace rf::test {
namespace {

// Brings colliders together, lets time pass and checks which contacts are reported, by positions,
// by the events a ContactLog collected or by ray hits. Tests on PhysicsTest advance physics steps
// directly, while those on PhysicsLoop run whole frames and share one scene of a ball gliding
// through a trigger. Exclusions, removals and disabled receivers are applied at chosen moments,
// because what counts is whether a contact already exists at that time.
struct Exclusion {
  const char* name;
  std::function<void(Object* crate, Object* floor)> apply;
  bool fallsThrough;
};

TEST_F(PhysicsTest, ExclusionsByPairAndByLayer) {
  auto pair = [](Object* a, Object* b, bool on) {
    Physics::ignoreCollision(a->get<Collider>(), b->get<Collider>(), on);
  };
  // Ignoring a pair is a switch, not a count: set twice and cleared once, the crate collides
  // again. Layer pairs have no order, and naming one both ways leaves it excluded. In the last
  // case only the crate is in the excluded layer, so the floor still stops it.
  const Exclusion cases[] = {
      {"none", [](Object*, Object*) {}, false},
      {"collider pair", [&](Object* a, Object* b) { pair(a, b, true); }, true},
      {"pair twice, then undone once",
       [&](Object* a, Object* b) {
         pair(a, b, true);
         pair(a, b, true);
         pair(a, b, false);
       },
       false},
      {"layer pair",
       [](Object* a, Object* b) {
         a->layer = layers::byName("Motorcycle");
         b->layer = layers::byName("Ragdoll");
         Physics::ignoreLayerCollision("Motorcycle", "Ragdoll");
         Physics::ignoreLayerCollision("Ragdoll", "Motorcycle");
       },
       true},
      {"a layer with itself",
       [](Object* a, Object* b) {
         a->layer = b->layer = layers::byName("Motorcycle");
         Physics::ignoreLayerCollision("Motorcycle", "Motorcycle");
       },
       true},
      {"other layers still collide",
       [](Object* a, Object*) {
         a->layer = layers::byName("Motorcycle");
         Physics::ignoreLayerCollision("Motorcycle", "Motorcycle");
       },
       false},
  };
  for (const Exclusion& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::get().reset();
    // Layer exclusions are set on Physics and not on an object of the scene, so they are reset
    // separately; otherwise one case could decide the next.
    Physics::resetSettings();
    Object* floor = ground();
    Object* crate = box("Crate", {0, 2, 0}, {1, 1, 1});
    c.apply(crate, floor);
    // By now the crate either rests at half its height, 0.5, or has fallen well below the floor.
    steps(100);
    if (c.fallsThrough)
      EXPECT_LT(crate->position().y, -2);
    else
      EXPECT_NEAR(crate->position().y, 0.5f, 0.02f);
  }
}

TEST_F(PhysicsTest, ExcludingATouchingPairDropsItsContacts) {
  ground();
  Object* crate = box("Crate", {0, 0.6f, 0}, {1, 1, 1});
  auto* log = crate->add<ContactLog>();
  steps(50);
  ASSERT_NEAR(crate->position().y, 0.5f, 0.02f);
  // The crate is already at rest on the ground. The exclusion must end the existing contact, with
  // one exit event, and let the resting body fall.
  Physics::ignoreCollision(crate->get<Collider>(), Engine::get().find("Ground")->get<Collider>());
  steps(60);
  EXPECT_LT(crate->position().y, -1);
  EXPECT_EQ(log->enters, 1);
  EXPECT_EQ(log->exits, 1);
}

class PhysicsLoop : public LoopTest {
 protected:
  // A static trigger at the origin and a ball gliding through it along +x.
  struct Pass {
    Object* zone;
    Object* ball;
    ContactLog* zoneLog;
    ContactLog* ballLog;
  };
  // The ball starts at x = -3 with 2 m/s and radius 0.25, the zone reaches 0.5 each way. They
  // overlap from x = -0.75, after 1.125 s, to x = 0.75, after 1.875 s; the frame counts in the
  // tests follow from these times.
  static Pass pass() {
    Pass p;
    p.zone = box("Zone", {0, 0, 0}, {1, 1, 1}, 0);
    p.zone->get<Collider>()->isTrigger = true;
    p.zoneLog = p.zone->add<ContactLog>();
    p.ball = ball("Ball", {-3, 0, 0}, 0.25f);
    floating(p.ball)->setVelocity({2, 0, 0});
    p.ballLog = p.ball->add<ContactLog>();
    return p;
  }
};

TEST_F(PhysicsLoop, TriggerEntersAndExitsOnceAndStaysEveryStepBetween) {
  Pass p = pass();
  // Three seconds at 2 m/s take the ball from -3 to 3, clear of the zone.
  frames(180);  // 150 steps: the ball crosses the zone
  ASSERT_GT(p.ball->position().x, 1);
  for (ContactLog* log : {p.zoneLog, p.ballLog}) {
    ASSERT_EQ(log->enters, 1);
    ASSERT_EQ(log->exits, 1);
    // Inside while |x| < 0.75: 1.5 m at 2 m/s, 37.5 steps.
    EXPECT_GE(log->stays, 36);
    EXPECT_LE(log->stays, 39);
    EXPECT_EQ(log->events.front(), std::string("trigger enter ") + (log == p.zoneLog ? "Ball" : "Zone"));
    EXPECT_EQ(log->events.back(), std::string("trigger exit ") + (log == p.zoneLog ? "Ball" : "Zone"));
    // Everything between the first and the last event must be a stay. Writing i + 1 < size avoids
    // size - 1, which would wrap around for an empty list.
    for (size_t i = 1; i + 1 < log->events.size(); ++i)
      EXPECT_EQ(log->events[i].substr(0, 12), "trigger stay");
  }
}

struct Removal {
  const char* name;
  std::function<void(Object*)> remove;
};

TEST_F(PhysicsLoop, RemovedCollidersProduceTheirExits) {
  const Removal cases[] = {
      {"hidden", [](Object* o) { o->setActive(false); }},
      {"collider disabled", [](Object* o) { o->get<Collider>()->setEnabled(false); }},
      {"destroyed", [](Object* o) { Engine::get().destroy(o); }},
  };
  for (const Removal& c : cases) {
    SCOPED_TRACE(c.name);
    Engine::get().reset();
    Pass p = pass();
    // After 1.5 s the ball is at x = 0, the middle of the zone, so an exit seen later comes from
    // the removal and not from leaving.
    frames(90);  // well inside
    ASSERT_EQ(p.zoneLog->enters, 1);
    ASSERT_EQ(p.zoneLog->exits, 0);
    c.remove(p.ball);
    frames(60);
    EXPECT_EQ(p.zoneLog->exits, 1);
    // The exit still names the ball, even when the object has been destroyed.
    EXPECT_EQ(p.zoneLog->events.back(), "trigger exit Ball");
  }
}

// Hides its own object when something enters.
class HideOnEnter : public Component {
 public:
  void onTriggerEnter(const Contact&) override { object().setActive(false); }
};

TEST_F(PhysicsLoop, CallbackOfAReceiverHiddenByAnEarlierOneIsDropped) {
  Pass p = pass();
  // Silences the log that pass() added, so that HideOnEnter comes before the log under test.
  p.ball->get<ContactLog>()->setEnabled(false);
  p.ball->add<HideOnEnter>();
  // Added after HideOnEnter on the same object, so its enter callback is due when the object is
  // already hidden, and must not be delivered.
  auto* late = p.ball->add<ContactLog>();
  frames(120);
  EXPECT_TRUE(late->events.empty());
  // The zone saw the ball come in and, hidden, leave.
  EXPECT_EQ(p.zoneLog->events, (std::vector<std::string>{"trigger enter Ball", "trigger exit Ball"}));
}

// Keeps a copy of the first contact only; later enters are counted but do not overwrite it.
class Probe : public Component {
 public:
  Contact first;
  int n = 0;
  void onCollisionEnter(const Contact& c) override {
    if (n++ == 0) first = c;
  }
};

TEST_F(PhysicsTest, CollisionEventsCarryTheContact) {
  Object* floor = ground();
  Object* b = ball("Ball", {2, 1, 0}, 0.5f);
  auto* probe = b->add<Probe>();
  // The ball has 0.5 m to fall before it touches.
  steps(40);
  ASSERT_EQ(probe->n, 1);
  EXPECT_EQ(probe->first.other, floor);
  EXPECT_EQ(probe->first.otherCollider, floor->get<Collider>());
  // The contact is told from the receiver's side: collider is its own, otherCollider belongs to
  // the object it met.
  EXPECT_EQ(probe->first.collider, b->get<Collider>());
  EXPECT_NEAR(probe->first.normal.y, 1, 1e-3f);  // from the ground towards the ball
  EXPECT_NEAR(probe->first.point.y, 0, 0.02f);
  EXPECT_LT(probe->first.relativeVelocity.y, -1);  // it was falling
}

// All three boxes share one place, so they overlap from the start and only the pairing rules
// decide what is reported. The wall gets nothing, neither from the static trigger nor from the
// kinematic mover; the mover and the zone report each other.
TEST_F(PhysicsTest, StaticAndKinematicPairsTouchOnlyThroughTriggers) {
  Object* wall = box("Wall", {0, 0, 0}, {1, 1, 1}, 0);
  Object* zone = box("Zone", {0, 0, 0}, {1, 1, 1}, 0);
  zone->get<Collider>()->isTrigger = true;
  Object* mover = box("Mover", {0, 0, 0}, {1, 1, 1});
  mover->get<Rigidbody>()->setKinematic(true);
  auto* wallLog = wall->add<ContactLog>();
  auto* zoneLog = zone->add<ContactLog>();
  auto* moverLog = mover->add<ContactLog>();
  steps(3);
  EXPECT_TRUE(wallLog->events.empty());
  EXPECT_EQ(zoneLog->events.front(), "trigger enter Mover");
  EXPECT_EQ(moverLog->events.front(), "trigger enter Zone");
}

TEST_F(PhysicsTest, RaycastFindsMovedStaticCollidersByLayer) {
  Object* target = box("Target", {5, 0, 0}, {1, 1, 1}, 0);
  Object* zone = box("Zone", {2, 0, 0}, {1, 1, 1}, 0);
  zone->get<Collider>()->isTrigger = true;
  RaycastHit hit;
  // The direction has length 2, yet the distance is 4.5 and not 2.25, so it is measured in world
  // units whatever the vector's length. The trigger in between is skipped by default.
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {2, 0, 0}, hit));
  EXPECT_EQ(hit.object, target);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
  EXPECT_NEAR(hit.normal.x, -1, 1e-3f);
  // The last argument includes triggers, so the nearer zone is hit now; ~0u accepts every layer.
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {1, 0, 0}, hit, 100, ~0u, true));
  EXPECT_EQ(hit.object, zone);

  // The target's near face moves to 8 - 0.5 = 7.5. The step lets physics take over the new place
  // of a collider without a body, and a ray limited to 5 then falls short.
  target->setPosition({8, 0, 0});
  steps(1);
  ASSERT_TRUE(Physics::raycast({0, 0, 0}, {1, 0, 0}, hit));
  EXPECT_NEAR(hit.point.x, 7.5f, 1e-3f);
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {1, 0, 0}, hit, 5));
  target->layer = layers::byName("Ragdoll");
  steps(1);
  // The mask has every bit set except the target's layer, so the ray passes it.
  EXPECT_FALSE(Physics::raycast({0, 0, 0}, {1, 0, 0}, hit, 100, ~(1u << target->layer)));
}

}  // namespace
}  // namespace rf::test
