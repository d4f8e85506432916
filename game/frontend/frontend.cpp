// Registration of the front end's components (see frontend.h).
#include "game/frontend/frontend.h"

#include "engine/core/registry.h"
#include "game/frontend/android_prefs.h"
#include "game/common/config.h"
#include "game/frontend/info_panels.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/loading.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/settings_menu.h"
#include "game/frontend/splash.h"

namespace rf::game {

void registerFrontendComponents() {
  Registry::add<SplashScript>("SplashScript")
      .method("OnClick_Agree", &SplashScript::OnClick_Agree)
      .method("OnClick_ReadMore", &SplashScript::OnClick_ReadMore);
  Registry::add<Loading>("Loading")
      .method("AdInvoke", &Loading::AdInvoke)
      .method("LoadNextScene", &Loading::LoadNextScene);
  Registry::add<LoadingAd>("LoadingAd").method("UpdateSlider", &LoadingAd::UpdateSlider);

  using MM = MainMenu;
  Registry::add<MM>("MainMenu")
      .method("OnClick_play", &MM::OnClick_play)
      .method("LevelSelection", &MM::LevelSelection)
      .method("OnClick_setting", &MM::OnClick_setting)
      .method("OnClick_loading", &MM::OnClick_loading)
      .method("OnClick_Exit", &MM::OnClick_Exit)
      .method("OnClick_privacy", &MM::OnClick_privacy)
      .method("OnClick_rateUs", &MM::OnClick_rateUs)
      .method("OnClick_moreGames", &MM::OnClick_moreGames)
      .method("OnClick_Back", &MM::OnClick_Back)
      .method("OnClickCoinsPlusButton", &MM::OnClickCoinsPlusButton)
      .method("ad20Coins", &MM::ad20Coins)
      .method("InvokeIntersAd", &MM::InvokeIntersAd)
      .method("ConnectionFaildText", &MM::ConnectionFaildText)
      .method("OnClick_CrossPromo1", &MM::OnClick_CrossPromo1)
      .method("OnClick_CrossPromo2", &MM::OnClick_CrossPromo2)
      .method("OnClick_CrossPromo3", &MM::OnClick_CrossPromo3)
      .method("OnClick_CrossPromo4", &MM::OnClick_CrossPromo4)
      .method("OnClick_CrossPromo5", &MM::OnClick_CrossPromo5)
      .method("OnClick_CrossPromo6", &MM::OnClick_CrossPromo6)
      .method("OnClick_CrossPromo7", &MM::OnClick_CrossPromo7);
  Registry::add<MenuBackKey>("MenuBackKey").method("OnBack", &MenuBackKey::OnBack);

  using LS = lSelectionMenu;
  Registry::add<LS>("lSelectionMenu")
      .method("OnClick_level", &LS::OnClick_level)
      .method("InvokeIntersAd", &LS::InvokeIntersAd)
      .method("OnClick_back", &LS::OnClick_back)
      .method("inActiveLvlSelection", &LS::inActiveLvlSelection)
      .method("OnClick_CusomeAd1", &LS::OnClick_CusomeAd1)
      .method("OnClick_CusomeAd2", &LS::OnClick_CusomeAd2)
      .method("OnClick_CusomeAd3", &LS::OnClick_CusomeAd3)
      .method("OnClick_CusomeAd4", &LS::OnClick_CusomeAd4);
  Registry::add<LeveUnlocking>("LeveUnlocking")
      .method("LevelsUnlock", &LeveUnlocking::LevelsUnlock)
      .method("MenuSound1Change", &LeveUnlocking::MenuSound1Change);

  Registry::add<SettingMenu>("SettingMenu")
      .method("OnClick_back", &SettingMenu::OnClick_back)
      .method("OnClick_controls", &SettingMenu::OnClick_controls);
  Registry::add<ControlsMenu>("ControlsMenu")
      .method("OnClick_change", &ControlsMenu::OnClick_change)
      .method("OnClick_defaults", &ControlsMenu::OnClick_defaults)
      .method("OnClick_back", &ControlsMenu::OnClick_back);
  installKeyBindings();
  Registry::add<SoundSliderScript>("SoundSliderScript")
      .method("soundVolume", &SoundSliderScript::soundVolume);
  Registry::add<MusicSliderScript>("MusicSliderScript")
      .method("musicVolume", &MusicSliderScript::musicVolume);

  Registry::add<Exit>("Exit")
      .method("OnClick_back", &Exit::OnClick_back)
      .method("OnClick_ExitYes", &Exit::OnClick_ExitYes);
  Registry::add<MoreGames>("MoreGames")
      .method("OnClick_back", &MoreGames::OnClick_back)
      .method("OnClick_MoreGames", &MoreGames::OnClick_MoreGames);
  Registry::add<Privacy>("Privacy")
      .method("OnClick_back", &Privacy::OnClick_back)
      .method("OnClick_privacyPolicy", &Privacy::OnClick_privacyPolicy);
  Registry::add<RateUs>("RateUs")
      .method("OnClick_back", &RateUs::OnClick_back)
      .method("OnClickRateUsYes", &RateUs::OnClickRateUsYes);

  using U = Orvane::UseOfPrefListner;
  Registry::add<U>("UseOfPrefListner")
      .method("SetHandler", &U::SetHandler)
      .method("SetWaitTimer", &U::SetWaitTimer);

  reloadFrontendConfig();
}

}  // namespace rf::game
