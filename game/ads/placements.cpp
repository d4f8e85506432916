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

// One row per placement: what its showing clears out of the way, what it
// hides besides when offline, its banner, how long after showing the banner
// appears (below 0: at once), and what it hides when it goes.
struct Placement {
  void (AdsManager::*clear)();
  void (AdsManager::*hideOffline)();  // nullptr: the clearing hid it all
  void (AdsManager::*show)();
  float delay;
  void (AdsManager::*hide)();
};

enum PlacementRow { kSmall, kRectangle, kAdaptive };
constexpr Placement kPlacements[] = {
    {&AdsManager::HideAllBannerAds, nullptr, &AdsManager::ShowBannerTop, -1, &AdsManager::HideAllBannerAds},
    {&AdsManager::HideAllBannerAds, nullptr, &AdsManager::ShowBannerRectangle, 0,
     &AdsManager::HideAdmobBannerRectangle},
    {&AdsManager::HideAdmobBannerRectangle, &AdsManager::HideAdmobBannerTop,
     &AdsManager::ShowAdaptiveBannerTop, 0.1f, &AdsManager::HideAdaptiveBannerTop},
};

// A placement shown: clears the way, and offline hides its banners and its
// own object. True when its banner is to be shown.
bool placementShown(Component& placement, const Placement& p) {
  AdsManager& m = AdsManager::Instance();
  (m.*p.clear)();
  if (!offline()) return true;
  if (p.hideOffline) (m.*p.hideOffline)();
  placement.object().setActive(false);
  return false;
}

void showBanner(const Placement& p) {
  (AdsManager::Instance().*p.show)();
}

void placementGone(const Placement& p) {
  if (AdsManager* m = existing()) (m->*p.hide)();
}

}  // namespace

void AdPanelGameplay::onEnable() {
  if (placementShown(*this, kPlacements[kSmall])) showBanner(kPlacements[kSmall]);
}

void AdPanelGameplay::onDisable() {
  placementGone(kPlacements[kSmall]);
}

void ShowRectBanner::onEnable() {
  if (placementShown(*this, kPlacements[kRectangle]))
    invoke<&ShowRectBanner::ShowRect>(kPlacements[kRectangle].delay);
}

void ShowRectBanner::ShowRect() {
  showBanner(kPlacements[kRectangle]);
}

void ShowRectBanner::onDisable() {
  cancelInvoke<&ShowRectBanner::ShowRect>();
  placementGone(kPlacements[kRectangle]);
}

void AdaptiveBanner::onEnable() {
  if (placementShown(*this, kPlacements[kAdaptive]))
    invoke<&AdaptiveBanner::ShowAdaptive>(kPlacements[kAdaptive].delay);
}

void AdaptiveBanner::ShowAdaptive() {
  showBanner(kPlacements[kAdaptive]);
}

void AdaptiveBanner::onDisable() {
  cancelInvoke<&AdaptiveBanner::ShowAdaptive>();
  placementGone(kPlacements[kAdaptive]);
}

}  // namespace rf::game
