// Requests from the screens to the ad manager (see requests.h).
#include "game/ads/requests.h"

#include <string>

#include "engine/core/log.h"
#include "game/ads/ads_manager.h"

namespace rf::game {

// Builds the log line before checking anything, so a request is logged whether or not it goes
// through, and turns a failed Registry::call into a logged error and false.
bool requestAd(std::string_view method, const CallArg& arg) {
  std::string shown = arg.index() == 0                   ? ""
                      : std::holds_alternative<int>(arg) ? std::to_string(std::get<int>(arg))
                                                         : describe(arg);
  // An int argument 3 gives "(3)" after the method name; an empty text drops the parentheses.
  std::string line = std::string(method) + (shown.empty() ? "" : "(" + shown + ")") + " requested";
  if (!AdsManager::isInitialized) {
    log::info(line + " (no ad manager in this run)");
    return false;
  }
  log::info(line);
  std::string err;
  if (!Registry::call(AdsManager::Instance(), method, arg, err)) {
    log::error("AdsManager." + std::string(method) + ": " + err);
    return false;
  }
  return true;
}

}  // namespace rf::game
