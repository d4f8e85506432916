// The information panels (see info_panels.h).
#include "game/frontend/info_panels.h"

#include "engine/device/device.h"
#include "game/common/config.h"
#include "game/frontend/menu_manager.h"

namespace rf::game {

namespace {
// Handles the buttons of four small menu panels, with every way back to the main panel going
// through this helper, which passes the panel's own object to OpenMenu. Page addresses are taken
// from the configuration at the moment of the click.
void backToMain(Component* c) {
  MenuManager::OpenMenu(Menu::MAIN_MENU, &c->object());
}
}  // namespace

void Exit::OnClick_back() {
  backToMain(this);
}
void Exit::OnClick_ExitYes() {
  device::quit();
}

void MoreGames::OnClick_back() {
  backToMain(this);
}
void MoreGames::OnClick_MoreGames() {
  openConfiguredAddress(frontendConfig().developerPage, "developer's page");
}

void Privacy::OnClick_back() {
  backToMain(this);
}
// Asks for the page first and only then changes the panel.
void Privacy::OnClick_privacyPolicy() {
  openConfiguredAddress(frontendConfig().privacyPolicy, "privacy policy");
  backToMain(this);
}

void RateUs::OnClick_back() {
  backToMain(this);
}
void RateUs::OnClickRateUsYes() {
  openConfiguredAddress(frontendConfig().storePage, "game's store page");
  backToMain(this);
}

}  // namespace rf::game
