// The main panel and the menu's back key (see main_menu.h).
#include "game/frontend/main_menu.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/ads/requests.h"
#include "game/bike/sound_manager.h"
#include "game/common/config.h"
#include "game/common/keys.h"
#include "game/frontend/menu_manager.h"

namespace rf::game {

namespace {

// A null pointer counts as hidden, so OnBack can pass panels that were not set. Parents count too:
// a panel left active under a hidden parent is not shown.
bool shown(const Object* o) {
  return o && o->activeInHierarchy();
}

}  // namespace

// Looks the text up by tag on each call and does nothing when the object or its text is missing,
// so callers need no check of their own.
void showCoinBalance(int coins) {
  Object* o = Engine::get().findWithTag("Score");
  if (!o) return;
  if (Text* t = o->getInChildren<Text>(true)) t->setText(std::to_string(coins));
}

void MainMenu::awake() {
  Instance = this;
}

void MainMenu::onEnable() {
  requestAd("HideAdmobBannerRectangle");
  Settings& st = settings();
  st.setString(keys::Continue, "No");
  st.setInt(keys::FrontFlipCount, 0);
  st.setInt(keys::BackFlipCount, 0);
  st.setInt(keys::BackFlipRequired, 0);
  st.setInt(keys::FrontFlipRequired, 0);
  // Coins earned while the panel was hidden (a video's reward) show on return.
  showCoinBalance(st.getInt(keys::Score));
}

void MainMenu::start() {
  Settings& st = settings();
  showCoinBalance(st.getInt(keys::Score));
  if (st.getInt(keys::IsNext) == 1) st.setInt(keys::IsNext, 0);
  // A stored level count of 30 leads straight on to the level selection, which hides this panel as
  // the caller. The value is then zeroed, or the next start would jump there again.
  if (st.getInt(keys::Levels) == 30) {
    MenuManager::OpenMenu(Menu::LEVEL_SELECTION, &object());
    st.setInt(keys::Levels, 0);
  }
  if (st.getInt(keys::CustomAds) == 0)
    for (Object* b : CustomAds)
      if (b) b->setActive(false);
}

// The flag and the loading image set here last until LevelSelection() undoes both, after the delay
// of 5. While the image is shown, MenuBackKey ignores the back key, so the pending switch is not
// mixed with another one.
void MainMenu::OnClick_play() {
  settings().setString(keys::LevelSelectionLoading, "Yes");
  if (LoadingImage) LoadingImage->setActive(true);
  invoke<&MainMenu::LevelSelection>(5);
}

void MainMenu::LevelSelection() {
  settings().setString(keys::LevelSelectionLoading, "No");
  // Must be hidden again here: OnBack() returns early for as long as this image is shown.
  if (LoadingImage) LoadingImage->setActive(false);
  MenuManager::OpenMenu(Menu::LEVEL_SELECTION, &object());
}

void MainMenu::OnClick_setting() {
  MenuManager::OpenMenu(Menu::SETTING, &object());
}
void MainMenu::OnClick_loading() {
  MenuManager::OpenMenu(Menu::LOADING, &object());
}

void MainMenu::OnClick_Exit() {
  log::info("Exit");
  MenuManager::OpenSubMenu(SubMenu::EXIT, &object());
}

void MainMenu::OnClick_privacy() {
  MenuManager::OpenSubMenu(SubMenu::PRIVACY, &object());
}
void MainMenu::OnClick_rateUs() {
  MenuManager::OpenSubMenu(SubMenu::RATEUS, &object());
}
void MainMenu::OnClick_moreGames() {
  MenuManager::OpenSubMenu(SubMenu::MOREGAMES, &object());
}

void MainMenu::OnClick_Back() {
  // The main panel is "Main_Menu", so the name alone ("MAIN_MENU", the text
  // of the enumerator) would never match and the switch below would show the
  // main panel and hide it again. The panel itself counts as well.
  MenuManager::Init();
  Object* self = &object();
  if (self->name == toString(Menu::MAIN_MENU) || self == MenuManager::mainMenu.get()) {
    log::info("MAIN_MENU");
    OnClick_Exit();
  } else {
    MenuManager::OpenMenu(Menu::MAIN_MENU, self);
  }
}

void MainMenu::OnClickCoinsPlusButton(int x) {
  playClickSound();
  switch (x) {
    case 1:
      if (CoinsPanel) CoinsPanel->setActive(true);
      break;
    case 0:
      if (CoinsPanel) CoinsPanel->setActive(false);
      break;
    case 3:
      // The panel closes at once, without waiting for the video's outcome. The coins come
      // separately, through ad20Coins().
      requestAd("ShowRewardBasedVideo", 3);
      if (CoinsPanel) CoinsPanel->setActive(false);
      break;
    default:
      break;
  }
}

void MainMenu::ad20Coins() {
  Settings& st = settings();
  // Starts from the stored balance, not from the text on screen. The one result is both stored and
  // shown, so the two agree.
  int coins = keys::addCoins(st.getInt(keys::Score), 20);
  st.setInt(keys::Score, coins);
  showCoinBalance(coins);
  if (SoundManager* sm = SoundManager::Instance.get()) sm->CoinsCollectionSound();
}

void MainMenu::InvokeIntersAd() {
  requestAd("ShowInterstitial");
}

void MainMenu::ConnectionFaildText() {
  if (NoInternetonnection) NoInternetonnection->setActive(false);
}

void MainMenu::openCrossPromo(int button) {
  // The number picks the configured address and also goes into the description, as in
  // "cross-promotion button 3".
  openConfiguredAddress(frontendConfig().menuCrossPromo(button),
                        "cross-promotion button " + std::to_string(button));
}

void MainMenu::OnClick_CrossPromo1() {
  openCrossPromo(1);
}
void MainMenu::OnClick_CrossPromo2() {
  openCrossPromo(2);
}
void MainMenu::OnClick_CrossPromo3() {
  openCrossPromo(3);
}
void MainMenu::OnClick_CrossPromo4() {
  openCrossPromo(4);
}
void MainMenu::OnClick_CrossPromo5() {
  openCrossPromo(5);
}
void MainMenu::OnClick_CrossPromo6() {
  openCrossPromo(6);
}
void MainMenu::OnClick_CrossPromo7() {
  openCrossPromo(7);
}

// ---------------------------------------------------------------- back key

void MenuBackKey::update() {
  if (Input::getKeyDown(Key::Escape)) OnBack();
}

// Tests run from what lies on top to what lies beneath, and the first match returns, so one press
// undoes one step. Init() comes first because the panel references are read directly below.
void MenuBackKey::OnBack() {
  MenuManager::Init();
  MainMenu* main = MainMenu::Instance.get();
  // A loading screen is on its way to the next screen: nothing to go back to.
  if (shown(MenuManager::loadingPanel.get())) return;
  if (main && shown(main->LoadingImage)) return;
  if (main && shown(&main->object())) {
    // The popups come before OnClick_Back(); otherwise the exit confirmation would open while one
    // of them is still up. The argument 0 is the hiding case of the button handler.
    if (shown(main->CoinsPanel)) return main->OnClickCoinsPlusButton(0);
    if (shown(main->NoInternetonnection)) return main->ConnectionFaildText();
    return main->OnClick_Back();
  }
  // The first panel found shown is passed as the caller, so OpenMenu() hides it once the main
  // panel is up. With none shown, the press does nothing.
  for (const Ref<Object>* p : {&MenuManager::settingMenu, &MenuManager::lSelectionMenu, &MenuManager::exit,
                               &MenuManager::privacy, &MenuManager::rateUs, &MenuManager::moreGames})
    if (shown(p->get())) return MenuManager::OpenMenu(Menu::MAIN_MENU, p->get());
}

}  // namespace rf::game
