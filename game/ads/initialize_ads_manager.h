// InitializeAdsManager: the design-time ad unit ids and banner positions of
// the first scene. On its first frame it copies them into the ad manager and
// the app-open manager, starts the ad manager (once per process) and hides
// every banner: a banner shows only when a placement asks for it.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "game/ads/ads_manager.h"

namespace rf::game {

class InitializeAdsManager : public Component {
 public:
  std::string AppOpenID;
  std::string SmallBannerID, SmallBannerIDMedium, SmallBannerIDLow;
  BannerPos SmallBannerPosition = BannerPos::TopCenter;
  std::string AdaptiveBannerID, AdaptiveBannerIDMedium, AdaptiveBannerIDLow;
  BannerPos AdaptiveBannerPosition = BannerPos::TopCenter;
  std::string NativeAdvanceID;
  std::string RectBannerID, RectBannerIDMedium, RectBannerIDLow;
  BannerPos RectBannerPosition = BannerPos::BottomLeft;
  std::string InterstitialID, InterstitialIDMedium, InterstitialIDLow;
  std::string RewardedID, RewardedIDMedium, RewardedIDLow;
  std::string myFallbackGameID;

  // The unit ids of the SDK stand-ins' test units, each naming its format
  // and tier ("test-small-banner-high"), and a test fallback game id.
  void useTestUnits();

  void start() override;
  // Template fields: the ids as strings, the positions by name ("TopCenter")
  // or number (0..8).
  void load(FieldReader& r) override;
};

}  // namespace rf::game
