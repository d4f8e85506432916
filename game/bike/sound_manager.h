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

  void awake() override;

 private:
  bool engineStarted_ = false;  // the engine loop starts with the first pitch
};

// Builds a sound manager with its sources on `holder` (children, one per
// source, with the synthesised clips), so every scene gets the same one.
SoundManager* addSoundManager(Object* holder);

}  // namespace rf::game
