// AdsManager: interstitials and rewarded videos in three tiers, with the
// fallback network when no tier has an ad loaded.
#include <charconv>

#include "engine/core/log.h"
#include "game/ads/ads_manager.h"
#include "game/ads/main_thread.h"

namespace rf::game {

using namespace sdk::ads;

namespace {

// "10" for 10.0, "2.5" for 2.5: the shortest text that reads back the same.
std::string amountText(double amount) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, amount);
  return std::string(buf, r.ptr);
}

template <class H>
bool loadedAd(const H& h) {
  return h && h->isLoaded();
}

// The tier order of both full-screen formats: the first tier (high, medium,
// low) with an ad loaded shows it and asks its tier for the next one; with
// none loaded every tier asks again (a tier whose load failed, offline or
// without a fill, is never asked otherwise) and the fallback network shows.
template <class Handle, class Show, class Request, class Fallback>
void showFirstLoaded(const Handle* const (&tiers)[3], Show show, Request request, Fallback fallback) {
  for (int tier = 0; tier < 3; ++tier)
    if (loadedAd(*tiers[tier])) {
      show(*tiers[tier]);
      request(tier);
      return;
    }
  for (int tier = 0; tier < 3; ++tier) request(tier);
  fallback();
}

}  // namespace

// ---------------- interstitials ----------------

AdsManager::InterstitialHandle AdsManager::makeInterstitial(const std::string& unit) {
  // The object it replaces is not destroyed: an ad on screen runs to its end
  // on it, and the SDK keeps it until its closed event.
  auto ad = InterstitialAd::create(unit);
  ad->OnAdLoaded += onMainThread(this, &AdsManager::HandleOnAdLoaded);
  ad->OnAdFailedToLoad += onMainThread(this, &AdsManager::HandleOnAdFailedToLoad);
  ad->OnAdOpening += onMainThread(this, &AdsManager::HandleOnAdOpening);
  ad->OnAdClosed += onMainThread(this, &AdsManager::HandleOnAdClosed);
  ad->loadAd(AdRequest{});
  return ad;
}

void AdsManager::RequestInterstitial(std::string IntersHigh) {
  interstitial = makeInterstitial(IntersHigh);
}
void AdsManager::RequestInterstitialMedium(std::string IntersMedium) {
  interstitialMedium = makeInterstitial(IntersMedium);
}
void AdsManager::RequestInterstitialLow(std::string IntersLow) {
  interstitialLow = makeInterstitial(IntersLow);
}

void AdsManager::ShowInterstitial() {
  const InterstitialHandle* const tiers[3] = {&interstitial, &interstitialMedium, &interstitialLow};
  showFirstLoaded(
      tiers, [](const InterstitialHandle& ad) { ad->show(); },
      [this](int tier) {
        if (tier == 0) RequestInterstitial(AdmobIntersID);
        if (tier == 1) RequestInterstitialMedium(AdmobIntersIDMedium);
        if (tier == 2) RequestInterstitialLow(AdmobIntersIDLow);
      },
      [this] { ShowFallbackAds(); });
}

void AdsManager::DestroyInterstitial() {
  if (interstitial) interstitial->destroy();
}

void AdsManager::HandleOnAdLoaded(Ad&, const EventArgs&) {
  log::info("HandleAdLoaded event received");
}
void AdsManager::HandleOnAdFailedToLoad(Ad&, const AdErrorEventArgs&) {
  log::warning("HandleFailedToReceiveAd event received with message");
}
void AdsManager::HandleOnAdOpening(Ad&, const EventArgs&) {
  log::info("HandleAdOpening event received");
}
void AdsManager::HandleOnAdClosed(Ad&, const EventArgs&) {
  log::info("HandleAdClosed event received");
}

// ---------------- rewarded videos ----------------

