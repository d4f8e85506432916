// content/config.json, the front end's outside addresses: arbitrary bytes as
// the file. Every input is either a whole configuration of http(s)
// addresses or a ConfigError naming the file.
#include <string>

#include "engine/device/device.h"
#include "game/common/config.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (rf::fuzz::quietLog(), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    rf::game::FrontendConfig c = rf::game::parseFrontendConfig(text, "config.json");
    RF_FUZZ_CHECK(c.crossPromo.size() == 6, "six cross-promotion addresses");
    RF_FUZZ_CHECK(c.levelSelectionPromo.size() == 4, "four level-selection addresses");
    for (const std::string* a : {&c.privacyPolicy, &c.storePage, &c.developerPage, &c.crossPromoButton1})
      RF_FUZZ_CHECK(rf::device::isSafeAddress(*a), *a);
    for (const auto& a : c.crossPromo) RF_FUZZ_CHECK(rf::device::isSafeAddress(a), a);
    for (const auto& a : c.levelSelectionPromo) RF_FUZZ_CHECK(rf::device::isSafeAddress(a), a);
    for (int b = 1; b <= 7; ++b) RF_FUZZ_CHECK(!c.menuCrossPromo(b).empty(), "menu button address");
    RF_FUZZ_CHECK(c.menuCrossPromo(0).empty() && c.menuCrossPromo(8).empty(), "out of range");
  } catch (const rf::game::ConfigError& e) {
    const std::string what = e.what();
    RF_FUZZ_CHECK(what.find("config.json") != std::string::npos, what);
  }
  return 0;
}
