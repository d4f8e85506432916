// Panel switching in the menu scene (see menu_manager.h).
#include "game/frontend/menu_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/bike/sound_manager.h"

namespace rf::game {

namespace {

// Moves between the menu scene's panels, which are found by name under one canvas. OpenMenu and
// OpenSubMenu follow the same path: click sound, Init to look the panels up afresh, show the
// target, hide the caller. The references are shared static state that other components read after
// calling Init. Both small helpers skip a null object, so a missing panel or caller does not stop
// a switch.
void show(const Ref<Object>& panel, bool on) {
  if (Object* o = panel.get()) o->setActive(on);
}

void hide(Object* o) {
  if (o) o->setActive(false);
}

}  // namespace

std::string toString(Menu menu) {
  switch (menu) {
    case Menu::MAIN_MENU:
      return "MAIN_MENU";
    case Menu::SETTING:
      return "SETTING";
    case Menu::LEVEL_SELECTION:
      return "LEVEL_SELECTION";
    case Menu::LOADING:
      return "LOADING";
  }
  // Reached only by a value outside the enum. With no default case, compilers can warn when a new
  // enumerator is left out.
  return "";
}

std::string toString(SubMenu menu) {
  switch (menu) {
    case SubMenu::PRIVACY:
      return "PRIVACY";
    case SubMenu::RATEUS:
      return "RATEUS";
    case SubMenu::MOREGAMES:
      return "MOREGAMES";
    case SubMenu::EXIT:
      return "EXIT";
  }
  return "";
}

void playClickSound() {
  if (SoundManager* sm = SoundManager::Instance.get()) sm->ClickButtonSound();
}

void MenuManager::Init() {
  Object* c = Engine::get().find("MenuCanvas");
  canvas = c;
  if (!c) log::error("MenuManager: the scene has no active object named \"MenuCanvas\"");
  // Without a canvas every panel becomes null silently, so the log holds the one canvas error and
  // not eight more.
  auto panel = [c](const char* name) -> Ref<Object> {
    if (!c) return nullptr;
    Object* p = c->findChild(name);
    if (!p) log::error(std::string("MenuManager: \"MenuCanvas\" has no child named \"") + name + "\"");
    return p;
  };
  mainMenu = panel("Main_Menu");
  settingMenu = panel("Setting_Panel");
  lSelectionMenu = panel("LevelSelection_Panel");
  loadingPanel = panel("Loading_Panel");
  exit = panel("Exit_Panel");
  privacy = panel("Privacy_Panel");
  rateUs = panel("RateUs_Panel");
  moreGames = panel("MoreGames_Panel");
  // Set even when a lookup failed: it tells that Init has run, not that the panels exist.
  isInitialised_ = true;
}

void MenuManager::OpenMenu(Menu menu, Object* callingMenu) {
  playClickSound();
  Init();
  switch (menu) {
    case Menu::MAIN_MENU:
      show(mainMenu, true);
      break;
    case Menu::SETTING:
      show(settingMenu, true);
      break;
    case Menu::LEVEL_SELECTION:
      show(lSelectionMenu, true);
      break;
    case Menu::LOADING:
      show(loadingPanel, true);
      // Hidden whoever the caller is, since loading can also be opened from the main panel.
      show(lSelectionMenu, false);
      break;
  }
  // Comes last, so a caller that is also the target ends up hidden.
  hide(callingMenu);
}

void MenuManager::OpenSubMenu(SubMenu menu, Object* callingMenu) {
  playClickSound();
  Init();
  switch (menu) {
    case SubMenu::PRIVACY:
      show(privacy, true);
      break;
    case SubMenu::RATEUS:
      show(rateUs, true);
      break;
    case SubMenu::MOREGAMES:
      show(moreGames, true);
      break;
    case SubMenu::EXIT:
      show(exit, true);
      break;
  }
  hide(callingMenu);
}

}  // namespace rf::game
