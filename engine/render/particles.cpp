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
  // The slot is remembered so that the destructor can leave the list without searching it.
  index_ = list().size();
  list().push_back(this);
}

ParticleSystem::~ParticleSystem() {
  auto& v = list();
  // The last entry moves into the freed slot and learns its new index_, so removal takes constant
  // time but changes the order of all(): removing A from A, B, C leaves C, B. When this system is
  // itself the last, it is assigned to its own slot and then popped.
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
  // Dropping 8 bits leaves 24, which a float holds exactly, so the largest result is 16777215 /
  // 16777216 and 1 is never returned.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::play() {
  if (playing_) return;
  playing_ = true;
  elapsed_ = 0;
  // A fraction of a particle owed from an earlier run is dropped. rng_ runs on, so a second run
  // does not repeat the first.
  owed_ = 0;
  if (burst > 0) emit(burst);
}

void ParticleSystem::stop() {
  playing_ = false;
}

void ParticleSystem::clear() {
  particles_.clear();
}

void ParticleSystem::emit(int n) {
  if (maxParticles <= 0) return;
  // With room for the full limit reserved, the push_back below does not reallocate while particles
  // come and go.
  if (particles_.capacity() < static_cast<size_t>(maxParticles))
    particles_.reserve(static_cast<size_t>(maxParticles));
  Vec3 origin = object().position();
  Quat rot = object().rotation();
  // The cosine is the lowest z a direction may have: spread 0 gives 1, so all go straight up, 90
  // gives the upper half, 180 the whole sphere.
  float cosSpread = std::cos(clampf(spread, 0, 180) * kDeg2Rad);
  for (int i = 0; i < n; ++i) {
    if (static_cast<int>(particles_.size()) >= maxParticles)
      particles_.erase(particles_.begin());  // oldest first
    // A direction within the cone around local up, uniform over its cap.
    float z = 1 - random01() * (1 - cosSpread);
    float a = random01() * 2 * kPi;
    float s = std::sqrt(std::max(0.0f, 1 - z * z));
    Vec3 dir = rot * Vec3{s * std::cos(a), z, s * std::sin(a)};
    // A start point inside the sphere of `radius`.
    Vec3 off{random01() * 2 - 1, random01() * 2 - 1, random01() * 2 - 1};
    Particle p;
    p.position = origin + off * radius;
    p.velocity = dir * (speed * (0.75f + 0.5f * random01()));
    // A lifetime of 1.2 gives lives from 0.96 to 1.44 seconds. The floor of 0.01 keeps sizeOf()
    // and colorOf() from dividing by zero.
    p.life = std::max(0.01f, lifetime * (0.8f + 0.4f * random01()));
    particles_.push_back(p);
  }
}

void ParticleSystem::simulate(float dt) {
  if (dt <= 0) return;
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity.y -= gravity * dt;
    // Without the clamp, a long step with strong drag (drag 5, dt 0.3 gives -0.5) would turn the
    // particle round instead of stopping it.
    p.velocity *= std::max(0.0f, 1 - drag * dt);
    p.position += p.velocity * dt;
  }
  // Dead particles go before new ones are emitted, so they take no room under maxParticles.
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.life; }),
      particles_.end());
  if (!playing_) return;
  elapsed_ += dt;
  if (rate > 0) {
    // Whole particles are emitted and the fraction carried over, so the rate holds at any frame
    // rate: at 30 per second and dt 0.016, owed_ goes 0.48, 0.96, 1.44, then one is emitted and
    // 0.44 stays.
    owed_ += rate * dt;
    int n = static_cast<int>(owed_);
    owed_ -= static_cast<float>(n);
    if (n > 0) emit(n);
  }
  // Checked after emission, so the step that reaches duration still emits its share.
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
  rng_ = static_cast<uint32_t>(r.integer("seed", 1));
  // Xorshift never leaves a state of 0, and every random number would then be 0.
  if (rng_ == 0) rng_ = 1;
  if (lifetime <= 0) r.fail("lifetime", "must be above 0 seconds");
  if (rate < 0) r.fail("rate", "must be 0 or more particles per second");
  if (burst < 0) r.fail("burst", "must be 0 or more");
  if (maxParticles < 0 || maxParticles > 100000) r.fail("maxParticles", "must be between 0 and 100000");
}

}  // namespace rf
