// The particle pool: storage made once and reused, nothing done while idle,
// the oldest particle giving way when full, bursts placed anywhere.
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/particles.h"
#include "tests/unit/render/gl_fixture.h"

namespace rf::test {
namespace {

using ParticlePool = RenderTest;

TEST_F(ParticlePool, StorageIsMadeOnceAndReusedBurstAfterBurst) {
  auto* ps = Engine::get().create("Dust")->add<ParticleSystem>();
  // The sizes are chosen so the pool fills exactly: the first 25 particles are 0.1 s old, well
  // inside their 0.3 s life, when 15 more arrive, and 25 + 15 = 40. A smaller limit would make old
  // particles give way and blur what is tested.
  ps->maxParticles = 40;
  ps->lifetime = 0.3f;
  EXPECT_EQ(ps->poolAllocations(), 0) << "nothing is reserved before the first emission";
  const ParticleSystem::Particle* storage = nullptr;
  for (int round = 0; round < 20; ++round) {
    ps->emitAt({static_cast<float>(round), 0, 0}, 25);
    // The address can only be taken after the first emission, as there is no storage before it.
    // From then on a changed address means the pool was allocated again.
    if (!storage) storage = ps->particles().data();
    EXPECT_EQ(ps->particles().data(), storage) << "round " << round;
    ps->simulate(0.1f);
    ps->emitAt({0, 1, 0}, 15);
    for (int i = 0; i < 10; ++i) ps->simulate(0.1f);  // all dead
    EXPECT_EQ(ps->particleCount(), 0);
  }
  EXPECT_EQ(ps->poolAllocations(), 1);
  EXPECT_EQ(ps->emittedCount(), 20 * 40);
}

TEST_F(ParticlePool, AnIdleSystemChangesNothing) {
  auto* ps = Engine::get().create("Sparks")->add<ParticleSystem>();
  ps->rate = 50;  // would emit if it were playing
  for (int i = 0; i < 100; ++i) ps->simulate(1.0f / 60);
  EXPECT_FALSE(ps->isAlive());
  EXPECT_EQ(ps->emittedCount(), 0);
  EXPECT_EQ(ps->poolAllocations(), 0);
  // Capacity rather than size, since reserved but empty storage would still show a size of 0.
  EXPECT_EQ(ps->particles().capacity(), 0u) << "an idle system holds no storage";
}

TEST_F(ParticlePool, WhenFullTheOldestParticleMakesRoom) {
  auto* ps = Engine::get().create("Burst")->add<ParticleSystem>();
  ps->maxParticles = 3;
  ps->lifetime = 10;
  // With no speed, spread or gravity a particle stays exactly where it was emitted, so its x tells
  // which emission it came from and can be compared with ==. The 10 s life outlasts the 2 s
  // simulated, so only a full pool can remove one.
  ps->speed = 0;
  ps->radius = 0;
  ps->gravity = 0;
  ps->emitAt({1, 0, 0}, 1);
  ps->simulate(1);
  ps->emitAt({2, 0, 0}, 2);
  ps->simulate(1);
  ps->emitAt({3, 0, 0}, 1);  // full: the one from x = 1 goes
  ASSERT_EQ(ps->particleCount(), 3);
  int atOne = 0, atThree = 0;
  for (const auto& p : ps->particles()) {
    atOne += p.position.x == 1;
    atThree += p.position.x == 3;
  }
  EXPECT_EQ(atOne, 0);
  EXPECT_EQ(atThree, 1);
  EXPECT_EQ(ps->poolAllocations(), 1);
}

TEST_F(ParticlePool, ABurstStartsWhereItIsToldAndCarriesTheGivenVelocity) {
  Object* o = Engine::get().create("CoinBurst");
  o->setPosition({100, 0, 0});  // the system's own place plays no part
  auto* ps = o->add<ParticleSystem>();
  ps->speed = 0;
  ps->radius = 0;
  ps->gravity = 0;
  // Without drag the velocity holds, so half a second moves each particle from 5 to 5 + 3 * 0.5 =
  // 6.5.
  ps->drag = 0;
  ps->emitAt({5, 2, 0}, 4, {3, 0, 0});
  for (const auto& p : ps->particles()) {
    EXPECT_FLOAT_EQ(p.position.x, 5);
    EXPECT_FLOAT_EQ(p.velocity.x, 3);
  }
  ps->simulate(0.5f);
  for (const auto& p : ps->particles()) EXPECT_NEAR(p.position.x, 6.5f, 1e-4);
}

}  // namespace
}  // namespace rf::test
