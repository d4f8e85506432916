// ParticleSystem: emission and simulation (drawing is the Renderer's).
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

#include "engine/core/template.h"
#include "engine/core/time.h"

namespace rf {

namespace {
std::vector<ParticleSystem*>& list() {
  static std::vector<ParticleSystem*> v;
  return v;
}
}  // namespace

ParticleSystem::ParticleSystem() {
  index_ = list().size();
  list().push_back(this);
}

ParticleSystem::~ParticleSystem() {
  auto& v = list();
  // The last system fills the gap and takes over this index, so removal needs no search but
  // changes the order of the list.
  if (index_ < v.size() && v[index_] == this) {
    v[index_] = v.back();
    v[index_]->index_ = index_;
    v.pop_back();
  }
}

const std::vector<ParticleSystem*>& ParticleSystem::all() {
  return list();
}

float ParticleSystem::random01() {
  // xorshift32: cheap, and the same sequence for the same seed.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1; the
  // largest is 16777215 / 16777216.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::play() {
  // Calling play() on a running system does nothing, so the burst is not repeated. After a stop,
  // the clock and the owed fraction start again from 0.
  if (playing_) return;
  playing_ = true;
  elapsed_ = 0;
  owed_ = 0;
  if (burst > 0) emit(burst);
}

void ParticleSystem::stop() {
  // Only emission ends; particles already out live on in simulate() until their time is up.
  playing_ = false;
}

void ParticleSystem::clear() {
  // The vector keeps its capacity, so the next emission needs no new allocation, and a playing
  // system goes on emitting.
  particles_.clear();
}

void ParticleSystem::emit(int n) {
  emitAt(object().position(), n);
}

// Returns a place for one new particle, which may still hold an old one's values, so the caller
// must set them. maxParticles must be above 0, which emitAt checks: with an empty pool and a cap
// of 0 there would be nothing to return.
ParticleSystem::Particle& ParticleSystem::slot() {
  const size_t cap = static_cast<size_t>(maxParticles);
  // Reserving the full cap at once means emplace_back below never reallocates.
  if (particles_.capacity() < cap) {
    particles_.reserve(cap);
    ++poolAllocations_;
  }
  if (particles_.size() < cap) return particles_.emplace_back();
  // Full: the oldest (furthest through its life) makes room.
  size_t oldest = 0;
  // Compares the share of life used, not seconds: age 1 of 2 (0.5) goes before age 3 of 10 (0.3).
  // The division is sound because emitAt keeps life at 0.01 or more.
  for (size_t i = 1; i < particles_.size(); ++i)
    if (particles_[i].age / particles_[i].life > particles_[oldest].age / particles_[oldest].life) oldest = i;
  return particles_[oldest];
}

void ParticleSystem::emitAt(Vec3 origin, int n, Vec3 carry) {
  if (maxParticles <= 0 || n <= 0) return;
  Quat rot = object().rotation();
  float cosSpread = std::cos(clampf(spread, 0, 180) * kDeg2Rad);
  for (int i = 0; i < n; ++i) {
    // A direction within the cone around local up, uniform over its cap.
    float z = 1 - random01() * (1 - cosSpread);
    float a = random01() * 2 * kPi;
    float s = std::sqrt(std::max(0.0f, 1 - z * z));
    Vec3 dir = rot * Vec3{s * std::cos(a), z, s * std::sin(a)};
    // A start point inside the sphere of `radius`.
    Vec3 off{random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1};
    Particle& p = slot();
    p.age = 0;
    p.position = origin + off * radius;
    p.velocity = carry + dir * (speed * (0.75f + 0.5f * random01()));
    // Life varies by 20 percent either way: a lifetime of 2 gives 1.6 to 2.4 seconds.
    p.life = std::max(0.01f, lifetime * (0.8f + 0.4f * random01()));
    ++emitted_;
  }
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0 || (!playing_ && particles_.empty())) return;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    // The floor at 0 lets a long step stop a particle but never reverse it: drag 5 with dt 0.3
    // would otherwise give a factor of -0.5.
    p.velocity *= std::max(0.0f, 1 - drag * dt);
    p.position += p.velocity * dt;
  }
  // The dead leave in place: the last particle takes a dead one's slot.
  for (size_t i = 0; i < particles_.size();) {
    if (particles_[i].age >= particles_[i].life) {
      // `i` stays put, because the particle moved in has not been checked yet.
      particles_[i] = particles_.back();
      particles_.pop_back();
    } else {
      ++i;
    }
  }
  if (!playing_) return;
  elapsed_ += dt;
  if (rate > 0) {
    // The fraction carries over, so the rate holds at any frame rate: rate 10 with dt 0.125 owes
    // 1.25, emits 1 and keeps 0.25. New particles come after the movement above, so they start
    // this frame at age 0.
    owed_ += rate * dt;
    int n = static_cast<int>(owed_);
    owed_ -= static_cast<float>(n);
    if (n > 0) emit(n);
  }
  // Tested after emitting, so the step that reaches the duration still emits in full.
  if (!looping && elapsed_ >= duration) playing_ = false;
}

float ParticleSystem::sizeOf(const Particle& p) const {
  return lerpf(startSize, endSize, clampf(p.age / p.life, 0, 1));
}

Color ParticleSystem::colorOf(const Particle& p) const {
  float t = clampf(p.age / p.life, 0, 1);
  return {lerpf(startColor.r, endColor.r, t), lerpf(startColor.g, endColor.g, t),
          lerpf(startColor.b, endColor.b, t), lerpf(startColor.a, endColor.a, t)};
}

void ParticleSystem::awake() {
  if (playOnAwake) play();
}

void ParticleSystem::update() {
  simulate(Time::deltaTime());
}

void ParticleSystem::load(FieldReader& r) {
  setEnabled(r.boolean("enabled", enabled()));
  playOnAwake = r.boolean("playOnAwake", playOnAwake);
  looping = r.boolean("looping", looping);
  duration = r.number("duration", duration);
  rate = r.number("rate", rate);
  burst = r.integer("burst", burst);
  lifetime = r.number("lifetime", lifetime);
  speed = r.number("speed", speed);
  spread = r.number("spread", spread);
  radius = r.number("radius", radius);
  gravity = r.number("gravity", gravity);
  drag = r.number("drag", drag);
  startSize = r.number("startSize", startSize);
  endSize = r.number("endSize", endSize);
  startColor = r.color("startColor", startColor);
  endColor = r.color("endColor", endColor);
  maxParticles = r.integer("maxParticles", maxParticles);
  // Without a "seed" field this resets to 1 instead of keeping the current state, so unseeded
  // systems share one sequence.
  rng_ = static_cast<uint32_t>(r.integer("seed", 1));
  // xorshift never leaves 0, so each random01() would return 0.
  if (rng_ == 0) rng_ = 1;
  if (lifetime <= 0) r.fail("lifetime", "must be above 0 seconds");
  if (rate < 0) r.fail("rate", "must be 0 or more particles per second");
  if (burst < 0) r.fail("burst", "must be 0 or more");
  if (maxParticles < 0 || maxParticles > 100000) r.fail("maxParticles", "must be between 0 and 100000");
}

}  // namespace rf
