// ParticleSystem: soft round billboard particles (tyre smoke, a mine blast).
//
// Particles are emitted at the object's world position (spread over a sphere
// of `radius`) and then move on their own in world space: a smoke trail stays
// behind a moving bike. Each flies off at `speed` within `spread` degrees of
// the object's up axis, falls with `gravity` (units/s^2, negative rises), is
// slowed by `drag` (per second), grows from startSize to endSize and fades
// from startColor to endColor over its lifetime (seconds). Time is scaled
// frame time: paused at time scale 0.
//
// play(): starts emitting (a `burst` of particles at once, then `rate` per
// second); a system that is already playing goes on unchanged, so calling it
// every frame is fine. stop(): ends emission; live particles finish their
// lives. isPlaying(): emitting; a non-looping system stops by itself after
// `duration` seconds. isAlive(): emitting or any particle still alive.
// At most maxParticles live at once (the oldest make room).
//
// The particles are a pool: its storage is reserved once for maxParticles
// at the first emission and reused from then on (a dead particle's slot goes
// to the next one), so emitting and simulating never allocate after that,
// and a system with nothing alive and not playing costs one test a frame.
// emitAt() lets one system serve bursts anywhere (dust at a wheel, a coin's
// sparkle): the particles start there, with an optional velocity added.
//
//   {"type": "ParticleSystem", "playOnAwake": false, "looping": true,
//    "duration": 1, "rate": 30, "burst": 0, "lifetime": 1.2, "speed": 1.5,
//    "spread": 25, "radius": 0.1, "gravity": -0.5, "drag": 1,
//    "startSize": 0.3, "endSize": 1.2, "startColor": [0.9, 0.9, 0.9, 0.6],
//    "endColor": [0.8, 0.8, 0.8, 0], "maxParticles": 256, "seed": 1}
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/object.h"

namespace rf {

class ParticleSystem : public Component {
 public:
  struct Particle {
    Vec3 position, velocity;
    float age = 0, life = 1;
  };

  ParticleSystem();
  ~ParticleSystem() override;

  bool playOnAwake = false;
  bool looping = true;
  float duration = 1.0f;
  float rate = 30.0f;
  int burst = 0;
  float lifetime = 1.2f;
  float speed = 1.5f;
  float spread = 25.0f;
  float radius = 0.1f;
  float gravity = -0.5f;
  float drag = 1.0f;
  float startSize = 0.3f, endSize = 1.2f;
  Color startColor{0.9f, 0.9f, 0.9f, 0.6f};
  Color endColor{0.8f, 0.8f, 0.8f, 0.0f};
  int maxParticles = 256;

  void play();
  void stop();
  void clear();
  // Emits n particles now, playing or not, from the object's position.
  void emit(int n);
  // Emits n particles now from `at`, each with `carry` added to its velocity.
  void emitAt(Vec3 at, int n, Vec3 carry = {});
  // Particles emitted since the system was made (bursts and rate together).
  long long emittedCount() const { return emitted_; }
  // How many times the pool's storage was allocated (once, at the first
  // emission, unless maxParticles grows).
  int poolAllocations() const { return poolAllocations_; }
  bool isPlaying() const { return playing_; }
  bool isAlive() const { return playing_ || !particles_.empty(); }
  int particleCount() const { return static_cast<int>(particles_.size()); }
  const std::vector<Particle>& particles() const { return particles_; }
  // Size and colour of a particle at its age.
  float sizeOf(const Particle& p) const;
  Color colorOf(const Particle& p) const;

  static const std::vector<ParticleSystem*>& all();

  void awake() override;
  void update() override;
  void load(FieldReader& r) override;

  // Advances the simulation by dt seconds (update() does this each frame).
  void simulate(float dt);

 private:
  float random01();
  // A slot for one more particle: a free one, else the oldest's.
  Particle& slot();
  std::vector<Particle> particles_;
  long long emitted_ = 0;
  int poolAllocations_ = 0;
  bool playing_ = false;
  float elapsed_ = 0, owed_ = 0;
  uint32_t rng_ = 1;
  size_t index_ = 0;
};

}  // namespace rf
