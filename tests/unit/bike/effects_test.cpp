// The bike's effects: which landings raise dust and kick the camera, how
// much dust a sliding rear tyre throws, and the kick's dip and return.
#include "game/bike/effects.h"
#include "engine/render/particles.h"
#include "tests/unit/bike/fixture.h"

namespace rf::game::test {
namespace {

using Effects = BikeWorld;

TEST_F(Effects, LandingsRaiseDustFromTwoMetresASecondAndKickFromSixAndAHalf) {
  spawn();
  BikeEffects* fx = BikeEffects::Instant.get();
  ASSERT_TRUE(fx);
  struct Case {
    float impact;
    bool dust, kick;
  };
  for (const Case& c : {Case{0.2f, false, false}, Case{1.9f, false, false}, Case{2.0f, true, false},
                        Case{5.0f, true, false}, Case{6.5f, true, true}, Case{9.0f, true, true}}) {
    EXPECT_EQ(fx->dustFor(c.impact) > 0, c.dust) << c.impact;
    EXPECT_EQ(fx->kickFor(c.impact) > 0, c.kick) << c.impact;
  }
  EXPECT_GT(fx->dustFor(9), fx->dustFor(3)) << "a harder landing raises more dust";
  EXPECT_GT(fx->kickFor(9), fx->kickFor(6.5f));
  EXPECT_LE(fx->kickFor(100), 0.2f) << "the kick is bounded";

  // Dust rises under the wheels that came down, none for the other.
  auto* dust = bikeRoot->findChild("Effects/Dust")->get<ParticleSystem>();
  const long long before = dust->emittedCount();
  const Vec3 rear{3, 0, 0};
  fx->landing(&rear, nullptr, 5);
  EXPECT_EQ(dust->emittedCount() - before, fx->dustFor(5));
  for (const auto& p : dust->particles()) EXPECT_NEAR(p.position.x, 3, 0.2f);
}

TEST_F(Effects, ASlidingRearTyreThrowsDustTheWayTheTreadGoes) {
  spawn();
  BikeEffects* fx = BikeEffects::Instant.get();
  auto* dust = bikeRoot->findChild("Effects/Dust")->get<ParticleSystem>();
  struct Case {
    float slip;
    int perSecond;  // 0 below the 3 m/s threshold, then 12 + 6 per m/s over it
  };
  for (const Case& c : {Case{2.5f, 0}, Case{-2.5f, 0}, Case{-5, 24}, Case{5, 24}, Case{-8, 42}}) {
    dust->clear();
    const long long before = dust->emittedCount();
    for (int i = 0; i < 60; ++i) fx->rearWheel({0, 0, 0}, c.slip, 1.0f / 60);
    EXPECT_NEAR(static_cast<double>(dust->emittedCount() - before), c.perSecond, 1) << c.slip;
    float along = 0;  // the dust's mean speed along x, as the tread goes
    for (const auto& p : dust->particles()) along += p.velocity.x;
    if (c.perSecond > 0) {
      EXPECT_GT(along * c.slip, 0) << "dust follows the tread, slip " << c.slip;
    }
  }
}

TEST_F(Effects, TheCameraKickDipsAndComesBackWithinHalfASecond) {
  auto* cam = Engine::get().create("Main_Camera")->add<MyCameraFollow>();
  EXPECT_EQ(cam->kickOffset(1.0f / 60).y, 0) << "no kick, no offset";
  cam->kick(0.1f);
  float deepest = 0;
  float t = 0;
  for (; t < 0.5f; t += 1.0f / 60) deepest = std::min(deepest, cam->kickOffset(1.0f / 60).y);
  EXPECT_NEAR(deepest, -0.1f, 0.01f);
  EXPECT_EQ(cam->kickOffset(1.0f / 60).y, 0) << "over after half a second";

  // A weaker kick does not cut a stronger one short; a stronger one starts over.
  cam->kick(0.1f);
  for (int i = 0; i < 3; ++i) cam->kickOffset(1.0f / 60);
  cam->kick(0.05f);
  EXPECT_LT(cam->kickOffset(1.0f / 60).y, -0.07f);
  cam->kick(0.2f);
  cam->kickOffset(0.05f);
  EXPECT_NEAR(cam->kickOffset(0).y, -0.2f, 1e-4);
}

}  // namespace
}  // namespace rf::game::test
