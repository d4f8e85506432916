// Requests from the front end to the ad manager, by name. The front end does
// not depend on the ad code: it finds the component whose type name is
// "AdsManager" and calls its method through the registry. Every request is
// written to the log as "<Method> requested" (with its argument), and when no
// ad manager exists the line says so and nothing else happens.
#pragma once

#include <string_view>

#include "engine/core/registry.h"

namespace rf::game {

// Calls `method` of the first AdsManager with `arg`; false when there is none
// or the call was refused (both logged).
bool requestAd(std::string_view method, const CallArg& arg = {});

}  // namespace rf::game
