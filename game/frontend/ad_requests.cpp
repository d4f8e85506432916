// Requests from the front end to the ad manager (see ad_requests.h).
#include "game/frontend/ad_requests.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace rf::game {

// Looks the ad component up by type name on each call, so nothing is kept between requests, logs
// the request, and turns both a missing component and a refused call into false.
bool requestAd(std::string_view method, const CallArg& arg) {
  Component* ads = nullptr;
  Engine::get().forEachObject([&](Object* o) {
    // The walk visits the remaining objects too; this test keeps the first match from being
    // replaced by a later one.
    if (!ads) ads = o->getByTypeName("AdsManager");
  });
  std::string shown = arg.index() == 0                   ? ""
                      : std::holds_alternative<int>(arg) ? std::to_string(std::get<int>(arg))
                                                         : describe(arg);
  std::string line = std::string(method) + (shown.empty() ? "" : "(" + shown + ")") + " requested";
  if (!ads) {
    log::info(line + " (no ad manager in this run)");
    return false;
  }
  log::info(line);
  std::string err;
  if (!Registry::call(*ads, method, arg, err)) {
    log::error("AdsManager." + std::string(method) + ": " + err);
    return false;
  }
  return true;
}

}  // namespace rf::game
