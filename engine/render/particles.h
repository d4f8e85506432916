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
  // Emits n particles now, playing or not.
  void emit(int n);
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
  std::vector<Particle> particles_;
  bool playing_ = false;
  float elapsed_ = 0, owed_ = 0;
  uint32_t rng_ = 1;
  size_t index_ = 0;
};

}  // namespace rf