AdsManager::RewardedHandle AdsManager::makeRewarded(const std::string& unit) {
  // As for interstitials, the replaced object lives on until its video ends,
  // so a reward earned on it still arrives.
  auto ad = RewardedAd::create(unit);
  ad->OnAdLoaded += onMainThread(this, &AdsManager::HandleRewardedAdLoaded);
  ad->OnAdFailedToLoad += onMainThread(this, &AdsManager::HandleRewardedAdFailedToLoad);
  ad->OnAdOpening += onMainThread(this, &AdsManager::HandleRewardedAdOpening);
  ad->OnAdFailedToShow += onMainThread(this, &AdsManager::HandleRewardedAdFailedToShow);
  ad->OnUserEarnedReward += onMainThread(this, &AdsManager::HandleUserEarnedReward);
  ad->OnAdClosed += onMainThread(this, &AdsManager::HandleRewardedAdClosed);
  ad->loadAd(AdRequest{});
  return ad;
}

void AdsManager::RequestRewardBasedVideo() {
  rewardBasedVideo = makeRewarded(myAdmobRewardedID);
}
void AdsManager::RequestRewardBasedVideoMedium() {
  rewardBasedVideoMedium = makeRewarded(myAdmobRewardedIDMedium);
}
void AdsManager::RequestRewardBasedVideoLow() {
  rewardBasedVideoLow = makeRewarded(myAdmobRewardedIDLow);
}

void AdsManager::ShowRewardBasedVideo(int myrewardType) {
  rewardType = myrewardType;
  const RewardedHandle* const tiers[3] = {&rewardBasedVideo, &rewardBasedVideoMedium, &rewardBasedVideoLow};
  showFirstLoaded(
      tiers, [this](const RewardedHandle& ad) { showRewarded(ad); },
      [this](int tier) {
        if (tier == 0) RequestRewardBasedVideo();
        if (tier == 1) RequestRewardBasedVideoMedium();
        if (tier == 2) RequestRewardBasedVideoLow();
      },
      [this] { ShowFallbackRewardedVideo(); });
}

void AdsManager::showRewarded(const RewardedHandle& ad) {
  awaitingReward_.push_back(ad);
  ad->show();
}

bool AdsManager::takeAwaitingReward(const Ad& sender) {
  bool found = false;
  std::erase_if(awaitingReward_, [&](const std::weak_ptr<Ad>& w) {
    auto a = w.lock();
    if (!found && a.get() == &sender) return found = true;
    return !a;  // gone: it can raise nothing more
  });
  return found;
}

void AdsManager::HandleRewardedAdLoaded(Ad&, const EventArgs&) {
  log::info("HandleRewardedAdLoaded event received");
}
void AdsManager::HandleRewardedAdFailedToLoad(Ad&, const AdErrorEventArgs&) {
  // The name of the failure event's type; the SDK's message is left out.
  log::warning("HandleRewardedAdFailedToLoad event received with message: AdErrorEventArgs");
}
void AdsManager::HandleRewardedAdOpening(Ad&, const EventArgs&) {
  log::info("HandleRewardedAdOpening event received");
}
void AdsManager::HandleRewardedAdFailedToShow(Ad& sender, const AdErrorEventArgs& e) {
  log::warning("HandleRewardedAdFailedToShow event received with message: " + e.error.message);
  takeAwaitingReward(sender);
}
void AdsManager::HandleRewardedAdClosed(Ad&, const EventArgs&) {
  log::info("HandleRewardedAdClosed event received");
}

void AdsManager::HandleUserEarnedReward(Ad& sender, const Reward& reward) {
  log::info("HandleRewardedAdRewarded event received for " + amountText(reward.amount) + " " + reward.type);
  if (!takeAwaitingReward(sender)) {
    log::warning("rewarded video: an earned-reward event of a video not shown or rewarded already, dropped");
    return;
  }
  log::debug("rewarded video: user earned the reward");
  GiveRewardsMine(rewardType);
}

void AdsManager::GiveReward() {
  GiveRewardsMine(rewardType);
}

}  // namespace rf::game
