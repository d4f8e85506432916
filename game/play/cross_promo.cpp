// Reads the cross-promotion table of content/config.json.
#include "game/play/cross_promo.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/template.h"

namespace rf::game {

// Looks up one button's address in the configuration file, which is read again on each call with a
// valid button number; each failure gives an empty string.
std::string crossPromoAddress(int button) {
  if (button < 2 || button > 7) return "";
  const std::string file = contentDir() + "/config.json";
  std::ifstream in(file);
  if (!in) {
    log::warning(file + ": cannot be read; the cross-promotion buttons open nothing");
    return "";
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // With exceptions turned off, malformed JSON yields a discarded value, which fails the is_object
  // test below.
  nlohmann::json j = nlohmann::json::parse(ss.str(), nullptr, false);
  const auto* table = j.is_object() && j.contains("crossPromo") ? &j["crossPromo"] : nullptr;
  if (!table || !table->is_array() || table->size() < 6) {
    log::warning(file + ": \"crossPromo\" must list six addresses, for buttons 2 to 7");
    return "";
  }
  // Button 2 reads entry 0 and button 7 entry 5, hence the minimum size of six.
  const auto& entry = (*table)[static_cast<size_t>(button - 2)];
  return entry.is_string() ? entry.get<std::string>() : "";
}

}  // namespace rf::game
