// The bike template ridden by its controller on tracks built in code: the
// riding figures the rig was tuned for, flips, braking, the jump, speed
// zones, the drawn wheels, crashes and a determinism hash.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "game/bike/wheels.h"

namespace rf::game::test {
namespace {

constexpr float kTopSpeed = 48 * 0.35f;  // spin limit times wheel radius, m/s

// Pitch of the frame in degrees, nose up positive (the rest rotation is 180
// degrees about y, so the z angle runs the other way).
float pitchOf(Rigidbody* b) {
  float z = b->object().eulerAngles().z;
  return z > 180 ? 360 - z : -z;
}

class Riding : public BikeWorld {
 protected:
  // A kicker of six pieces at x = 50 on flat ground (3 m with a 30 degree
  // lip unless told).
  void kickerTrack(float height, float lip) {
    flat(-20, 600);
    pieces(kickerProfile(50, height, lip, 6));
  }
  struct Jump {
    float air = 0;
    bool crashed = false;
    float pitchAfter = 0;
  };
  // Full throttle from the start over the kicker; `lean` is held for `hold`
  // seconds from the moment both wheels leave the lip.
  Jump jump(void (Moto_Controller::*lean)(bool) = nullptr, float hold = 0, float height = 3, float lip = 30) {
    kickerTrack(height, lip);
    spawn();
    seconds(1);
    bike()->AcceleraterCheck(true);
    Jump j;
    int airFrames = 0, t = 0;
    bool tookOff = false, landed = false;
    for (int i = 0; i < 60 * 12 && !landed; ++i) {
      frames(1);
      bool air = bike()->inAir;
      if (!tookOff && air && body()->position().x > 60) tookOff = true;
      if (!tookOff) continue;
      ++t;
      if (lean) (bike()->*lean)(t <= hold * 60);
      if (air) ++airFrames;
      landed = !air && t > 20;
    }
    if (lean) (bike()->*lean)(false);
    seconds(2);
    j.air = airFrames / 60.0f;
    j.crashed = crash()->Iscrashed;
    j.pitchAfter = pitchOf(body());
    return j;
  }
};

TEST_F(Riding, FullThrottleReachesTopSpeedInAboutThreeSecondsWithoutWheelie) {
  flat(-20, 600);
  spawn();
  seconds(1);
  bike()->AcceleraterCheck(true);
  float t90 = -1, maxPitch = 0, lowPitch = 9, highPitch = 0;
  for (int i = 1; i <= 6 * 60; ++i) {
    frames(1);
    if (t90 < 0 && body()->velocity().x >= 0.9f * kTopSpeed) t90 = i / 60.0f;
    maxPitch = std::max(maxPitch, std::abs(pitchOf(body())));
    lowPitch = std::min(lowPitch, bike()->pitch);
    highPitch = std::max(highPitch, bike()->pitch);
  }
  EXPECT_GT(t90, 2.5f);
  EXPECT_LT(t90, 3.5f);
  // The wheels' rolling drag holds it a quarter of a metre a second under the
  // spin limit's speed.
  EXPECT_NEAR(body()->velocity().x, kTopSpeed - 0.25f, 0.1f);
  EXPECT_LT(maxPitch, 3);
  // The engine pitch follows the rear wheel's spin up to its ceiling...
  EXPECT_GE(lowPitch, 1.0f);
  EXPECT_FLOAT_EQ(highPitch, 1.8f);
  // ...and sinks by 2 per second to its floor when the throttle is released.
  bike()->AcceleraterCheck(false);
  frames(20);
  EXPECT_NEAR(bike()->pitch, 1.8f - 20 * 2 / 60.0f, 1e-4f);
  frames(30);
  EXPECT_FLOAT_EQ(bike()->pitch, 0.5f);
}

TEST_F(Riding, ClimbsA25DegreeRampFromRestAndFromARunUp) {
  for (float start : {-0.5f, -10.0f, -40.0f}) {  // the front wheel's distance from the ramp's foot
    SCOPED_TRACE(start);
    SetUp();
    const float h = 4, run = h / std::tan(25 * kDeg2Rad);
    flat(-60, 600);
    prism({{0, 0}, {run, h}, {run + 100, h}, {run + 100, 0}}, "Ramp");
    spawn({start - 1.8f, -2, 0});
    seconds(1);
    bike()->AcceleraterCheck(true);
    for (int i = 0; i < 8 * 60 && body()->position().x < run + 10; ++i) frames(1);
    seconds(1.5f);
    EXPECT_GT(body()->position().x, run + 10) << "on the plateau";
    EXPECT_NEAR(body()->position().y, h + 1.06f, 0.1f);
    EXPECT_FALSE(crash()->Iscrashed);
  }
}

TEST_F(Riding, KickerAtTopSpeedGivesOverASecondOfAirAndLandsAlone) {
  Jump j = jump();
  EXPECT_GE(j.air, 1.2f);
  EXPECT_NEAR(j.air, 1.8f, 0.15f);
  EXPECT_FALSE(j.crashed);
  EXPECT_LT(std::abs(j.pitchAfter), 5);
  EXPECT_EQ(bike()->backfC + bike()->frontfC, 0);
}

TEST_F(Riding, HeldLeanCompletesAFlipOfItsKindAndLandsOnBothWheels) {
  struct Case {
    const char* what;
    void (Moto_Controller::*lean)(bool);
    float hold;  // seconds from take-off
    int back, front;
    float height, lip;  // the kicker's
  };
  // The first level's two kickers: 4 m with a 34 degree lip for back flips,
  // 6 m with a 36 degree lip (more air) for front flips.
  const Case cases[] = {
      {"BackFlip held 1.15 s", &Moto_Controller::BackFlip, 1.15f, 1, 0, 4, 34},
      {"FrontFlip held 2.0 s", &Moto_Controller::FrontFlip, 2.0f, 0, 1, 6, 36},
      {"FrontFlip held through the whole air time", &Moto_Controller::FrontFlip, 4, 0, 1, 6, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Jump j = jump(c.lean, c.hold, c.height, c.lip);
    EXPECT_EQ(bike()->backfC, c.back);
    EXPECT_EQ(bike()->frontfC, c.front);
    EXPECT_FALSE(j.crashed);
    EXPECT_LT(std::abs(j.pitchAfter), 10) << "back on both wheels";
  }
}

TEST_F(Riding, LockedWheelsStopFromTopSpeedWithoutTippingOver) {
  flat(-20, 600);
  spawn();
  seconds(1);
  bike()->AcceleraterCheck(true);
  seconds(5);
  bike()->AcceleraterCheck(false);
  bike()->BrakeCheck(true);
  float x0 = body()->position().x, nose = 0;
  seconds(3);
  for (int i = 0; i < 60; ++i, frames(1)) nose = std::max(nose, -pitchOf(body()));
  EXPECT_TRUE(bike()->rearWheel->freezeRotation());
  EXPECT_NEAR(body()->velocity().x, 0, 0.05f);
  EXPECT_LT(body()->position().x - x0, 20);
  EXPECT_LT(nose, 10);
  EXPECT_FALSE(crash()->Iscrashed);
}

TEST_F(Riding, HeldJumpHopsAgainAfterEveryLanding) {
  flat(-20, 600);
  spawn();
  seconds(1);
  float y0 = body()->position().y, top = y0;
  bike()->JumpCheck(true);
  int hops = 0;
  bool wasAir = false;
  for (int i = 0; i < 4 * 60; ++i) {
    frames(1);
    hops += bike()->inAir && !wasAir;
    wasAir = bike()->inAir;
    top = std::max(top, body()->position().y);
  }
  EXPECT_GE(hops, 2);
  EXPECT_GT(top - y0, 0.02f);
  EXPECT_LT(top - y0, 0.5f) << "the push stops once both wheels are off";
  EXPECT_FALSE(crash()->Iscrashed);
}

TEST_F(Riding, SpeedZoneBoostsWhileInsideAndLeavesTheThrottleToWhatIsHeld) {
  enum Held { Button, Key, Nothing };
  struct Case {
    const char* what;
    Held held;
  };
  const Case cases[] = {
      {"the throttle button held through the zone stays held", Button},
      {"the throttle key held through the zone stays held", Key},
      {"rolling in with nothing held, the zone's push ends on leaving", Nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    flat(-20, 600);
    Object* zone = Engine::get().create("SpeedZone");
    zone->tag = "SpeedTriger";
    zone->setPosition({30, 1.25f, 0});
    auto* box = zone->add<BoxCollider>();
    box->isTrigger = true;
    box->size = {10, 2.5f, 4};
    zone->add<SpeedTrigger>();
    spawn();
    seconds(1);
    if (c.held == Key)
      input::injectKey(Key::Right, true);  // held, never pressed again
    else
      bike()->AcceleraterCheck(true);
    std::vector<float> speeds;
    bool dipThenBoost = false;
    float maxPitch = 0;
    for (int i = 0; i < 6 * 60; ++i) {
      step();
      if (c.held == Nothing && body()->position().x > 15) bike()->AcceleraterCheck(false);
      speeds.push_back(bike()->speed);
      size_t n = speeds.size();
      if (n >= 3 && speeds[n - 3] == 4800 && speeds[n - 2] == 48 && speeds[n - 1] == 4800)
        dipThenBoost = true;
      if (bike()->speed == 4800) maxPitch = std::max(maxPitch, bike()->pitch);
    }
    EXPECT_NE(std::find(speeds.begin(), speeds.end(), 4800.0f), speeds.end());
    EXPECT_TRUE(dipThenBoost) << "a part leaving resets, the next step's stay boosts again";
    EXPECT_EQ(bike()->speed, 48);
    EXPECT_EQ(bike()->accelerate, c.held != Nothing);
    EXPECT_GT(body()->position().x, 40);
    EXPECT_LT(maxPitch, 1.05f) << "the pitch formula gives almost 1 at speed 4800";
    EXPECT_EQ(bike()->rearWheel->maxAngularVelocity(), 48) << "the spin limit keeps its start-up value";
    if (c.held == Key) input::injectKey(Key::Right, false);
    frames(1);
  }
}

TEST_F(Riding, DrawnWheelsFollowTheirWheelAndSpinWithTheRearWheelsSpeed) {
  flat(-20, 600);
  spawn();
  bike()->AcceleraterCheck(true);
  seconds(2);
  Object* drawnFront = bikeRoot->findChild("Wheels/FrontWheelMesh");
  Object* drawnRear = bikeRoot->findChild("Wheels/RearWheelMesh");
  frames(1);
  EXPECT_LT(distance(drawnFront->position(), bike()->frontWheel->position()), 1e-5f);
  EXPECT_LT(distance(drawnRear->position(), bike()->rearWheel->position()), 1e-5f);
  Quat before = drawnFront->rotation();
  frames(1);
  float v = bike()->rearWheel->velocity().length();
  Quat turn = drawnFront->rotation() * before.inverse();
  float expected = wrap360(-3 * v);
  EXPECT_NEAR(turn.eulerAngles().z, expected, 0.05f);
  Time::setTimeScale(0);
  Vec3 p = drawnFront->position();
  before = drawnFront->rotation();
  frames(3);
  EXPECT_EQ(drawnFront->position(), p);
  EXPECT_EQ(drawnFront->rotation(), before);
  Time::setTimeScale(1);
}

TEST_F(Riding, OnlyTheRiderAndTheTopOfTheFrameCrash) {
  struct Case {
    const char* what;
    float pitch;  // degrees, nose up
    float drop;   // metres above rest
    bool crashes;
  };
  const Case cases[] = {
      {"dropped 4 m on its wheels", 0, 4, false},
      {"dropped 2 m on its rear wheel", 35, 2, false},
      {"dropped upside down", 180, 1, true},
      {"dropped on its side of the rider's back", 100, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    flat(-20, 600);
    spawn({0, -2 + c.drop, 0});
    // Turn the whole bike about the frame's centre.
    Vec3 centre = body()->position();
    Quat turn = Quat::angleAxis(c.pitch, {0, 0, 1});
    for (Rigidbody* rb :
         {bike()->body, bike()->rearWheel, bike()->frontWheel, bike()->rearFork, bike()->frontFork})
      rb->object().setPositionAndRotation(centre + turn * (rb->position() - centre), turn * rb->rotation());
    seconds(3);
    EXPECT_EQ(crash()->Iscrashed, c.crashes);
  }
}

// A crashed bike, its parts and the thrown rider come to rest on the 6 m
// wide floor: no body is below y = -5 a minute after the crash. (A throttle
// held through the crash used to drive the riderless bike on, free of the
// riding plane, until it left the floor.)
TEST_F(Riding, CrashedBikeAndRiderStayOnTheFloor) {
  struct Case {
    const char* what;
    float throttle;  // seconds at full throttle before the crash
    float pitch;     // degrees, nose up, the bike is turned to before it drops
  };
  const Case cases[] = {
      {"crashed at top speed, the throttle held", 4, 0},
      {"crashed after a second's throttle", 1, 0},
      {"dropped upside down at rest", 0, 180},
      {"dropped on the rider's back at rest", 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    flat(-20, 600);
    spawn({0, c.pitch != 0 ? -1.f : -2.f, 0});
    if (c.pitch != 0) {
      Vec3 centre = body()->position();
      Quat turn = Quat::angleAxis(c.pitch, {0, 0, 1});
      for (Rigidbody* rb :
           {bike()->body, bike()->rearWheel, bike()->frontWheel, bike()->rearFork, bike()->frontFork})
        rb->object().setPositionAndRotation(centre + turn * (rb->position() - centre), turn * rb->rotation());
    }
    bike()->AcceleraterCheck(c.throttle > 0);
    seconds(c.throttle);
    if (!crash()->Iscrashed) crash()->CrashBike();
    std::vector<Rigidbody*> parts;
    bikeRoot->getAllInChildren(parts, true);
    if (Object* rag = crash()->ragdollCharacter.get()) rag->getAllInChildren(parts, true);
    ASSERT_GE(parts.size(), 11u);
    for (int s = 0; s < 60; ++s) seconds(1);
    for (Rigidbody* rb : parts)
      EXPECT_GT(rb->position().y, -5)
          << rb->object().name << " at x " << rb->position().x << ", z " << rb->position().z;
  }
}

TEST_F(Riding, ReleasedRiderFliesOnWithTheBike) {
  flat(-20, 600);
  spawn();
  bike()->AcceleraterCheck(true);
  seconds(3);
  Vec3 v = body()->velocity();
  crash()->CrashBike();
  Object* rag = crash()->ragdollCharacter.get();
  ASSERT_TRUE(rag);
  EXPECT_TRUE(rag->activeInHierarchy());
  EXPECT_EQ(rag->parent(), nullptr);
  EXPECT_EQ(crash()->cameraTarget.get(), rag->child(0));
  // The rider thrown off: the torso and, on their joints, the head, the arms
  // and the legs, every part flying on with the bike's speed.
  std::vector<Rigidbody*> parts;
  rag->getAllInChildren(parts, true);
  std::vector<std::string> names;
  for (Rigidbody* rb : parts) {
    names.push_back(rb->object().name);
    EXPECT_LT(distance(rb->velocity(), v), 0.5f) << rb->object().name;
    if (rb != rag->get<Rigidbody>()) {
      EXPECT_TRUE(rb->object().get<HingeJoint>()) << rb->object().name;
    }
  }
  EXPECT_EQ(names,
            (std::vector<std::string>{"Ragdoll", "RagHead", "RagArmL", "RagArmR", "RagLegL", "RagLegR"}));
  seconds(0.5f);
  EXPECT_GT(rag->position().x, 10) << "it carried on forward";
  for (Rigidbody* rb : parts)
    EXPECT_LT(distance(rb->position(), rag->position()), 1.0f) << rb->object().name << " held by its joint";
}

// A hash of every physics body of the bike and the controller's state.
uint64_t bikeHash(Object* root, const Moto_Controller* mc) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  std::vector<Rigidbody*> bodies;
  root->getAllInChildren(bodies, true);
  for (Rigidbody* rb : bodies) {
    Vec3 p = rb->position(), v = rb->velocity(), w = rb->angularVelocity();
    Quat q = rb->rotation();
    mix(&p, sizeof p), mix(&v, sizeof v), mix(&w, sizeof w), mix(&q, sizeof q);
  }
  bool flags[] = {mc->inAir, mc->onGround, mc->flip};
  mix(flags, sizeof flags);
  mix(&mc->backfC, sizeof mc->backfC), mix(&mc->frontfC, sizeof mc->frontfC),
      mix(&mc->pitch, sizeof mc->pitch);
  return h;
}

TEST_F(Riding, RecordedRunGivesTheSameStateHashTwice) {
  auto run = [this] {
    SetUp();
    kickerTrack(3, 30);
    spawn();
    // A recorded run: throttle, a jump on the flat, the kicker with a back
    // flip lean, a brake at the end.
    struct Input {
      int frame;
      void (Moto_Controller::*control)(bool);
      bool on;
    };
    const Input recording[] = {
        {30, &Moto_Controller::AcceleraterCheck, true}, {100, &Moto_Controller::JumpCheck, true},
        {130, &Moto_Controller::JumpCheck, false},      {262, &Moto_Controller::BackFlip, true},
        {300, &Moto_Controller::BackFlip, false},       {420, &Moto_Controller::AcceleraterCheck, false},
        {430, &Moto_Controller::BrakeCheck, true}};
    size_t next = 0;
    for (int f = 0; f < 600; ++f) {
      while (next < std::size(recording) && recording[next].frame == f) {
        (bike()->*recording[next].control)(recording[next].on);
        ++next;
      }
      frames(1);
    }
    EXPECT_GT(body()->position().x, 60) << "the run went over the kicker";
    return bikeHash(bikeRoot, bike());
  };
  uint64_t first = run();
  uint64_t second = run();
  EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace rf::game::test
