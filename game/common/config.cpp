// Reads and checks content/config.json (see config.h).
#include "game/common/config.h"

#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/device/device.h"

namespace rf::game {

namespace {

using nlohmann::json;

std::string jsonType(const json& j) {
  return j.type_name();
}

// Being noreturn, it lets callers use a value straight after its check, with no return of their
// own.
[[noreturn]] void fail(const std::string& file, const std::string& message) {
  throw ConfigError(file + ": " + message);
}

// The type is tested before get(), which would throw the library's own exception, one that
// reloadFrontendConfig() does not catch. A 5 as third entry of crossPromo gives: "crossPromo"[2]
// must be an address (a text), found number.
std::string address(const json& j, const std::string& file, const std::string& where) {
  if (!j.is_string()) fail(file, where + " must be an address (a text), found " + jsonType(j));
  std::string a = j.get<std::string>();
  if (!device::isSafeAddress(a)) fail(file, where + " is not an http or https address: \"" + a + "\"");
  return a;
}

// Expects the key to be present, since at() throws a json exception otherwise;
// parseFrontendConfig() checks that first.
std::vector<std::string> addresses(const json& root, const std::string& file, const std::string& key,
                                   size_t count, const std::string& meaning) {
  const json& j = root.at(key);
  const std::string where = "\"" + key + "\"";
  // The array test is needed beside the count because an object with six members also has size 6.
  if (!j.is_array() || j.size() != count)
    fail(file, where + " must be a list of " + std::to_string(count) + " addresses (" + meaning +
                   "), found " + (j.is_array() ? "a list of " + std::to_string(j.size()) : jsonType(j)));
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i)
    out.push_back(address(j[i], file, where + "[" + std::to_string(i) + "]"));
  return out;
}

// Built on first use and then shared; a reload assigns into it, so references from
// frontendConfig() stay valid but their contents change.
FrontendConfig& current() {
  static FrontendConfig c;
  return c;
}

}  // namespace

std::string FrontendConfig::menuCrossPromo(int button) const {
  if (button == 1) return crossPromoButton1;
  // Button 2 maps to index 0 and button 7 to index 5. The size test covers the default
  // configuration, whose list is empty.
  if (button >= 2 && button <= 7 && static_cast<size_t>(button - 2) < crossPromo.size())
    return crossPromo[static_cast<size_t>(button - 2)];
  return "";
}

std::string FrontendConfig::levelSelectionCrossPromo(int button) const {
  if (button >= 1 && static_cast<size_t>(button) <= levelSelectionPromo.size())
    return levelSelectionPromo[static_cast<size_t>(button - 1)];
  return "";
}

FrontendConfig parseFrontendConfig(const std::string& text, const std::string& file) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {  // a syntax error, or a number beyond the range of a double
    std::string m = e.what();
    // "[json.exception.parse_error.101] parse error at line 3, column 5: ..."
    if (size_t p = m.find("] "); m.rfind("[json.", 0) == 0 && p != std::string::npos) m = m.substr(p + 2);
    fail(file, m);
  }
  // Without this test a list such as [1] would be reported as having the unknown key "0".
  if (!root.is_object()) fail(file, "must hold an object of addresses, found " + jsonType(root));
  // A new address needs its key here as well as its own assignment below.
  static const std::set<std::string> known = {"privacyPolicy",     "storePage",  "developerPage",
                                              "crossPromoButton1", "crossPromo", "levelSelectionPromo"};
  // Unknown keys are looked for before missing ones, so a misspelt key is reported as it was
  // written.
  for (auto& [k, v] : root.items())
    if (!known.count(k)) fail(file, "unknown key \"" + k + "\"");
  for (const std::string& k : known)
    if (!root.contains(k)) fail(file, "the key \"" + k + "\" is missing");
  FrontendConfig c;
  c.privacyPolicy = address(root["privacyPolicy"], file, "\"privacyPolicy\"");
  c.storePage = address(root["storePage"], file, "\"storePage\"");
  c.developerPage = address(root["developerPage"], file, "\"developerPage\"");
  c.crossPromoButton1 = address(root["crossPromoButton1"], file, "\"crossPromoButton1\"");
  c.crossPromo = addresses(root, file, "crossPromo", 6, "cross-promotion buttons 2 to 7");
  c.levelSelectionPromo =
      addresses(root, file, "levelSelectionPromo", 4, "the level selection's buttons 1 to 4");
  return c;
}

FrontendConfig loadFrontendConfig(const std::string& file) {
  std::string text, why;
  if (!files::tryRead(file, text, why)) throw ConfigError(why);
  return parseFrontendConfig(text, files::pathOf(file));
}

const FrontendConfig& frontendConfig() {
  return current();
}

std::string reloadFrontendConfig() {
  try {
    // A throw leaves the old values untouched, so the handler clears them: a failed reload also
    // drops addresses loaded earlier.
    current() = loadFrontendConfig("config.json");
    return "";
  } catch (const ConfigError& e) {
    current() = FrontendConfig{};
    log::error(std::string(e.what()) + "; the outside pages open nothing this run");
    return e.what();
  }
}

void openConfiguredAddress(const std::string& address, const std::string& what) {
  if (address.empty()) {
    log::warning("no address is configured for the " + what + " (content/config.json); nothing opened");
    return;
  }
  device::openURL(address);
}

}  // namespace rf::game
