// The banner placements AdPanelGameplay, ShowRectBanner and AdaptiveBanner.
#include "game/ads/placements.h"

#include "engine/device/device.h"
#include "engine/store/settings.h"
#include "game/ads/ads_manager.h"
#include "game/common/keys.h"

namespace rf::game {
namespace {

// Stores the reachability seen now; true when the placement must stay off.
bool offline() {
  bool reachable = device::internetReachability() != device::Reachability::NotReachable;
  settings().setInt(keys::NetworkOffInGame, reachable ? 0 : 1);
  return settings().getInt(keys::NetworkOffFromSplash) == 1 || settings().getInt(keys::NetworkOffInGame) == 1;
}

// The manager if there is one (a placement going away never creates it).
AdsManager* existing() {
  return AdsManager::instance.get();
}

}  // namespace

void AdPanelGameplay::onEnable() {
  AdsManager& m = AdsManager::Instance();
  m.HideAllBannerAds();
  if (offline()) {
    m.HideAdmobBannerTop();
    m.HideAdmobBannerRectangle();
    object().setActive(false);
    return;
  }
  m.ShowBannerTop();
}

void AdPanelGameplay::onDisable() {
  if (AdsManager* m = existing()) {
    m->HideAllBannerAds();
    m->HideAdmobBannerTop();
  }
}

void ShowRectBanner::onEnable() {
  AdsManager& m = AdsManager::Instance();
  m.HideAllBannerAds();
  if (offline()) {
    m.HideAdmobBannerTop();
    m.HideAdmobBannerRectangle();
    object().setActive(false);
    return;
  }
  invoke("ShowRect", 0);
}

void ShowRectBanner::ShowRect() {
  AdsManager::Instance().ShowBannerRectangle();
}

void ShowRectBanner::onDisable() {
  cancelInvoke("ShowRect");
  if (AdsManager* m = existing()) m->HideAdmobBannerRectangle();
}

void AdaptiveBanner::onEnable() {
  AdsManager& m = AdsManager::Instance();
  m.HideAdmobBannerRectangle();
  if (offline()) {
    m.HideAdmobBannerTop();
    object().setActive(false);
    return;
  }
  invoke("ShowAdaptive", 0.1f);
}

void AdaptiveBanner::ShowAdaptive() {
  AdsManager::Instance().ShowAdaptiveBannerTop();
}

void AdaptiveBanner::onDisable() {
  cancelInvoke("ShowAdaptive");
  if (AdsManager* m = existing()) m->HideAdaptiveBannerTop();
}

}  // namespace rf::game
