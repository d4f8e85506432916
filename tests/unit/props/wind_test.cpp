// Wind zones and balls, the ball kicker and the spawner.
#include "engine/core/time.h"
#include "tests/unit/props/fixture.h"

namespace rf::game::test {
namespace {

// A ball away from everything, without gravity, so only the wind moves it.
Ball* floatingBall(Vec3 at = {0, 50, 0}) {
  Object* o = Engine::get().create("Ball");
  o->setPosition(at);
  auto* rb = o->add<Rigidbody>();
  rb->setUseGravity(false);
  rb->setDrag(0);
  o->add<SphereCollider>()->radius = 0.25f;
  return o->add<Ball>();
}

// Makes a wind zone without a collider, 150 units below the default floating ball, so the tests
// decide by direct handler calls when a ball enters or leaves it.
Object* zone(const char* name, Vec3 direction, float strength) {
  Object* o = Engine::get().create(name);
  o->tag = "windArea";
  o->setPosition({0, -100, 0});
  auto* w = o->add<WindArea>();
  w->direction = direction;
  w->strength = strength;
  return o;
}

TEST_F(PropsTest, BallTakesTheNewestWindZoneAndLeavingEitherStopsIt) {
  Ball* ball = floatingBall();
  // Zero means no expiry, so the ball outlives the seconds simulated below.
  ball->lifeTime = 0;
  Object* up = zone("Up", {0, 1, 0}, 2);
  Object* side = zone("Side", {1, 0, 0}, 3);
  frames(1);
  ball->onTriggerEnter(hit(make("Coin", "Coin")));
  EXPECT_FALSE(ball->inWindZone) << "only wind areas count";

  ball->onTriggerEnter(hit(up));
  // With no gravity and no drag the speed is force times time over mass: 2 * 1 / 1 = 2.
  seconds(1);
  Vec3 v = ball->rb->velocity();
  EXPECT_NEAR(v.y, 2, 0.05f) << "2 N on 1 kg for a second";
  EXPECT_FLOAT_EQ(v.x, 0);

  ball->onTriggerEnter(hit(side));  // still inside "Up" too
  seconds(1);
  EXPECT_NEAR(ball->rb->velocity().x, 3, 0.05f) << "the newest zone's wind";
  EXPECT_NEAR(ball->rb->velocity().y, v.y, 1e-4f) << "and only that one";

  // Leaving any wind area ends the wind, even when it is not the zone that was blowing: the ball
  // does not count overlaps.
  ball->onTriggerExit(hit(up));  // leaves the older zone, still inside "Side"
  EXPECT_FALSE(ball->inWindZone);
  // Takes a new baseline of about 3 along x, which has to stay unchanged through the next second.
  v = ball->rb->velocity();
  seconds(1);
  EXPECT_NEAR(ball->rb->velocity().x, v.x, 1e-4f) << "no wind at all";
}

TEST_F(PropsTest, BallEndsByLifeTimeFallOrDestroyer) {
  struct Case {
    const char* what;
    float lifeTime;
    Vec3 at;
    const char* touches;  // a collision with an object of this name
    bool gone;
  };
  const Case cases[] = {
      {"life time runs out", 0.5f, {0, 50, 0}, nullptr, true},
      {"no life time: stays", 0, {0, 50, 0}, nullptr, false},
      {"at y = -20", 0, {0, -20, 0}, nullptr, true},
      {"touches the destroyer", 0, {0, 50, 0}, "destroyer", true},
      {"touches a wall", 0, {0, 50, 0}, "Wall", false},
  };
  for (const Case& c : cases) {
    Ball* ball = floatingBall(c.at);
    ball->lifeTime = c.lifeTime;
    // The ball may be destroyed during the case, so its fate is read through a reference that can
    // be tested, not through the raw pointer.
    Ref<Object> ref = &ball->object();
    frames(1);
    if (c.touches) ball->onCollisionEnter(hit(make(c.touches)));
    // Slightly longer than the 0.5 life time of the first row, so that ball has expired by the
    // check.
    seconds(0.55f);
    EXPECT_EQ(!exists(ref), c.gone) << c.what;
    // Removes a survivor so that it is not still there in the next case.
    if (exists(ref)) Engine::get().destroy(ref.get());
  }
}

TEST_F(PropsTest, SpaceKicksEveryLiveBallSideways) {
  Object* pit = instantiate("Props/BallPit");
  pit->setPosition({0, 0, 20});
  frames(2);
  auto* control = pit->get<BallControl>();
  ASSERT_EQ(control->balls.size(), 5u);
  // Ball 0 goes before the kick, so the kick has to cope with a destroyed ball, and the loop below
  // starts at 1.
  Engine::get().destroy(&control->balls[0]->object());
  frames(1);
  input::injectKey(Key::Space, true);
  frames(1);
  input::injectKey(Key::Space, false);
  for (size_t i = 1; i < control->balls.size(); ++i) {
    Vec3 v = control->balls[i]->velocity();
    // Only the horizontal speed counts, as y also changes by gravity and contacts. The limits of
    // 10 and 29 get one percent of slack.
    const float across = std::sqrt(v.x * v.x + v.z * v.z);
    EXPECT_GE(across, 10 * 0.99f) << i;
    EXPECT_LE(across, 29 * 1.01f) << i;
  }
}

TEST_F(PropsTest, SpawnerMakesOneShownCopyPerHeldFrame) {
  Object* sp = instantiate("Props/BallSpawner");
  sp->setPosition({3, 40, 20});
  frames(1);
  // Counts active clones by their exact name. The prototype lacks the "(Clone)" ending, and
  // objects waiting for destruction are left out.
  auto copies = [] {
    int n = 0;
    Engine::get().forEachObject([&](Object* o) {
      n += o->name == "SpawnedBall(Clone)" && o->activeInHierarchy() && !o->destroyPending();
    });
    return n;
  };
  frames(3);
  EXPECT_EQ(copies(), 0);
  input::injectMouseButton(0, true, {100, 100});
  frames(5);
  EXPECT_EQ(copies(), 5);
  input::injectMouseButton(0, false, {100, 100});
  frames(3);
  EXPECT_EQ(copies(), 5) << "none once released";
  EXPECT_FALSE(sp->findChild("SpawnedBall")->activeSelf()) << "the prototype stays hidden";
  // Frozen (the coins panel): a held touch spawns nothing until time runs.
  Time::setTimeScale(0);
  input::injectMouseButton(0, true, {100, 100});
  frames(4);
  EXPECT_EQ(copies(), 5);
  Time::setTimeScale(1);
  // The button is still down from the frozen stretch, so two running frames add two copies, 5 + 2
  // = 7, without a new press.
  frames(2);
  EXPECT_EQ(copies(), 7);
  input::injectMouseButton(0, false, {100, 100});
}

}  // namespace
}  // namespace rf::game::test
