// Calls into the ad manager by name. The level controller does not depend on
// the ad code: it finds the component whose type is "AdsManager" and calls
// its method through the registry. Every call is written to the log
// ("AdsManager.ShowRewardBasedVideo(int 2)"); without an ad manager nothing
// else happens.
#pragma once

#include <string_view>

#include "engine/core/registry.h"

namespace rf::game {

// Calls `method` of the first AdsManager with `arg`; false when there is none
// or the call was refused (both logged).
bool callAdsManager(std::string_view method, const CallArg& arg = {});

}  // namespace rf::game
