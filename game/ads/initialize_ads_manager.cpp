// InitializeAdsManager: copy the design-time values, start, hide the banners.
#include "game/ads/initialize_ads_manager.h"

#include "engine/core/template.h"
#include "game/ads/appopen_manager.h"

namespace rf::game {

// Overwrites the ids only; the banner positions keep their values. Call it before start(), which
// copies the fields into the managers once, so a later change here does not reach them.
void InitializeAdsManager::useTestUnits() {
  AppOpenID = "test-app-open";
  SmallBannerID = "test-small-banner-high";
  SmallBannerIDMedium = "test-small-banner-medium";
  SmallBannerIDLow = "test-small-banner-low";
  AdaptiveBannerID = "test-adaptive-banner-high";
  AdaptiveBannerIDMedium = "test-adaptive-banner-medium";
  AdaptiveBannerIDLow = "test-adaptive-banner-low";
  NativeAdvanceID = "test-native";
  RectBannerID = "test-rect-banner-high";
  RectBannerIDMedium = "test-rect-banner-medium";
  RectBannerIDLow = "test-rect-banner-low";
  InterstitialID = "test-interstitial-high";
  InterstitialIDMedium = "test-interstitial-medium";
  InterstitialIDLow = "test-interstitial-low";
  RewardedID = "test-rewarded-high";
  RewardedIDMedium = "test-rewarded-medium";
  RewardedIDLow = "test-rewarded-low";
  myFallbackGameID = "1234567";
}

// The order matters: positions and ids are copied first, then the ad manager starts with them, and
// the banners are hidden last. A new id needs a line here as well as a row in load(), or its
// template value never reaches a manager.
void InitializeAdsManager::start() {
  AdsManager& m = AdsManager::Instance();
  AppopenManager& appOpen = AppopenManager::Instance();
  m.Banner_Position = SmallBannerPosition;
  m.RectBanner_Position = RectBannerPosition;
  m.AdaptiveBanner_Position = AdaptiveBannerPosition;
  m.AdmobBannerID = SmallBannerID;
  m.AdmobBannerIDMedium = SmallBannerIDMedium;
  m.AdmobBannerIDLow = SmallBannerIDLow;
  m.AdmobAdaptiveBannerID = AdaptiveBannerID;
  m.AdmobAdaptiveBannerIDMedium = AdaptiveBannerIDMedium;
  m.AdmobAdaptiveBannerIDLow = AdaptiveBannerIDLow;
  m.RectBannerID = RectBannerID;
  m.RectBannerIDMedium = RectBannerIDMedium;
  m.RectBannerIDLow = RectBannerIDLow;
  m.AdmobNativeAdvanceID = NativeAdvanceID;
  m.AdmobIntersID = InterstitialID;
  m.AdmobIntersIDMedium = InterstitialIDMedium;
  m.AdmobIntersIDLow = InterstitialIDLow;
  m.myAdmobRewardedID = RewardedID;
  m.myAdmobRewardedIDMedium = RewardedIDMedium;
  m.myAdmobRewardedIDLow = RewardedIDLow;
  // Only the id is handed over here; no app-open ad is requested in this method. LoadAd reads the
  // id anew at each call, so it has to be set before the first load.
  appOpen.AdmobAppOpenID = AppOpenID;
  // If this is left empty, InitializeFallbackAds logs an error and returns without starting the
  // fallback network.
  m.FallbackGameID = myFallbackGameID;
  m.InitializeAds();
  m.HideAdmobBannerTop();
  m.HideAdaptiveBannerTop();
  m.HideAdmobBannerRectangle();
}

namespace {

// Reads a position in either of its two JSON forms. A missing key gives def, an integer is
// range-checked and cast, and a string is looked up by name. Anything else, such as 2.5, true or
// an unknown name, ends in the fail() at the bottom. No return follows that call, so the function
// relies on fail() not coming back.
BannerPos readPos(FieldReader& r, const char* key, BannerPos def) {
  const nlohmann::json* j = r.raw(key);
  if (!j) return def;
  if (j->is_number_integer()) {
    int v = j->get<int>();
    // Checked before the cast, because static_cast would accept a number that names no position: 0
    // and 8 pass, -1 and 9 are reported with the key.
    if (v < 0 || v > 8) r.fail(key, "a banner position is 0..8, not " + std::to_string(v));
    return static_cast<BannerPos>(v);
  }
  // A name that is not recognised does not fall back to def; it drops through to the error below,
  // so a typo in a template is reported.
  if (j->is_string())
    if (auto p = bannerPosFromName(j->get<std::string>())) return *p;
  r.fail(key,
         "expected a banner position: TopLeft, TopCenter, TopRight, Centered, CenterLeft, CenterRight, "
         "BottomLeft, BottomCenter, BottomRight or 0..8");
}

}  // namespace

// Each field's current value is passed as its default, so a key left out of the template keeps
// what the field already held.
void InitializeAdsManager::load(FieldReader& r) {
  // The table pairs a template key with a pointer to the member it fills, so one loop body serves
  // every id. The list type is spelled out because auto cannot deduce it from nested braces.
  for (auto [key, field] : std::initializer_list<std::pair<const char*, std::string InitializeAdsManager::*>>{
           {"AppOpenID", &InitializeAdsManager::AppOpenID},
           {"SmallBannerID", &InitializeAdsManager::SmallBannerID},
           {"SmallBannerIDMedium", &InitializeAdsManager::SmallBannerIDMedium},
           {"SmallBannerIDLow", &InitializeAdsManager::SmallBannerIDLow},
           {"AdaptiveBannerID", &InitializeAdsManager::AdaptiveBannerID},
           {"AdaptiveBannerIDMedium", &InitializeAdsManager::AdaptiveBannerIDMedium},
           {"AdaptiveBannerIDLow", &InitializeAdsManager::AdaptiveBannerIDLow},
           {"NativeAdvanceID", &InitializeAdsManager::NativeAdvanceID},
           {"RectBannerID", &InitializeAdsManager::RectBannerID},
           {"RectBannerIDMedium", &InitializeAdsManager::RectBannerIDMedium},
           {"RectBannerIDLow", &InitializeAdsManager::RectBannerIDLow},
           {"InterstitialID", &InitializeAdsManager::InterstitialID},
           {"InterstitialIDMedium", &InitializeAdsManager::InterstitialIDMedium},
           {"InterstitialIDLow", &InitializeAdsManager::InterstitialIDLow},
           {"RewardedID", &InitializeAdsManager::RewardedID},
           {"RewardedIDMedium", &InitializeAdsManager::RewardedIDMedium},
           {"RewardedIDLow", &InitializeAdsManager::RewardedIDLow},
           {"myFallbackGameID", &InitializeAdsManager::myFallbackGameID},
       })
    this->*field = r.string(key, this->*field);
  // Positions are not strings, so they go through readPos instead of the table. With no key given,
  // the header's defaults stay: TopCenter for the small and adaptive banners, BottomLeft for the
  // rectangle.
  SmallBannerPosition = readPos(r, "SmallBannerPosition", SmallBannerPosition);
  AdaptiveBannerPosition = readPos(r, "AdaptiveBannerPosition", AdaptiveBannerPosition);
  RectBannerPosition = readPos(r, "RectBannerPosition", RectBannerPosition);
}

}  // namespace rf::game
