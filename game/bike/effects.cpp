// The bike's effects (see effects.h).
#include "game/bike/effects.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/render/particles.h"
#include "game/bike/cameras.h"

namespace rf::game {

// Turns riding events into particle bursts and a camera kick. awake() looks up the particle
// systems once; the event methods then pass a position, a count and a carry velocity to burst(),
// which skips a system that was not found. Wheel dust bypasses burst() and its debug line, and
// keeps a running fraction in owedDust_ between calls.
void BikeEffects::load(FieldReader& r) {
  landingDust = r.number("landingDust", landingDust);
  hardLanding = r.number("hardLanding", hardLanding);
  wheelDust = r.number("wheelDust", wheelDust);
  if (!(wheelDust >= 0)) r.fail("wheelDust", "must be 0 or more m/s");
  if (!(landingDust >= 0)) r.fail("landingDust", "must be 0 or more m/s");
  // landing() relies on this order: it returns early when there is no dust, which then cannot
  // swallow a kick. The negated comparisons also refuse NaN.
  if (!(hardLanding >= landingDust)) r.fail("hardLanding", "must be at least landingDust");
}

ParticleSystem* BikeEffects::system(const char* name) {
  Object* o = object().findChild(name);
  ParticleSystem* ps = o ? o->get<ParticleSystem>() : nullptr;
  if (!ps)
    log::warning(std::string("BikeEffects: no particle system \"") + name + "\" under \"" + object().name +
                 "\"");
  return ps;
}

void BikeEffects::awake() {
  dust_ = system("Dust");
  sparks_ = system("Sparks");
  debris_ = system("Debris");
  flipBurst_ = system("Burst");
  coinBurst_ = system("CoinBurst");
}

void BikeEffects::start() {
  Instant = this;
}

void BikeEffects::burst(ParticleSystem* ps, const char* kind, Vec3 at, int n, Vec3 carry) {
  if (!ps || n <= 0) return;
  ps->emitAt(at, n, carry);
  log::debug(std::string("effects: ") + kind + ", " + std::to_string(n) + " particles");
}

int BikeEffects::dustFor(float impact) const {
  if (!(impact >= landingDust)) return 0;
  // An impact of 2 m/s gives 12 particles; the cap of 48 is reached at 11 m/s.
  return std::clamp(static_cast<int>(4 + impact * 4), 8, 48);
}

float BikeEffects::kickFor(float impact) const {
  if (!(impact >= hardLanding)) return 0;
  // With hardLanding at 6.5, an impact of 8.5 m/s gives 0.11 m; from 11.5 m/s on it stays at 0.2
  // m.
  return std::clamp(0.05f + (impact - hardLanding) * 0.03f, 0.05f, 0.2f);
}

void BikeEffects::landing(const Vec3* rear, const Vec3* front, float impact, Vec3 velocity) {
  const int n = dustFor(impact);
  if (n == 0) return;
  // Split between the wheels that came down; the dust starts on the ground
  // under each.
  const int wheels = (rear ? 1 : 0) + (front ? 1 : 0);
  if (wheels == 0) return;
  // The integer division drops a remainder: 13 particles over two wheels become 6 each.
  for (const Vec3* w : {rear, front})
    if (w) burst(dust_, "landing dust", *w, n / wheels, Vec3{velocity.x * 0.5f, 0, 0});
  if (float kick = kickFor(impact); kick > 0)
    if (MyCameraFollow* cam = Engine::get().findObjectOfType<MyCameraFollow>()) cam->kick(kick);
}

void BikeEffects::crash(Vec3 at, Vec3 velocity) {
  // Sparks fly on with the bike a little; debris keeps more of its speed.
  burst(sparks_, "crash sparks", at, 48, velocity * 0.3f);
  burst(debris_, "crash debris", at, 14, velocity * 0.5f);
  burst(dust_, "crash dust", at, 16);
}

void BikeEffects::flip(Vec3 at) {
  burst(flipBurst_, "flip burst", at, 40);
}

void BikeEffects::rearWheel(Vec3 contact, float slip, float dt) {
  const float over = std::fabs(slip) - wheelDust;
  if (!dust_ || over <= 0 || dt <= 0) {
    // Clearing the fraction keeps one slide's remainder out of the next.
    owedDust_ = 0;
    return;
  }
  // 12 particles a second at the threshold, 6 more per m/s above it.
  owedDust_ += (12 + 6 * std::min(over, 10.0f)) * dt;
  // Only whole particles are emitted and the fraction waits. With wheelDust at 3, a slip of 5 m/s
  // owes 24 a second, or 0.4 per frame at 60 frames a second: the third frame emits one and keeps
  // 0.2.
  const int n = static_cast<int>(owedDust_);
  owedDust_ -= static_cast<float>(n);
  if (n > 0) dust_->emitAt(contact, n, Vec3{slip * 0.6f, 0.6f, 0});
}

void BikeEffects::coin(Vec3 at) {
  burst(coinBurst_, "coin burst", at, 18);
}

}  // namespace rf::game
