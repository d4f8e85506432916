// The real bike ridden at full throttle through the Props level: every prop
// on the riding plane answers to it, and the ride ends at the finish.
#include "engine/render/animator.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "tests/unit/props/fixture.h"

namespace rf::game::test {
namespace {

// Samples a twelve-second ride, 720 frames at 60 a second, and judges it mostly afterwards. The
// loop notes the bike's x, or the time, when the tube's alpha, the rear wheel or the wall first
// reaches a given state, and -1 stands for not seen yet. Only the score is checked during the
// ride, while the bike is between x = 30 and 31.
TEST_F(PropsTest, FullThrottleThroughThePropsLevelSetsEachPropOff) {
  Engine::get().destroy(&crash->object());  // the bike brings its own
  Object* level = instantiate("Levels/Props");
  Object* bike = instantiate("Bikes/Ready_Trials_Bike0");
  frames(1);
  auto* moto = bike->get<Moto_Controller>();
  ASSERT_TRUE(moto);
  moto->accelerate = true;
  auto* tube = level->findDescendant("Tube")->get<MeshRenderer>();
  auto* wall = level->findDescendant("Wall")->get<MeshRenderer>();
  std::vector<Animator*> dominoes;
  level->findChild("Chain")->getAllInChildren<Animator>(dominoes, true);
  ASSERT_EQ(dominoes.size(), 6u);

  float seeThroughFrom = -1, seeThroughTo = -1, leftPipeAt = -1, opaqueAgainAt = -1, wallGoneAt = -1;
  for (int f = 0; f < 60 * 12; ++f) {
    frames(1);
    const float t = static_cast<float>(f) / 60, x = moto->body->position().x;
    const float a = tube->material()->color().a;
    if (a < 1 && seeThroughFrom < 0) seeThroughFrom = x;
    if (a < 1) seeThroughTo = x;
    // Times the exit by the rear wheel, since the body is out of the pipe sooner. This record and
    // the next are times, because the later check measures a delay, while the other records are
    // positions.
    if (leftPipeAt < 0 && bike->findDescendant("RearWheel")->position().x > 48.5f) leftPipeAt = t;
    if (leftPipeAt >= 0 && opaqueAgainAt < 0 && a == 1) opaqueAgainAt = t;
    if (wallGoneAt < 0 && !wall->enabled()) wallGoneAt = x;
    if (x > 30 && x < 31) {
      EXPECT_EQ(settings().getInt(keys::Score), 7) << "every coin over the mirror floor";
    }
  }
  // An event that was not seen leaves its record at -1, which fails this lower bound and the ones
  // below.
  EXPECT_GT(seeThroughFrom, 33) << "the tube turns see-through as the bike rides in";
  EXPECT_LT(seeThroughFrom, 38);
  EXPECT_GT(seeThroughTo, 48) << "and stays so all the way through";
  EXPECT_NEAR(opaqueAgainAt - leftPipeAt, 1.0f, 0.2f) << "opaque a second after the wheels left";
  EXPECT_GT(wallGoneAt, 54) << "the switch removes the barrier";
  EXPECT_LT(wallGoneAt, 57);
  for (Animator* d : dominoes) EXPECT_TRUE(d->enabled()) << "the whole chain falls";
  EXPECT_FALSE(Crashbike::Instant->Iscrashed) << "over the barrier's place, through the pipe, over the mine";
  EXPECT_TRUE(GameController::islevelfinish) << "to the finish";
  EXPECT_FALSE(level->findChild("MeteorTarget")->get<MeshRenderer>()->enabled())
      << "the meteor set its mine off";
}

}  // namespace
}  // namespace rf::game::test
