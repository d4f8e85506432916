// The game's sounds, made in code with the engine's synthesis helpers:
// "EngineLoop", "Click", "Coin", "CheckPoint", "Crash", "BoneCrack", "Bomb",
// "Win", "Fail", "Amazing", "Landing", "MedalBronze", "MedalSilver",
// "MedalGold" (mono effects; EngineLoop loops without a seam, a
// single-cylinder firing 30 times a second at pitch 1, turning at 60) and
// "Music1" (bright, 120 beats a minute, 32 s), "Music2" (calm, minor, 90
// beats a minute, 32 s): stereo, loopable without a seam.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.h"

namespace rf::game {

struct SoundDef {
  std::string name;
  int channels;
  int frames;
  AudioClip::Storage storage;
  std::function<std::vector<float>()> make;  // the samples, channels * frames
  bool effect;                               // short: a headless run waits for it
  bool onDemand = false;                     // made when first played: the music
};
// The effects a run needs from its first frame, then the music (each track
// made only once it is played: a run hears one of the two, and the other
// costs no memory until it is chosen), then the medal jingles (heard only
// after a win; effect false, so nothing waits).
const std::vector<SoundDef>& sounds();

// The effects made now, on this thread (tests, benchmarks).
std::vector<std::shared_ptr<AudioClip>> makeEffects();
int musicFrames(int track);  // track 1 or 2, else std::invalid_argument
std::vector<float> makeMusic(int track);

// Registers every sound with the engine's assets (made on the audio worker);
// once.
void registerSounds();

}  // namespace rf::game
