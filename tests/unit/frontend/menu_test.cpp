// The menu scene: panel switching, the back handler and back key, the lock
// overlays, the menu music and the settings sliders.
#include <set>

#include "engine/ui/ui.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/menu_manager.h"
#include "game/frontend/settings_menu.h"
#include "tests/unit/frontend/fixture.h"

namespace rf::test {
namespace {

using game::Menu;
using game::MenuManager;
using game::SubMenu;

// Every panel that the tests compare. A popup such as CoinsPanel is not in the list, so showOnly
// leaves it as it is and shownPanels does not report it.
const char* const kPanels[] = {"Main_Menu",  "Setting_Panel", "LevelSelection_Panel", "Loading_Panel",
                               "Exit_Panel", "Privacy_Panel", "RateUs_Panel",         "MoreGames_Panel"};

class MenuScene : public FrontendTest {
 protected:
  // Loading builds the scene anew, so pointers to objects of an earlier menu must not be used
  // after this call. The frame lets the new components run once before a test looks at them.
  void openMenu() {
    Engine::get().loadSceneNow("Menu");
    frames(1);
  }
  // The panels under "MenuCanvas" that are shown.
  static std::set<std::string> shownPanels() {
    std::set<std::string> out;
    for (const char* p : kPanels)
      if (shown(p)) out.insert(p);
    return out;
  }
  // Goes through any, which finds hidden objects too; a lookup of shown objects would give null
  // for the panels to be switched on. The menu must be open already.
  static void showOnly(const std::set<std::string>& panels) {
    for (const char* p : kPanels) any(p)->setActive(panels.count(p) > 0);
  }
  // Asked for afresh at each use, because every openMenu brings a new scene with its own source.
  static AudioSource* music() { return game::LeveUnlocking::Instant->music(); }
};

TEST_F(MenuScene, StartsOnTheMainPanelAlone) {
  openMenu();
  EXPECT_EQ(shownPanels(), std::set<std::string>{"Main_Menu"});
}

TEST_F(MenuScene, PanelSwitchShowsTheTargetThenHidesTheCaller) {
  struct Case {
    const char* what;
    std::set<std::string> before;
    std::function<void()> call;
    std::set<std::string> after;
  };
  // The cases are built before openMenu, when the panels do not exist yet. The lookup therefore
  // sits inside the lambdas and runs when a case is called.
  auto obj = [](const char* n) { return any(n); };
  // The case where the caller is its own target fixes the order: Setting_Panel is shown, then
  // hidden, and nothing is left. Hiding first would leave it on screen.
  const Case cases[] = {
      {"settings from main",
       {"Main_Menu"},
       [&] { MenuManager::OpenMenu(Menu::SETTING, obj("Main_Menu")); },
       {"Setting_Panel"}},
      {"caller is its own target",
       {"Setting_Panel"},
       [&] { MenuManager::OpenMenu(Menu::SETTING, obj("Setting_Panel")); },
       {}},
      {"loading hides the level selection that did not call",
       {"Main_Menu", "LevelSelection_Panel"},
       [&] { MenuManager::OpenMenu(Menu::LOADING, obj("Main_Menu")); },
       {"Loading_Panel"}},
      {"a value outside the enum only hides the caller",
       {"Main_Menu"},
       [&] { MenuManager::OpenMenu(static_cast<Menu>(9), obj("Main_Menu")); },
       {}},
      {"exit confirmation",
       {"Main_Menu"},
       [&] { MenuManager::OpenSubMenu(SubMenu::EXIT, obj("Main_Menu")); },
       {"Exit_Panel"}},
      {"sub-menu outside the enum",
       {"Main_Menu", "Privacy_Panel"},
       [&] { MenuManager::OpenSubMenu(static_cast<SubMenu>(9), obj("Privacy_Panel")); },
       {"Main_Menu"}},
  };
  openMenu();
  for (const Case& c : cases) {
    showOnly(c.before);
    c.call();
    EXPECT_EQ(shownPanels(), c.after) << c.what;
  }
  EXPECT_TRUE(MenuManager::IsInitialised());
  EXPECT_EQ(MenuManager::mainMenu.get(), any("Main_Menu")) << "Init finds hidden panels too";
}

TEST_F(MenuScene, BackFromTheMainPanelAsksToExitAndEveryOtherPanelReturnsToIt) {
  openMenu();
  // The handler on the main panel: the exit confirmation, not an empty screen.
  game::MainMenu::Instance->OnClick_Back();
  EXPECT_EQ(shownPanels(), std::set<std::string>{"Exit_Panel"});
  EXPECT_EQ(log_.count("MAIN_MENU"), 1u);

  // The tests call OnBack directly, so no key press or frame is needed between the cases.
  auto* key = any("MenuCanvas")->get<game::MenuBackKey>();
  struct Case {
    std::set<std::string> before;
    std::set<std::string> after;
  };
  // Each case starts from a single panel, which also names it in a failure. Loading_Panel is the
  // one that back leaves alone.
  const Case cases[] = {
      {{"Exit_Panel"}, {"Main_Menu"}},    {{"Main_Menu"}, {"Exit_Panel"}},
      {{"Setting_Panel"}, {"Main_Menu"}}, {{"LevelSelection_Panel"}, {"Main_Menu"}},
      {{"RateUs_Panel"}, {"Main_Menu"}},  {{"MoreGames_Panel"}, {"Main_Menu"}},
      {{"Privacy_Panel"}, {"Main_Menu"}}, {{"Loading_Panel"}, {"Loading_Panel"}},
  };
  for (const Case& c : cases) {
    showOnly(c.before);
    key->OnBack();
    EXPECT_EQ(shownPanels(), c.after) << *c.before.begin();
  }
  // A popup of the main panel closes first.
  showOnly({"Main_Menu"});
  // Switched on after showOnly, with the main panel beneath it. One back closes the popup only;
  // the exit confirmation would need a second.
  any("CoinsPanel")->setActive(true);
  key->OnBack();
  EXPECT_FALSE(shown("CoinsPanel"));
  EXPECT_EQ(shownPanels(), std::set<std::string>{"Main_Menu"});
}

TEST_F(MenuScene, LockOverlaysFollowTheUnlockedCountAndCoverTheirButtons) {
  struct Case {
    int unlocked;
    int open;  // overlays hidden, from level 1
  };
  // The last two cases go past the ends: 45 opens no more than the 30 levels there are, and -3
  // counts as none.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {30, 30}, {45, 30}, {-3, 0}};
  for (const Case& c : cases) {
    settings().setInt("LevelsUnlocked", c.unlocked);
    openMenu();
    // The panel has to be shown, since the hit test below must be able to reach the buttons of the
    // open levels.
    MenuManager::OpenMenu(Menu::LEVEL_SELECTION, any("Main_Menu"));
    for (int level = 1; level <= 30; ++level) {
      const std::string n = std::to_string(level);
      // With 2 unlocked, the overlays of levels 1 and 2 are off and those of 3 to 30 are on.
      EXPECT_EQ(any("Lock" + n)->activeSelf(), level > c.open)
          << "unlocked " << c.unlocked << ", level " << n;
      // A shown overlay takes the pointer: its button cannot be reached.
      ui::Hit hit = ui::hitTest(ui::worldRectOf(any("Level" + n)).center());
      Selectable* button = any("Level" + n)->get<Button>();
      EXPECT_EQ(hit.widget == button, level <= c.open) << "unlocked " << c.unlocked << ", level " << n;
    }
  }
}

TEST_F(MenuScene, MusicChoiceSwitchesTracksAndIsStored) {
  openMenu();
  // The fallback -1 is no valid choice, so reading 1 proves that the value was really stored.
  EXPECT_EQ(settings().getInt("Soundtype", -1), 1) << "stored when absent";
  EXPECT_EQ(music()->clip()->name(), "Music2") << "choice 1 keeps the source's own track";
  EXPECT_FLOAT_EQ(music()->volume(), 1) << "no stored music volume";

  auto* unlocking = game::LeveUnlocking::Instant.get();
  // The choice and the track number run opposite ways: choice 2 plays Music1 and choice 1 plays
  // Music2. Each call flips between the two.
  unlocking->MenuSound1Change();
  EXPECT_EQ(music()->clip()->name(), "Music1");
  EXPECT_EQ(settings().getInt("Soundtype"), 2);
  EXPECT_EQ(log_.count("SoundChanger 1"), 2u) << "the old value, written twice";
  unlocking->MenuSound1Change();
  EXPECT_EQ(music()->clip()->name(), "Music2");
  EXPECT_EQ(settings().getInt("Soundtype"), 1);

  // A stored choice 2 and volume are what the next menu starts with.
  settings().setInt("Soundtype", 2);
  settings().setFloat("MusicVolume", 0.25f);
  // The values must be stored before the menu opens, as the new scene takes them while it starts.
  openMenu();
  EXPECT_EQ(music()->clip()->name(), "Music1");
  EXPECT_FLOAT_EQ(music()->volume(), 0.25f);
  EXPECT_EQ(game::LeveUnlocking::Instant->SoundChanger, 2);
}

TEST_F(MenuScene, SettingsMirrorTheSlidersAndTheMusicFollowsAtOnce) {
  openMenu();
  MenuManager::OpenMenu(Menu::SETTING, any("Main_Menu"));
  // The settings panel copies its sliders into the store during a frame, so it needs one after
  // opening and another after each change.
  frames(1);
  // First opening on a fresh install: both at the sliders' own value, 1.
  EXPECT_FLOAT_EQ(settings().getFloat("SoundVolume", -1), 1);
  EXPECT_FLOAT_EQ(settings().getFloat("MusicVolume", -1), 1);

  // The two sliders get different values, so a mix-up of sound and music would show.
  any("MusicSlider")->get<Slider>()->setValue(0.3f);
  any("SoundSlider")->get<Slider>()->setValue(0.6f);
  frames(1);
  EXPECT_FLOAT_EQ(music()->volume(), 0.3f) << "within the frame";
  EXPECT_FLOAT_EQ(settings().getFloat("SoundVolume"), 0.6f);

  // Closing stops the mirror; a new menu takes the stored values.
  any("Setting_Panel")->get<game::SettingMenu>()->OnClick_back();
  // The slider of the closed panel still accepts 0.9, but the store keeps 0.3 because the copying
  // has stopped.
  any("MusicSlider")->get<Slider>()->setValue(0.9f);
  frames(1);
  EXPECT_FLOAT_EQ(settings().getFloat("MusicVolume"), 0.3f);
  openMenu();
  EXPECT_FLOAT_EQ(music()->volume(), 0.3f);
  MenuManager::OpenMenu(Menu::SETTING, any("Main_Menu"));
  frames(1);
  // The sliders start from the stored values; if they began at their own 1, the first frame would
  // overwrite the player's choice.
  EXPECT_FLOAT_EQ(any("MusicSlider")->get<Slider>()->value(), 0.3f);
  EXPECT_FLOAT_EQ(any("SoundSlider")->get<Slider>()->value(), 0.6f);
}

}  // namespace
}  // namespace rf::test
