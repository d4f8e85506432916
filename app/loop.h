// The main loop: frames in a window at real speed, or fixed 1/60 s frames.
#pragma once

#include "app/platform.h"

namespace rf::app {

constexpr double kFixedFrame = 1.0 / 60.0;

// One frame of exactly 1/60 s: events, the engine's frame (which renders when
// a context is attached), the swap. Headless runs never sleep; a window
// (a script played in it) waits so that it plays at real speed.
void fixedFrame(Platform& platform);

// Runs frames of the real elapsed time until the window closes, the game
// quits, or `frames` frames have run (< 0: no limit). Without a window every
// frame is a fixed one.
void run(Platform& platform, long long frames);

}  // namespace rf::app
