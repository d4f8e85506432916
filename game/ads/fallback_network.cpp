// AdsManager: the fallback ad network, asked for interstitials and rewarded
// videos when no tier of the primary network has one loaded. The manager is
// the fallback SDK's listener for initialization, loads and shows; the SDK
// calls it on the main thread.
#include <utility>

#include "engine/core/log.h"
#include "game/ads/ads_manager.h"

namespace rf::game {

using namespace sdk::fallback;

void AdsManager::InitializeFallbackAds() {
  if (FallbackGameID.empty()) {
    log::error("Fallback ad network cannot be initialized: the game id is null or empty");
    return;
  }
  log::info("Initializing the fallback ad network with game id " + FallbackGameID + ", test mode disabled");
  sdk::fallback::initialize(FallbackGameID, false, this);
}

void AdsManager::OnFallbackInitializationComplete() {
  log::info("Fallback ad network initialization complete");
  LoadFallbackAD();
}

void AdsManager::OnFallbackInitializationFailed(InitializationError error, std::string message) {
  // An offline start fails it: an outcome of the network, not a fault of the
  // game, so a warning (a missing game id above is the game's own error).
  log::warning(std::string("Fallback ad network initialization failed: ") + errorName(error) + " - " +
               message);
}

void AdsManager::LoadFallbackAD() {
  sdk::fallback::load(fallbackInterstitialZone, this);
  sdk::fallback::load(fallbackRewardedZone, this);
}

void AdsManager::OnFallbackAdLoaded(std::string adUnitId) {
  log::info("Ad Loaded: " + adUnitId);
}

void AdsManager::OnFallbackAdFailedToLoad(std::string adUnitId, LoadError error, std::string message) {
  log::warning("Error loading Ad Unit: " + adUnitId + " - " + errorName(error) + " - " + message);
}

void AdsManager::ShowFallbackAds() {
  sdk::fallback::show(fallbackInterstitialZone, this);
}

void AdsManager::ShowFallbackRewardedVideo() {
  sdk::fallback::show(fallbackRewardedZone, this);
}

void AdsManager::OnFallbackShowFailure(std::string adUnitId, ShowError error, std::string message) {
  // A request that fails (say, a second one while a video plays) leaves the
  // reward of the video on screen alone.
  log::warning("Error showing Ad Unit " + adUnitId + ": " + errorName(error) + " - " + message);
}

// A rewarded video that really started is owed its reward when it completes.
void AdsManager::OnFallbackShowStart(std::string adUnitId) {
  if (adUnitId == fallbackRewardedZone) fallbackAwaitingReward_ = true;
}
void AdsManager::OnFallbackShowClick(std::string) {}

void AdsManager::OnFallbackShowComplete(std::string adUnitId, CompletionState state) {
  if (adUnitId != fallbackRewardedZone) return;  // a finished interstitial needs nothing
  // One reward a shown video: a repeated completion is dropped.
  const bool awaiting = std::exchange(fallbackAwaitingReward_, false);
  if (state != CompletionState::Completed) return;
  if (!awaiting) {
    log::warning("Fallback rewarded video completed again or without a show, dropped");
    return;
  }
  log::info("Fallback rewarded video completed");
  GiveRewardsMine(rewardType);
  sdk::fallback::load(fallbackRewardedZone, this);
}

}  // namespace rf::game
