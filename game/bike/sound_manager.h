// The sound manager: the game's effects and its two music clips. One per
// scene; others reach it through Instance.
#pragma once

#include <memory>

#include "engine/core/object.h"

namespace rf {
class AudioSource;
class AudioClip;
}  // namespace rf

namespace rf::game {

class SoundManager : public Component {
 public:
  static inline Ref<SoundManager> Instance;

  AudioSource* bikeEngine = nullptr;
  AudioSource* boneCrack = nullptr;
  AudioSource* checkPoint = nullptr;
  AudioSource* BombSound = nullptr;
  AudioSource* Click_btn = nullptr;
  AudioSource* GameWin = nullptr;
  AudioSource* GameFail = nullptr;
  AudioSource* Amazing = nullptr;
  AudioSource* CoinSound = nullptr;
  std::shared_ptr<AudioClip> MenuSound1;
  std::shared_ptr<AudioClip> MenuSound2;
  // Ours, beside the sources above: a landing thud, a crash and the medal
  // jingles (bronze, silver, gold), at the stored sound volume as the
  // engine sound.
  AudioSource* landing = nullptr;
  AudioSource* crash = nullptr;
  AudioSource* medalJingle = nullptr;
  std::shared_ptr<AudioClip> medalClips[3];

  void BikeEngineSoundPitch(float pitch);
  void BoneCrackSound();
  void CheckPointSound();
  void BombExplodeSound();
  void ClickButtonSound();
  void AmazingSound();
  void GameWinSound();
  void CoinsCollectionSound();
  void GameFailSound();
  AudioSource* returnEnginSound() { return bikeEngine; }

  // A thud for wheels that meet the ground at `impact` m/s downwards:
  // louder and deeper the harder; nothing below a gentle roll-off.
  void LandingSound(float impact);
  // The crash of a bike thrown at `speed` m/s: louder the faster.
  void CrashSound(float speed);
  // The jingle of medal 1 (bronze), 2 (silver) or 3 (gold).
  void MedalJingleSound(int medal);

  // Gain and pitch of the landing thud for an impact (m/s); gain 0: none.
  static float landingGain(float impact);
  static float landingPitch(float impact);

  void awake() override;
  // Listens to the bike of the scene: its landings after a jump and its crash.
  void fixedUpdate() override;

 private:
  bool engineStarted_ = false;  // the engine loop starts with the first pitch
  Ref<Object> heard_;           // the bike listened to
  int airSteps_ = 0;            // physics steps since both wheels left the ground
  float fall_ = 0;              // the fastest downward speed in the air (m/s)
  bool crashHeard_ = false;
};

// Builds a sound manager with its sources on `holder` (children, one per
// source, with the synthesised clips), so every scene gets the same one.
SoundManager* addSoundManager(Object* holder);

}  // namespace rf::game
