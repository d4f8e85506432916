// The game's clips, made in code: sound effects at once, the two music
// tracks on request (install() makes them on a worker thread).
#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio.h"

namespace rf::audio {

// "EngineLoop", "Click", "Coin", "CheckPoint", "Crash", "BoneCrack", "Bomb",
// "Win", "Fail", "Amazing": mono, ready to play. EngineLoop loops without a
// seam; its hum sits at 60 Hz at pitch 1.
std::vector<std::shared_ptr<AudioClip>> makeEffects();

// Music track 1 (bright, 120 beats a minute, 32 s) or 2 (calm, minor, 90
// beats a minute, 32 s): stereo, loopable without a seam.
int musicFrames(int track);
std::vector<float> makeMusic(int track);

}  // namespace rf::audio
