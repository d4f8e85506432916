// AppopenManager: keeps at most one app-open ad loaded, shows it when asked
// and loads the next one as soon as the shown one is dismissed or cannot be
// presented. A plain object, one per process (not a component): it survives
// every scene load.
//
// States: empty (no ad), ready (ad loaded, nothing showing), showing (after
// the presented event). A failed load leaves it empty for good: loads start
// only at start-up and after a shown ad ends.
#pragma once

#include <memory>
#include <string>

#include "engine/sdk/ads.h"
#include "game/ads/ads_state.h"

namespace rf::game {

class AppopenManager : public std::enable_shared_from_this<AppopenManager> {
 public:
  std::string AdmobAppOpenID;
  static inline std::shared_ptr<AppopenManager>& instance = adsState().appOpen;
  std::shared_ptr<sdk::ads::AppOpenAd> ad;  // loaded and not yet shown; null when none
  bool isShowingAd = false;

  // The manager, created on first use.
  static AppopenManager& Instance();

  void LoadAd();
  // Shows the loaded ad unless there is none or one is on screen already.
  void ShowAdIfAvailable();

 private:
  bool IsAdAvailable() const { return ad != nullptr; }
  void HandleAdDidDismissFullScreenContent(sdk::ads::Ad& sender, const sdk::ads::EventArgs& e);
  void HandleAdFailedToPresentFullScreenContent(sdk::ads::Ad& sender, const sdk::ads::AdErrorEventArgs& e);
  void HandleAdDidPresentFullScreenContent(sdk::ads::Ad& sender, const sdk::ads::EventArgs& e);
  void HandleAdDidRecordImpression(sdk::ads::Ad& sender, const sdk::ads::EventArgs& e);
  void HandlePaidEvent(sdk::ads::Ad& sender, const sdk::ads::AdValueEventArgs& e);

  // The ad whose show was asked for and has not ended yet: a second request
  // in the same frame, before its presented event, must not show it again.
  std::shared_ptr<sdk::ads::AppOpenAd> presenting_;
};

}  // namespace rf::game
