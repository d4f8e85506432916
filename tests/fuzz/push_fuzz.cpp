// Push messages and the address check: arbitrary bytes as a message, one
// "KEY=VALUE" data entry a line ("channel=ID" on the first line sets the
// Android channel), handed to the game's messaging component. At most one
// address may open: the first "link" entry, and only when the address check
// passes it; the check itself passes only http(s) addresses without spaces
// or control characters, 2048 bytes at most.
#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/engine.h"
#include "engine/device/device.h"
#include "engine/sdk/services.h"
#include "game/services/firebase_messaging.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool startsWithNoCase(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

void checkAddress(const std::string& url) {
  if (!rf::device::isSafeAddress(url)) return;
  const size_t scheme = startsWithNoCase(url, "https://") ? 8 : startsWithNoCase(url, "http://") ? 7 : 0;
  RF_FUZZ_CHECK(scheme != 0, url);
  RF_FUZZ_CHECK(url.size() > scheme && url.size() <= 2048, url);
  RF_FUZZ_CHECK(std::none_of(url.begin(), url.end(),
                             [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; }),
                url);
}

rf::sdk::services::Message parse(const std::string& text) {
  rf::sdk::services::Message m;
  size_t start = 0;
  for (int line = 0; start <= text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string entry = text.substr(start, end - start);
    const size_t eq = entry.find('=');
    const std::string key = entry.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : entry.substr(eq + 1);
    if (line == 0 && key == "channel") {
      m.notification.emplace();
      m.notification->android = rf::sdk::services::AndroidNotificationParams{value};
    } else {
      m.data.emplace_back(key, value);
    }
    start = end + 1;
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rf::fuzz::startHeadlessGame();
  static rf::game::FirebaseMessaging* messaging = [] {
    rf::Object* o = rf::Engine::get().create("FirebaseMessaging");
    return o->add<rf::game::FirebaseMessaging>();
  }();

  const std::string text(reinterpret_cast<const char*>(data), size);
  checkAddress(text);
  const rf::sdk::services::Message m = parse(text);
  const std::string* link = nullptr;
  for (const auto& [key, value] : m.data) {
    checkAddress(value);
    if (!link && key == "link") link = &value;
  }

  const size_t before = rf::device::openedAddresses().size();
  messaging->OnMessageReceived({m});
  const auto& opened = rf::device::openedAddresses();
  if (link && rf::device::isSafeAddress(*link)) {
    RF_FUZZ_CHECK(opened.size() == before + 1 && opened.back() == *link, "the first link opens");
  } else {
    RF_FUZZ_CHECK(opened.size() == before, "nothing opens without a passing first link");
  }
  return 0;
}
