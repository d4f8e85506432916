// Requests from the screens (the front end, the level controller) to the ad
// manager, by method name: the one way the game reaches it, through
// AdsManager::Instance(). Every request is written to the log as
// "<Method> requested" (with its argument). Before the ads' start-up sequence
// has run (a run started past the splash, a test without ads) the line says
// so and nothing else happens, so no ad manager is made without its units.
#pragma once

#include <string_view>

#include "engine/core/registry.h"

namespace rf::game {

// Calls `method` of the ad manager with `arg`; false when the ads are not
// started or the call was refused (both logged).
bool requestAd(std::string_view method, const CallArg& arg = {});

}  // namespace rf::game
