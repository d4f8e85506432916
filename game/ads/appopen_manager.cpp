// AppopenManager: load, show and the five events of a shown app-open ad.
#include "game/ads/appopen_manager.h"

#include "engine/core/log.h"
#include "game/ads/main_thread.h"

namespace rf::game {

using namespace sdk::ads;

// Runs one app-open ad at a time through load, show and reload. A load fills the ad field, a show
// hooks up the event handlers and marks that ad as presenting, and a dismissal or failed
// presentation clears both and loads again. SDK callbacks are posted to the main thread and hold
// the manager weakly, so one that arrives after it is gone does nothing. The state is a
// function-local static, built on first call, because a static reference in the manager's header
// is bound to it during static initialization.
AdsState& adsState() {
  static AdsState s;
  return s;
}

AppopenManager& AppopenManager::Instance() {
  // Shared ownership is required: weak_from_this() in the load and show paths would otherwise give
  // an empty pointer and every callback would be skipped.
  if (!instance) instance = std::make_shared<AppopenManager>();
  return *instance;
}

void AppopenManager::LoadAd() {
  AdRequest request;
  std::weak_ptr<AppopenManager> self = weak_from_this();
  AppOpenAd::load(AdmobAppOpenID, ScreenOrientation::LandscapeLeft, request,
                  [self](std::shared_ptr<AppOpenAd> loaded, std::optional<AdError> error) {
                    // Raised on the SDK's worker thread.
                    sdk::post([self, loaded, error] {
                      auto m = self.lock();
                      if (!m) return;
                      if (error) {
                        // No fill or no network is an outcome of the ad
                        // service, not a fault of the game: a warning, as
                        // for every other format.
                        log::warning("Failed to load the ad. (reason: " + error->message + ")");
                        return;
                      }
                      m->ad = loaded;
                    });
                  });
}

void AppopenManager::ShowAdIfAvailable() {
  // Availability is tested first, since with no ad both pointers are null and would compare equal.
  // Two calls in one frame: the first sets presenting_, so the second returns here although
  // isShowingAd is still false.
  if (!IsAdAvailable() || isShowingAd || presenting_ == ad) return;
  std::weak_ptr<AppopenManager> self = weak_from_this();
  ad->OnAdDidDismissFullScreenContent +=
      onMainThread(self, &AppopenManager::HandleAdDidDismissFullScreenContent);
  ad->OnAdFailedToPresentFullScreenContent +=
      onMainThread(self, &AppopenManager::HandleAdFailedToPresentFullScreenContent);
  ad->OnAdDidPresentFullScreenContent +=
      onMainThread(self, &AppopenManager::HandleAdDidPresentFullScreenContent);
  ad->OnAdDidRecordImpression += onMainThread(self, &AppopenManager::HandleAdDidRecordImpression);
  ad->OnPaidEvent += onMainThread(self, &AppopenManager::HandlePaidEvent);
  // Set before show(), so the ad already counts as presenting when its events arrive.
  presenting_ = ad;
  ad->show();
}

void AppopenManager::HandleAdDidPresentFullScreenContent(Ad&, const EventArgs&) {
  log::info("Displayed app open ad");
  isShowingAd = true;
}

void AppopenManager::HandleAdDidDismissFullScreenContent(Ad&, const EventArgs&) {
  log::info("Closed app open ad");
  isShowingAd = false;
  // Dropping the used ad makes show requests return early until the new load delivers.
  ad = nullptr;
  presenting_ = nullptr;
  LoadAd();
}

void AppopenManager::HandleAdFailedToPresentFullScreenContent(Ad&, const AdErrorEventArgs& e) {
  log::warning("Failed to present the ad (reason: " + e.error.message + ")");
  ad = nullptr;
  presenting_ = nullptr;
  LoadAd();
}

void AppopenManager::HandleAdDidRecordImpression(Ad&, const EventArgs&) {
  log::info("Recorded ad impression");
}

void AppopenManager::HandlePaidEvent(Ad&, const AdValueEventArgs& e) {
  // The line has no closing parenthesis.
  log::info("Received paid event. (currency: " + e.adValue.currencyCode +
            ", value: " + std::to_string(e.adValue.value));
}

}  // namespace rf::game
