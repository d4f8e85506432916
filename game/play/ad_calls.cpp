// Calls into the ad manager by name (see ad_calls.h).
#include "game/play/ad_calls.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace rf::game {

// Finds the ad manager by its type name, logs the call with its argument, and runs the method
// through the registry, turning a missing manager or a refused call into a logged false.
bool callAdsManager(std::string_view method, const CallArg& arg) {
  Component* ads = nullptr;
  Engine::get().forEachObject([&](Object* o) {
    // The walk visits the remaining objects too; this test keeps the first match.
    if (!ads) ads = o->getByTypeName("AdsManager");
  });
  std::string what(method);
  if (arg.index() != 0) what.append("(").append(describe(arg)).append(")");
  if (!ads) {
    log::info("AdsManager." + what + ": no ad manager in this run; nothing shown");
    return false;
  }
  log::info("AdsManager." + what);
  std::string err;
  if (!Registry::call(*ads, method, arg, err)) {
    log::error("AdsManager." + what + ": " + err);
    return false;
  }
  return true;
}

}  // namespace rf::game
