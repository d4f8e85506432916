// The outside addresses of the front end, read from content/config.json at
// start:
//
//   { "privacyPolicy": "https://...",       the privacy-policy page
//     "storePage": "https://...",           this game's page in the app store
//     "developerPage": "https://...",       the developer's page in the app store
//     "crossPromoButton1": "https://...",   the main menu's first cross-promotion button
//     "crossPromo": [ six addresses ],      cross-promotion buttons 2 to 7 of the main
//                                           menu and of the gameplay screen
//     "levelSelectionPromo": [ four ] }     the level selection's four buttons
//
// Every key is required, no other key is allowed, and every address must be
// an http or https address: a mistake is reported with the file, the key and
// what was wrong, never half-read.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace rf::game {

struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct FrontendConfig {
  std::string privacyPolicy;
  std::string storePage;
  std::string developerPage;
  std::string crossPromoButton1;
  std::vector<std::string> crossPromo;           // buttons 2..7
  std::vector<std::string> levelSelectionPromo;  // 4

  // The address of main-menu cross-promotion button 1..7; "" out of range.
  std::string menuCrossPromo(int button) const;
  // The address of level-selection button 1..4; "" out of range.
  std::string levelSelectionCrossPromo(int button) const;
};

// Parses a configuration text; `file` names it in errors. Throws ConfigError.
FrontendConfig parseFrontendConfig(const std::string& text, const std::string& file);
// Reads and parses the file at the content path `file` ("config.json").
// Throws ConfigError (also when it cannot be read).
FrontendConfig loadFrontendConfig(const std::string& file);

// The configuration of this run: content/config.json, read by
// registerFrontendComponents(). When it could not be read, the error was
// logged and every address is empty.
const FrontendConfig& frontendConfig();
// Reads content/config.json into frontendConfig(); logs and returns the
// error text on failure ("" on success), keeping no half-read values.
std::string reloadFrontendConfig();

// Opens one of the configured addresses through the device layer. `what`
// names it in the log ("privacy policy", "cross-promotion 3"); an empty
// address is logged as not configured and opens nothing.
void openConfiguredAddress(const std::string& address, const std::string& what);

}  // namespace rf::game
