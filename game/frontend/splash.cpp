// The splash controller (see splash.h).
#include "game/frontend/splash.h"

#include "engine/device/device.h"
#include "engine/store/settings.h"
#include "game/common/config.h"
#include "game/common/keys.h"
#include "game/frontend/menu_manager.h"

namespace rf::game {

void SplashScript::start() {
  Instance = this;
  Settings& st = settings();
  if (!st.hasKey(keys::CustomAds)) st.setInt(keys::CustomAds, 0);
  st.setInt(keys::NetworkOffFromSplash, 0);
  st.setInt(keys::NetworkOffInGame, 0);
  if (st.hasKey(keys::PrivacyPolicy)) {
    OnClick_Agree();
    AppOpenBool = true;
  } else {
    if (privacy_Panel) privacy_Panel->setActive(true);
    invoke<&SplashScript::OnClick_Agree>(25);
    st.setInt(keys::LevelsUnlocked, 1);
    AppOpenBool = false;
  }
}

void SplashScript::OnClick_Agree() {
  Settings& st = settings();
  if (device::internetReachability() == device::Reachability::NotReachable)
    st.setInt(keys::NetworkOffFromSplash, 1);
  playClickSound();
  st.setInt(keys::PrivacyPolicy, 1);
  // Drawn over the privacy panel, which stays; showing it again (the 25 s
  // call after a hand-made agreement) leaves its loader running as it was.
  if (loading_Panel) loading_Panel->setActive(true);
}

void SplashScript::OnClick_ReadMore() {
  playClickSound();
  openConfiguredAddress(frontendConfig().privacyPolicy, "privacy policy");
}

}  // namespace rf::game
