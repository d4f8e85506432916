// Panel switching in the menu scene. MenuManager is a static class: every
// panel calls it to go to another panel, passing its own object as the
// calling panel, which is hidden after the target is shown (so a switch
// whose caller is its own target leaves that panel hidden).
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "game/frontend/frontend_state.h"

namespace rf::game {

// The main panels, in declaration order.
enum class Menu { MAIN_MENU, SETTING, LEVEL_SELECTION, LOADING };
// The information panels, in declaration order.
enum class SubMenu { PRIVACY, RATEUS, MOREGAMES, EXIT };

// The enumerator's own name ("MAIN_MENU"); "" for a value outside the enum.
std::string toString(Menu menu);
std::string toString(SubMenu menu);

class MenuManager {
 public:
  MenuManager() = delete;

  // Refilled by Init on every switch, so they always point into the menu
  // scene that is loaded now.
  static inline Ref<Object> canvas;          // the active object "MenuCanvas"
  static inline Ref<Object> mainMenu;        // "Main_Menu"
  static inline Ref<Object> settingMenu;     // "Setting_Panel"
  static inline Ref<Object> lSelectionMenu;  // "LevelSelection_Panel"
  static inline Ref<Object> loadingPanel;    // "Loading_Panel"
  static inline Ref<Object> exit;            // "Exit_Panel"
  static inline Ref<Object> privacy;         // "Privacy_Panel"
  static inline Ref<Object> rateUs;          // "RateUs_Panel"
  static inline Ref<Object> moreGames;       // "MoreGames_Panel"

  static bool IsInitialised() { return isInitialised_; }

  // Finds the canvas and its panels (direct children, shown or hidden). A
  // missing one is an error of the scene, logged by name.
  static void Init();
  // Click sound, Init, show the main panel `menu` (LOADING also hides the
  // level selection), then hide `callingMenu`.
  static void OpenMenu(Menu menu, Object* callingMenu);
  // Click sound, Init, show the information panel `menu`, hide `callingMenu`.
  static void OpenSubMenu(SubMenu menu, Object* callingMenu);

 private:
  static inline bool& isInitialised_ = frontendState().isInitialised_;
};

// Plays the button-click sound of the scene's sound manager, if it has one.
void playClickSound();

}  // namespace rf::game
