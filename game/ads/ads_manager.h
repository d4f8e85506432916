// AdsManager: the one process-wide ad manager through which every screen
// requests and shows ads. It lives on the object "AdsManager", which survives
// scene loads, and is reached through AdsManager::Instance().
//
// Each format of the primary SDK (small, adaptive and rectangle banner,
// interstitial, rewarded video) has three ad units in priority tiers High,
// Medium and Low; a show takes the highest tier whose ad has loaded. When no
// tier has an interstitial or a rewarded video, the fallback network is asked.
// A watched rewarded video grants the reward of its reward code (rewardType):
//   1 skip the level, 2 continue the level, 3 twenty coins in the menu,
//   4 twenty coins on the gameplay coins panel.
//
// Threads: the primary SDK raises its events on its worker thread; every
// handler below is called on the main thread, through the SDK's main-thread
// queue (drained every frame, whatever the time scale). The fallback SDK
// calls its listener on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/sdk/ads.h"
#include "engine/sdk/fallback.h"
#include "game/ads/ads_state.h"

namespace rf::game {

// Design-time banner positions.
enum class BannerPos : int32_t {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  Centered = 3,
  CenterLeft = 4,
  CenterRight = 5,
  BottomLeft = 6,
  BottomCenter = 7,
  BottomRight = 8,
};

// Converts a design-time position into a screen anchor and writes its log
// line ("Top Center", "BottomLeft", ...). The SDK has seven anchors, so
// CenterLeft and CenterRight land at the centre. A value outside 0..8 writes
// nothing and leaves `anchor` as it was.
void convertBannerPos(BannerPos pos, sdk::ads::AdPosition& anchor);
// "TopCenter" -> BannerPos::TopCenter; nullopt for an unknown name.
std::optional<BannerPos> bannerPosFromName(std::string_view name);

class AdsManager : public Component,
                   public sdk::fallback::InitializationListener,
                   public sdk::fallback::LoadListener,
                   public sdk::fallback::ShowListener {
 public:
  using Ad = sdk::ads::Ad;
  using EventArgs = sdk::ads::EventArgs;
  using AdErrorEventArgs = sdk::ads::AdErrorEventArgs;
  using BannerHandle = std::shared_ptr<sdk::ads::BannerView>;
  using InterstitialHandle = std::shared_ptr<sdk::ads::InterstitialAd>;
  using RewardedHandle = std::shared_ptr<sdk::ads::RewardedAd>;

  BannerPos Banner_Position = BannerPos::TopCenter;
  BannerPos AdaptiveBanner_Position = BannerPos::TopCenter;
  BannerPos RectBanner_Position = BannerPos::BottomLeft;
  std::string AdmobBannerID, AdmobBannerIDMedium, AdmobBannerIDLow;
  std::string AdmobAdaptiveBannerID, AdmobAdaptiveBannerIDMedium, AdmobAdaptiveBannerIDLow;
  std::string RectBannerID, RectBannerIDMedium, RectBannerIDLow;
  std::string AdmobNativeAdvanceID;
  std::string AdmobIntersID, AdmobIntersIDMedium, AdmobIntersIDLow;
  std::string myAdmobRewardedID, myAdmobRewardedIDMedium, myAdmobRewardedIDLow;
  std::string FallbackGameID;
  std::string fallbackRewardedZone = "Rewarded_Android";
  std::string fallbackInterstitialZone = "Interstitial_Android";
  BannerHandle bannerView, bannerViewMedium, bannerViewLow;
  BannerHandle adaptivebannerView, adaptivebannerViewMedium, adaptivebannerViewLow;
  BannerHandle rectBannerView, rectBannerViewMedium, rectBannerViewLow;
  InterstitialHandle interstitial, interstitialMedium, interstitialLow;
  RewardedHandle rewardBasedVideo, rewardBasedVideoMedium, rewardBasedVideoLow;
  static inline Ref<AdsManager> instance;
  static inline bool& isInitialized = adsState().isInitialized;  // the start-up sequence has run this run
  int32_t rewardType = 0;  // reward code of the rewarded video last asked for
  sdk::ads::AdPosition BannerPosition = sdk::ads::AdPosition::Top;
  sdk::ads::AdPosition AdaptiveBannerPosition = sdk::ads::AdPosition::Top;
  sdk::ads::AdPosition RectBannerPosition = sdk::ads::AdPosition::Top;
  bool SmallBannerHigh_IsLoaded = false, AdaptiveBannerHigh_IsLoaded = false, RectBannerHigh_IsLoaded = false;
  bool SmallBannerMedium_IsLoaded = false, AdaptiveBannerMedium_IsLoaded = false,
       RectBannerMedium_IsLoaded = false;
  bool SmallBannerLow_IsLoaded = false, AdaptiveBannerLow_IsLoaded = false, RectBannerLow_IsLoaded = false;

  // The manager; creates the object "AdsManager" (kept across scene loads)
  // with a fresh manager when there is none or it was destroyed.
  static AdsManager& Instance();

  // The start-up sequence: request configuration, the SDK's initialization,
  // the three anchors, every tier of every format, the native ad, the
  // app-open ad and, last, the fallback network. Runs once per process.
  void InitializeAds();

  // ---- banners ----
  void ShowBannerTop();
  void ShowAdaptiveBannerTop();
  void ShowBannerRectangle();
  void HideAdmobBannerTop();
  void HideAdaptiveBannerTop();
  void HideAdmobBannerRectangle();
  void HideAllBannerAds();
  void DestroyAdmobBannerTop();
  void DestroyAdaptiveBannerTop();
  void DestroyAdmobRectangle();
  void SmallHandleOnAdLoadedHigh(Ad& sender, const EventArgs& e);
  void SmallHandleOnAdFailedToLoadHigh(Ad& sender, const AdErrorEventArgs& e);
  void AdaptiveHandleOnAdLoadedHigh(Ad& sender, const EventArgs& e);
  void AdaptiveHandleOnAdFailedToLoadHigh(Ad& sender, const AdErrorEventArgs& e);
  void RectHandleOnAdLoadedHigh(Ad& sender, const EventArgs& e);
  void RectHandleOnAdFailedToLoadHigh(Ad& sender, const AdErrorEventArgs& e);
  void SmallHandleOnAdLoadedMedium(Ad& sender, const EventArgs& e);
  void SmallHandleOnAdFailedToLoadMedium(Ad& sender, const AdErrorEventArgs& e);
  void AdaptiveHandleOnAdLoadedMedium(Ad& sender, const EventArgs& e);
  void AdaptiveHandleOnAdFailedToLoadMedium(Ad& sender, const AdErrorEventArgs& e);
  void RectHandleOnAdLoadedMedium(Ad& sender, const EventArgs& e);
  void RectHandleOnAdFailedToLoadMedium(Ad& sender, const AdErrorEventArgs& e);
  void SmallHandleOnAdLoadedLow(Ad& sender, const EventArgs& e);
  void SmallHandleOnAdFailedToLoadLow(Ad& sender, const AdErrorEventArgs& e);
  void AdaptiveHandleOnAdLoadedLow(Ad& sender, const EventArgs& e);
  void AdaptiveHandleOnAdFailedToLoadLow(Ad& sender, const AdErrorEventArgs& e);
  void RectHandleOnAdLoadedLow(Ad& sender, const EventArgs& e);
  void RectHandleOnAdFailedToLoadLow(Ad& sender, const AdErrorEventArgs& e);

  // ---- interstitials ----
  void ShowInterstitial();
  void HideInterstitial() {}
  void DestroyInterstitial();  // the High tier's only
  void HandleOnAdLoaded(Ad& sender, const EventArgs& e);
  void HandleOnAdFailedToLoad(Ad& sender, const AdErrorEventArgs& e);
  void HandleOnAdOpening(Ad& sender, const EventArgs& e);
  void HandleOnAdClosed(Ad& sender, const EventArgs& e);

  // ---- rewarded videos ----
  bool CheckRewardedVideo() { return true; }
  // Remembers the reward code, then shows the best loaded rewarded video or,
  // when no tier has one, requests every tier again and asks the fallback
  // network's.
  void ShowRewardBasedVideo(int myrewardType);
  void HandleRewardedAdLoaded(Ad& sender, const EventArgs& e);
  void HandleRewardedAdFailedToLoad(Ad& sender, const AdErrorEventArgs& e);
  void HandleRewardedAdOpening(Ad& sender, const EventArgs& e);
  void HandleRewardedAdFailedToShow(Ad& sender, const AdErrorEventArgs& e);
  void HandleRewardedAdClosed(Ad& sender, const EventArgs& e);
  void HandleUserEarnedReward(Ad& sender, const sdk::ads::Reward& reward);
  // Grants the reward of rewardType.
  void GiveReward();

  // ---- fallback network ----
  void LoadFallbackAD();
  void ShowFallbackAds();
  void ShowFallbackRewardedVideo();
  void OnFallbackInitializationComplete() override;
  void OnFallbackInitializationFailed(sdk::fallback::InitializationError error, std::string message) override;
  void OnFallbackAdLoaded(std::string adUnitId) override;
  void OnFallbackAdFailedToLoad(std::string adUnitId, sdk::fallback::LoadError error,
                                std::string message) override;
  void OnFallbackShowFailure(std::string adUnitId, sdk::fallback::ShowError error,
                             std::string message) override;
  void OnFallbackShowStart(std::string adUnitId) override;
  void OnFallbackShowClick(std::string adUnitId) override;
  void OnFallbackShowComplete(std::string adUnitId, sdk::fallback::CompletionState state) override;

  // ---- app-open ----
  void ShowAppOpen();

  // Starts the fallback network again once the internet is reachable, when
  // its start failed while it was not.
  void update() override;

 private:
  void RequestBanner();
  void RequestBannerMedium();
  void RequestBannerLow();
  void RequestInterstitial(std::string IntersHigh);
  void RequestInterstitialMedium(std::string IntersMedium);
  void RequestInterstitialLow(std::string IntersLow);
  void RequestRewardBasedVideo();
  void RequestRewardBasedVideoMedium();
  void RequestRewardBasedVideoLow();
  void GiveRewardsMine(int a);
  void InvokeNext();
  void InitializeFallbackAds();
  void RequestNativeAd();
  void HandleNativeAdLoaded(Ad& sender, const sdk::ads::NativeAdEventArgs& e);
  void HandleNativeAdFailedToLoad(Ad& sender, const AdErrorEventArgs& e);
  // Not subscribed to the SDK's application-state notifications: app-open
  // ads show only when the splash's loading screen asks.
  void OnAppStateChanged(sdk::ads::AppState state);

  struct BannerTier;
  void requestTier(const BannerTier& tier);
  InterstitialHandle makeInterstitial(const std::string& unit);
  RewardedHandle makeRewarded(const std::string& unit);

  std::shared_ptr<sdk::ads::AdLoader> nativeLoader_;

  // The rewarded videos shown and not rewarded yet. A video grants its reward
  // once, on its own earned-reward event, however often or late the SDK
  // raises it; a repeat, or the event of a video never shown, is dropped.
  std::vector<std::weak_ptr<sdk::ads::Ad>> awaitingReward_;
  bool fallbackAwaitingReward_ = false;
  // The fallback network's start failed: restart it when the internet is
  // reachable (at once if it was unreachable then, else at the next ask).
  bool fallbackStartFailed_ = false;
  bool fallbackFailedOffline_ = false;
  void restartFallbackIfReachable();
  void showRewarded(const RewardedHandle& ad);
  bool takeAwaitingReward(const Ad& sender);
};

}  // namespace rf::game
