// The bike's effects: dust where the wheels land, sparks and debris when
// the rider is thrown, a burst round the bike with the flip text, a sparkle
// where a coin is taken, and the camera's kick on a hard landing.
//
// It sits on the bike's "Effects" object and plays the particle systems of
// that object's children "Dust", "Sparks", "Debris", "Burst" and
// "CoinBurst": each is one pool that serves every burst of its kind
// wherever it happens, so nothing is made or freed during a ride and
// idle systems cost nothing. The controller, the crash detector and the coin
// call it at their events. Each burst writes a debug line
// "effects: <kind>, N particles" (the scenarios read them).
//
//   {"type": "BikeEffects", "landingDust": 2, "hardLanding": 6.5, "wheelDust": 3}
#pragma once

#include "engine/core/object.h"

namespace rf {
class ParticleSystem;
}

namespace rf::game {

class BikeEffects : public Component {
 public:
  // The effects of the bike that started most recently.
  static inline Ref<BikeEffects> Instant;

  // A landing's change of speed (m/s) from which dust rises, and from which
  // the camera kicks.
  float landingDust = 2.0f;
  float hardLanding = 6.5f;
  // The rear tread's slide over the ground (m/s) from which it throws dust.
  float wheelDust = 3.0f;

  // The wheels came down at `rear` and `front` (either may be absent:
  // pass nullptr) with `impact` m/s of speed taken off, the bike moving on
  // at `velocity`: the dust is thrown along with it for a moment.
  void landing(const Vec3* rear, const Vec3* front, float impact, Vec3 velocity = {});
  // The rider is thrown at `at`, the bike moving at `velocity`.
  void crash(Vec3 at, Vec3 velocity);
  // A flip was counted with the bike's frame at `at`.
  void flip(Vec3 at);
  // A coin was taken at `at`.
  void coin(Vec3 at);
  // The rear tyre touches the ground at `contact` and its tread slides over
  // it at `slip` m/s along x (+: forwards; a spinning wheel slides
  // backwards, a locked one forwards): above wheelDust m/s of it, dust is
  // thrown up the way the tread goes, more the faster it slides. Called
  // every frame with the frame's time.
  void rearWheel(Vec3 contact, float slip, float dt);

  // Dust particles for a landing of `impact` m/s (0 below landingDust).
  int dustFor(float impact) const;
  // The camera's kick (metres of dip) for a landing of `impact` m/s (0 below
  // hardLanding).
  float kickFor(float impact) const;

  void awake() override;
  void start() override;
  void load(FieldReader& r) override;

 private:
  ParticleSystem* system(const char* name);
  void burst(ParticleSystem* ps, const char* kind, Vec3 at, int n, Vec3 carry = {});
  ParticleSystem* dust_ = nullptr;
  ParticleSystem* sparks_ = nullptr;
  ParticleSystem* debris_ = nullptr;
  ParticleSystem* flipBurst_ = nullptr;
  ParticleSystem* coinBurst_ = nullptr;
  float owedDust_ = 0;  // wheel dust particles owed to the next frame
};

}  // namespace rf::game
