// Registration of the front end's components (see frontend.h).
#include "game/frontend/frontend.h"

#include "engine/core/registry.h"
#include "game/common/config.h"
#include "game/frontend/android_prefs.h"
#include "game/frontend/info_panels.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/loading.h"
#include "game/frontend/look.h"
#include "game/frontend/main_menu.h"
#include "game/frontend/play_screens.h"
#include "game/frontend/settings_menu.h"
#include "game/frontend/splash.h"

namespace rf::game {

// Gives the registry one entry per component class, keyed by the class's bare name without its
// namespace, and chains onto it the member functions that can be reached by name. The lifecycle
// overrides such as awake, onEnable and start are left out, because they come from Component and
// are not called by name. Key bindings are installed along the way, and the configuration is read
// last. Code that binds a button or calls a method by text depends on these strings, so renaming a
// class or method means changing them together.
void registerFrontendComponents() {
  Registry::add<SplashScript>("SplashScript")
      .method<&SplashScript::OnClick_Agree>()
      .method<&SplashScript::OnClick_ReadMore>();
  // Both methods are the targets of the delayed calls that Loading::start makes.
  Registry::add<Loading>("Loading").method<&Loading::AdInvoke>().method<&Loading::LoadNextScene>();
  // LoadingAdRoutine has no entry, since LoadingAd::start runs it directly as a coroutine.
  Registry::add<LoadingAd>("LoadingAd").method<&LoadingAd::UpdateSlider>();

  using MM = MainMenu;
  Registry::add<MM>("MainMenu")
      .method<&MM::OnClick_play>()
      .method<&MM::LevelSelection>()
      .method<&MM::OnClick_setting>()
      .method<&MM::OnClick_loading>()
      .method<&MM::OnClick_Exit>()
      .method<&MM::OnClick_privacy>()
      .method<&MM::OnClick_rateUs>()
      .method<&MM::OnClick_moreGames>()
      .method<&MM::OnClick_Back>()
      .method<&MM::OnClickCoinsPlusButton>()
      .method<&MM::ad20Coins>()
      .method<&MM::InvokeIntersAd>()
      .method<&MM::ConnectionFaildText>()
      .method<&MM::OnClick_CrossPromo1>()
      .method<&MM::OnClick_CrossPromo2>()
      .method<&MM::OnClick_CrossPromo3>()
      .method<&MM::OnClick_CrossPromo4>()
      .method<&MM::OnClick_CrossPromo5>()
      .method<&MM::OnClick_CrossPromo6>()
      .method<&MM::OnClick_CrossPromo7>();
  Registry::add<MenuBackKey>("MenuBackKey").method<&MenuBackKey::OnBack>();

  using LS = lSelectionMenu;
  // InvokeIntersAd is listed although no button needs it: OnClick_level calls it with a delay. The
  // refresh methods showRecords and showWorlds are absent, because onEnable calls them directly.
  Registry::add<LS>("lSelectionMenu")
      .method<&LS::OnClick_level>()
      .method<&LS::OnClick_practice>()
      .method<&LS::InvokeIntersAd>()
      .method<&LS::OnClick_back>()
      .method<&LS::inActiveLvlSelection>()
      .method<&LS::OnClick_CusomeAd1>()
      .method<&LS::OnClick_CusomeAd2>()
      .method<&LS::OnClick_CusomeAd3>()
      .method<&LS::OnClick_CusomeAd4>();
  Registry::add<LeveUnlocking>("LeveUnlocking")
      .method<&LeveUnlocking::LevelsUnlock>()
      .method<&LeveUnlocking::MenuSound1Change>();

  Registry::add<SettingMenu>("SettingMenu")
      .method<&SettingMenu::OnClick_back>()
      .method<&SettingMenu::OnClick_controls>();
  Registry::add<ControlsMenu>("ControlsMenu")
      .method<&ControlsMenu::OnClick_change>()
      .method<&ControlsMenu::OnClick_defaults>()
      .method<&ControlsMenu::OnClick_back>();
  installKeyBindings();
  Registry::add<SoundSliderScript>("SoundSliderScript").method<&SoundSliderScript::soundVolume>();
  Registry::add<MusicSliderScript>("MusicSliderScript").method<&MusicSliderScript::musicVolume>();

  Registry::add<Exit>("Exit").method<&Exit::OnClick_back>().method<&Exit::OnClick_ExitYes>();
  Registry::add<MoreGames>("MoreGames")
      .method<&MoreGames::OnClick_back>()
      .method<&MoreGames::OnClick_MoreGames>();
  Registry::add<Privacy>("Privacy")
      .method<&Privacy::OnClick_back>()
      .method<&Privacy::OnClick_privacyPolicy>();
  Registry::add<RateUs>("RateUs").method<&RateUs::OnClick_back>().method<&RateUs::OnClickRateUsYes>();

  using U = Orvane::UseOfPrefListner;
  // The text name drops the Orvane namespace, so it has to stay unique among all names registered
  // here.
  Registry::add<U>("UseOfPrefListner").method<&U::SetHandler>().method<&U::SetWaitTimer>();

  // From here on the components are registered by name alone, with no methods to call.
  Registry::add<look::BackdropSun>("BackdropSun");
  Registry::add<HudCover>("HudCover");
  Registry::add<PauseCover>("PauseCover");
  Registry::add<BannerClearance>("BannerClearance");
  Registry::add<InstructionMedals>("InstructionMedals");
  Registry::add<WinSummary>("WinSummary");

  reloadFrontendConfig();
}

}  // namespace rf::game
