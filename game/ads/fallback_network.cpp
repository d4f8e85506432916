// AdsManager: the fallback ad network, asked for interstitials and rewarded
// videos when no tier of the primary network has one loaded. The manager is
// the fallback SDK's listener for initialization, loads and shows; the SDK
// calls it on the main thread.
#include <utility>

#include "engine/core/log.h"
#include "engine/device/device.h"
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
  fallbackStartFailed_ = false;
  LoadFallbackAD();
}

void AdsManager::OnFallbackInitializationFailed(InitializationError error, std::string message) {
  // An offline start fails it: an outcome of the network, not a fault of the
  // game, so a warning (a missing game id above is the game's own error).
  log::warning(std::string("Fallback ad network initialization failed: ") + errorName(error) + " - " +
               message);
  fallbackStartFailed_ = error != InitializationError::InvalidArgument;
  fallbackFailedOffline_ = device::internetReachability() == device::Reachability::NotReachable;
}

void AdsManager::restartFallbackIfReachable() {
  if (!fallbackStartFailed_ || device::internetReachability() == device::Reachability::NotReachable) return;
  fallbackStartFailed_ = false;
  log::info("The internet is reachable: starting the fallback ad network again");
  InitializeFallbackAds();
}

void AdsManager::update() {
  if (fallbackFailedOffline_) restartFallbackIfReachable();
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
  restartFallbackIfReachable();
  sdk::fallback::show(fallbackInterstitialZone, this);
}

void AdsManager::ShowFallbackRewardedVideo() {
  restartFallbackIfReachable();
  sdk::fallback::show(fallbackRewardedZone, this);
}

void AdsManager::OnFallbackShowFailure(std::string adUnitId, ShowError error, std::string message) {
  // A request that fails (say, a second one while a video plays) leaves the
  // reward of the video on screen alone.
  log::warning("Error showing Ad Unit " + adUnitId + ": " + errorName(error) + " - " + message);
  // A unit whose load failed is asked again, so that a later show finds it.
  if (error == ShowError::NotReady) sdk::fallback::load(adUnitId, this);
}

// A rewarded video that really started is owed its reward when it completes.
void AdsManager::OnFallbackShowStart(std::string adUnitId) {
  if (adUnitId == fallbackRewardedZone) fallbackAwaitingReward_ = true;
}
void AdsManager::OnFallbackShowClick(std::string) {}

void AdsManager::OnFallbackShowComplete(std::string adUnitId, CompletionState state) {
  if (adUnitId != fallbackRewardedZone) {
    // A shown unit must be loaded again before its next show.
    if (adUnitId == fallbackInterstitialZone) sdk::fallback::load(fallbackInterstitialZone, this);
    return;
  }
  // One reward a shown video: a repeated completion is dropped.
  const bool awaiting = std::exchange(fallbackAwaitingReward_, false);
  // Watched or skipped, the next video needs a new load.
  if (awaiting) sdk::fallback::load(fallbackRewardedZone, this);
  if (state != CompletionState::Completed) return;
  if (!awaiting) {
    log::warning("Fallback rewarded video completed again or without a show, dropped");
    return;
  }
  log::info("Fallback rewarded video completed");
  GiveRewardsMine(rewardType);
}

}  // namespace rf::game
