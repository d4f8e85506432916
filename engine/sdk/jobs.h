// Internal to the SDK stand-ins: scheduling of SDK jobs on the SDK clock and
// the reset of each stand-in's state. Not for the game.
#pragma once

#include <functional>
#include <string>

#include "engine/sdk/overlay.h"

namespace rf::sdk::detail {

enum class On { Main, Worker };

// Runs `job` `delay` seconds of the SDK clock from now, on the worker thread
// or the main thread (see sdk.h). Safe from any thread.
void schedule(double delay, On on, std::function<void()> job);

// Puts a full-screen ad on screen (overlay.h); false when one is there
// already. When it ends, `onEnd` runs on `endOn` with whether it ran to its
// end (a rewarded video watched, or any other ad closed after its time).
bool openFullScreen(FullScreenKind kind, std::string adUnitId, On endOn,
                    std::function<void(bool toTheEnd)> onEnd);

// Gives the back key to the full-screen ad while one is on screen
// (overlay.h). Called once, when the SDK joins the frame loop.
void installBackKey();

// Brings the overlay of banners and full-screen ads up to date (display.cpp).
void syncDisplay();

// Each stand-in's part of sdk::reset().
void resetOutcomes();
void resetAds();
void resetFallback();
void resetServices();
void resetOverlay();

}  // namespace rf::sdk::detail
