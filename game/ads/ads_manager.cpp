// AdsManager: creation, the start-up sequence, the banner anchors, and the
// nine banners (three formats in three tiers).
#include "game/ads/ads_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "game/ads/appopen_manager.h"
#include "game/ads/main_thread.h"

namespace rf::game {

using namespace sdk::ads;

namespace {

// One row serves both directions: bannerPosFromName() searches by `name`, convertBannerPos() by
// `pos`. The log text is kept apart because it is not always the name, as with "TopLeft" and "Top
// Left".
struct PosRow {
  BannerPos pos;
  const char* name;
  AdPosition anchor;
  const char* logLine;
};
constexpr PosRow kPositions[] = {
    {BannerPos::TopLeft, "TopLeft", AdPosition::TopLeft, "Top Left"},
    {BannerPos::TopCenter, "TopCenter", AdPosition::Top, "Top Center"},
    {BannerPos::TopRight, "TopRight", AdPosition::TopRight, "Top Right"},
    {BannerPos::Centered, "Centered", AdPosition::Center, "Centered"},
    {BannerPos::CenterLeft, "CenterLeft", AdPosition::Center, "CenterLeft"},
    {BannerPos::CenterRight, "CenterRight", AdPosition::Center, "CenterRight"},
    {BannerPos::BottomLeft, "BottomLeft", AdPosition::BottomLeft, "BottomLeft"},
    {BannerPos::BottomCenter, "BottomCenter", AdPosition::Bottom, "BottomCenter"},
    {BannerPos::BottomRight, "BottomRight", AdPosition::BottomRight, "BottomRight"},
};

// Picks one banner by tier: High if its flag is set, else Medium if its flag is set, else Low.
// With High failed and Medium loaded, `m` is shown. Low is taken without a flag of its own, and an
// empty handle, as before the start-up sequence has run, shows nothing.
void showBest(bool high, bool medium, const AdsManager::BannerHandle& h, const AdsManager::BannerHandle& m,
              const AdsManager::BannerHandle& l) {
  const AdsManager::BannerHandle& b = high ? h : medium ? m : l;
  if (b) b->show();
}

// Hides all three tiers, not just the best one, because the best can change between a show and a
// hide. If Low was shown and High loads afterwards, hiding High alone would leave Low on the
// screen.
void hideAll(const AdsManager::BannerHandle& h, const AdsManager::BannerHandle& m,
             const AdsManager::BannerHandle& l) {
  // Iterates over pointers so that the shared handles are not copied.
  for (auto* b : {&h, &m, &l})
    if (*b) (*b)->hide();
}

void loaded(bool& flag) {
  log::info("HandleAdLoaded event received");
  flag = true;
}

// Clearing the flag makes the next show fall through to a lower tier. The reason for the failure
// goes to the log and is not kept.
void failed(bool& flag, const AdErrorEventArgs& e) {
  log::warning("HandleFailedToReceiveAd event received with message: " + e.error.message);
  flag = false;
}

}  // namespace

void convertBannerPos(BannerPos pos, AdPosition& anchor) {
  for (const PosRow& r : kPositions)
    if (r.pos == pos) {
      anchor = r.anchor;
      log::info(r.logLine);
      return;
    }
}

// The match is exact and case-sensitive, against the table's names and not its log texts:
// "TopCenter" is found, "Top Center" is not.
std::optional<BannerPos> bannerPosFromName(std::string_view name) {
  for (const PosRow& r : kPositions)
    if (name == r.name) return r.pos;
  return std::nullopt;
}

AdsManager& AdsManager::Instance() {
  // A manager already marked for destruction counts as absent, because the reference can still
  // resolve to it until it is really gone.
  if (AdsManager* m = instance.get(); m && !m->object().destroyPending()) return *m;
  Object* o = Engine::get().create("AdsManager");
  // Without this the next scene load would take the manager away, along with the ads and loaded
  // flags it holds.
  o->keepAcrossScenes();
  instance = o->add<AdsManager>();
  return *instance.get();
}

void AdsManager::InitializeAds() {
  // The flag is static, so a manager created after the first was destroyed does not repeat the
  // sequence. Its handles stay empty, and its banner shows do nothing.
  if (isInitialized) return;
  // Set before any work, so a call made while the sequence is still running returns at once.
  isInitialized = true;
  setiOSAppPauseOnBackground(true);
  // The configuration is applied before the SDK is initialized and before the first request goes
  // out, so that it covers all of them.
  RequestConfiguration config;
  config.tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
  config.sameAppKeyEnabled = true;
  setRequestConfiguration(config);
  // The requests below go out at once, not when the initialization completes.
  initialize([](const InitializationStatus&) {});
  // The anchors have to be settled before the banners are requested, since requestTier() hands
  // them to the views at creation. Changing a position field after this point does not move an
  // existing banner.
  convertBannerPos(Banner_Position, BannerPosition);
  convertBannerPos(RectBanner_Position, RectBannerPosition);
  convertBannerPos(AdaptiveBanner_Position, AdaptiveBannerPosition);
  // Every tier is requested up front instead of waiting for a higher one to fail, so a lower tier
  // can be ready by the time a show needs it.
  RequestBanner();
  RequestBannerMedium();
  RequestBannerLow();
  RequestInterstitial(AdmobIntersID);
  RequestInterstitialMedium(AdmobIntersIDMedium);
  RequestInterstitialLow(AdmobIntersIDLow);
  RequestRewardBasedVideo();
  RequestRewardBasedVideoMedium();
  RequestRewardBasedVideoLow();
  RequestNativeAd();
  AppopenManager::Instance().LoadAd();
  // Started here so that the fallback shows have a network to ask.
  InitializeFallbackAds();
}

// ---------------- banners ----------------

struct AdsManager::BannerTier {
  // The tier is described by pointers to members, which lets one requestTier() serve High, Medium
  // and Low: `this->*t.smallId` reads whichever unit id the tier names.
  std::string AdsManager::*smallId;
  std::string AdsManager::*adaptiveId;
  std::string AdsManager::*rectId;
  BannerHandle AdsManager::*small;
  BannerHandle AdsManager::*adaptive;
  BannerHandle AdsManager::*rect;
  // Each tier and format has its own pair of handlers, because the handler that is called is what
  // tells which flag to change.
  void (AdsManager::*smallLoaded)(Ad&, const EventArgs&);
  void (AdsManager::*smallFailed)(Ad&, const AdErrorEventArgs&);
  void (AdsManager::*adaptiveLoaded)(Ad&, const EventArgs&);
  void (AdsManager::*adaptiveFailed)(Ad&, const AdErrorEventArgs&);
  void (AdsManager::*rectLoaded)(Ad&, const EventArgs&);
  void (AdsManager::*rectFailed)(Ad&, const AdErrorEventArgs&);
};

// Creates the three views of one tier, attaches their handlers and starts their loads. Nothing is
// shown here; a banner appears through the show methods.
void AdsManager::requestTier(const BannerTier& t) {
  AdSize adaptiveSize = AdSize::currentOrientationAnchoredAdaptive(AdSize::kFullWidth);
  // References to the manager's own fields, so the assignments below store the new views there and
  // release this manager's hold on any earlier ones.
  BannerHandle& small = this->*t.small;
  BannerHandle& adaptive = this->*t.adaptive;
  BannerHandle& rect = this->*t.rect;
  small = BannerView::create(this->*t.smallId, AdSize::banner(), BannerPosition);
  adaptive = BannerView::create(this->*t.adaptiveId, adaptiveSize, AdaptiveBannerPosition);
  rect = BannerView::create(this->*t.rectId, AdSize::mediumRectangle(), RectBannerPosition);
  // Handlers are attached before the load calls further down, so no result can arrive unheard. The
  // wrapper brings each one to the main thread, where the flags are also read, which is why they
  // need no lock.
  small->OnAdLoaded += onMainThread(this, t.smallLoaded);
  small->OnAdFailedToLoad += onMainThread(this, t.smallFailed);
  adaptive->OnAdLoaded += onMainThread(this, t.adaptiveLoaded);
  adaptive->OnAdFailedToLoad += onMainThread(this, t.adaptiveFailed);
  rect->OnAdLoaded += onMainThread(this, t.rectLoaded);
  rect->OnAdFailedToLoad += onMainThread(this, t.rectFailed);
  AdRequest request;
  adaptive->loadAd(request);
  small->loadAd(request);
  rect->loadAd(request);
}

// The entries are positional and must follow the order of BannerTier's fields: ids, views, then
// handlers, with small, adaptive and rectangle in that order within each group. Many neighbours
// share a type, so two swapped entries still compile but mix up formats.
void AdsManager::RequestBanner() {
  requestTier({&AdsManager::AdmobBannerID, &AdsManager::AdmobAdaptiveBannerID, &AdsManager::RectBannerID,
               &AdsManager::bannerView, &AdsManager::adaptivebannerView, &AdsManager::rectBannerView,
               &AdsManager::SmallHandleOnAdLoadedHigh, &AdsManager::SmallHandleOnAdFailedToLoadHigh,
               &AdsManager::AdaptiveHandleOnAdLoadedHigh, &AdsManager::AdaptiveHandleOnAdFailedToLoadHigh,
               &AdsManager::RectHandleOnAdLoadedHigh, &AdsManager::RectHandleOnAdFailedToLoadHigh});
}

// Same layout as the High tier. All twelve entries must name Medium members; one left from another
// tier would overwrite that tier's view or set its flag.
void AdsManager::RequestBannerMedium() {
  requestTier({&AdsManager::AdmobBannerIDMedium, &AdsManager::AdmobAdaptiveBannerIDMedium,
               &AdsManager::RectBannerIDMedium, &AdsManager::bannerViewMedium,
               &AdsManager::adaptivebannerViewMedium, &AdsManager::rectBannerViewMedium,
               &AdsManager::SmallHandleOnAdLoadedMedium, &AdsManager::SmallHandleOnAdFailedToLoadMedium,
               &AdsManager::AdaptiveHandleOnAdLoadedMedium, &AdsManager::AdaptiveHandleOnAdFailedToLoadMedium,
               &AdsManager::RectHandleOnAdLoadedMedium, &AdsManager::RectHandleOnAdFailedToLoadMedium});
}

// Repeats the pattern for the Low tier, whose views showBest() falls back to when neither higher
// flag is set.
void AdsManager::RequestBannerLow() {
  requestTier({&AdsManager::AdmobBannerIDLow, &AdsManager::AdmobAdaptiveBannerIDLow,
               &AdsManager::RectBannerIDLow, &AdsManager::bannerViewLow, &AdsManager::adaptivebannerViewLow,
               &AdsManager::rectBannerViewLow, &AdsManager::SmallHandleOnAdLoadedLow,
               &AdsManager::SmallHandleOnAdFailedToLoadLow, &AdsManager::AdaptiveHandleOnAdLoadedLow,
               &AdsManager::AdaptiveHandleOnAdFailedToLoadLow, &AdsManager::RectHandleOnAdLoadedLow,
               &AdsManager::RectHandleOnAdFailedToLoadLow});
}

// The choice is made afresh on each call from the current flags. A tier that loads later does not
// replace a banner already on show until this is called again.
void AdsManager::ShowBannerTop() {
  showBest(SmallBannerHigh_IsLoaded, SmallBannerMedium_IsLoaded, bannerView, bannerViewMedium, bannerViewLow);
}

void AdsManager::ShowAdaptiveBannerTop() {
  showBest(AdaptiveBannerHigh_IsLoaded, AdaptiveBannerMedium_IsLoaded, adaptivebannerView,
           adaptivebannerViewMedium, adaptivebannerViewLow);
}

// Each format consults its own flags, so the rectangle can come from High while the small banner
// comes from Medium.
void AdsManager::ShowBannerRectangle() {
  showBest(RectBannerHigh_IsLoaded, RectBannerMedium_IsLoaded, rectBannerView, rectBannerViewMedium,
           rectBannerViewLow);
}

void AdsManager::HideAdmobBannerTop() {
  hideAll(bannerView, bannerViewMedium, bannerViewLow);
}
void AdsManager::HideAdaptiveBannerTop() {
  hideAll(adaptivebannerView, adaptivebannerViewMedium, adaptivebannerViewLow);
}
void AdsManager::HideAdmobBannerRectangle() {
  hideAll(rectBannerView, rectBannerViewMedium, rectBannerViewLow);
}

// Leaves the views and their loaded flags alone, so a later show can use the same banners without
// a new request.
void AdsManager::HideAllBannerAds() {
  HideAdmobBannerTop();
  HideAdaptiveBannerTop();
  HideAdmobBannerRectangle();
}

void AdsManager::DestroyAdmobBannerTop() {
  if (bannerView) bannerView->destroy();
}
void AdsManager::DestroyAdaptiveBannerTop() {
  if (adaptivebannerView) adaptivebannerView->destroy();
}
void AdsManager::DestroyAdmobRectangle() {
  if (rectBannerView) rectBannerView->destroy();
}

// The sender is ignored in these handlers: each one is subscribed to a single view, so the flag it
// changes is fixed by its name and the tier's table entry.
void AdsManager::SmallHandleOnAdLoadedHigh(Ad&, const EventArgs&) {
  loaded(SmallBannerHigh_IsLoaded);
}
// Also clears a flag set by an earlier load, after which ShowBannerTop() turns to Medium or Low.
void AdsManager::SmallHandleOnAdFailedToLoadHigh(Ad&, const AdErrorEventArgs& e) {
  failed(SmallBannerHigh_IsLoaded, e);
}
void AdsManager::AdaptiveHandleOnAdLoadedHigh(Ad&, const EventArgs&) {
  loaded(AdaptiveBannerHigh_IsLoaded);
}
void AdsManager::AdaptiveHandleOnAdFailedToLoadHigh(Ad&, const AdErrorEventArgs& e) {
  failed(AdaptiveBannerHigh_IsLoaded, e);
}
void AdsManager::RectHandleOnAdLoadedHigh(Ad&, const EventArgs&) {
  loaded(RectBannerHigh_IsLoaded);
}
void AdsManager::RectHandleOnAdFailedToLoadHigh(Ad&, const AdErrorEventArgs& e) {
  failed(RectBannerHigh_IsLoaded, e);
}
void AdsManager::SmallHandleOnAdLoadedMedium(Ad&, const EventArgs&) {
  loaded(SmallBannerMedium_IsLoaded);
}
void AdsManager::SmallHandleOnAdFailedToLoadMedium(Ad&, const AdErrorEventArgs& e) {
  failed(SmallBannerMedium_IsLoaded, e);
}
void AdsManager::AdaptiveHandleOnAdLoadedMedium(Ad&, const EventArgs&) {
  loaded(AdaptiveBannerMedium_IsLoaded);
}
void AdsManager::AdaptiveHandleOnAdFailedToLoadMedium(Ad&, const AdErrorEventArgs& e) {
  failed(AdaptiveBannerMedium_IsLoaded, e);
}
void AdsManager::RectHandleOnAdLoadedMedium(Ad&, const EventArgs&) {
  loaded(RectBannerMedium_IsLoaded);
}
void AdsManager::RectHandleOnAdFailedToLoadMedium(Ad&, const AdErrorEventArgs& e) {
  failed(RectBannerMedium_IsLoaded, e);
}
// Recorded for the Low tier as for the others, but ShowBannerTop() does not pass this flag to
// showBest(), which reaches Low by elimination.
void AdsManager::SmallHandleOnAdLoadedLow(Ad&, const EventArgs&) {
  loaded(SmallBannerLow_IsLoaded);
}
void AdsManager::SmallHandleOnAdFailedToLoadLow(Ad&, const AdErrorEventArgs& e) {
  failed(SmallBannerLow_IsLoaded, e);
}
void AdsManager::AdaptiveHandleOnAdLoadedLow(Ad&, const EventArgs&) {
  loaded(AdaptiveBannerLow_IsLoaded);
}
void AdsManager::AdaptiveHandleOnAdFailedToLoadLow(Ad&, const AdErrorEventArgs& e) {
  failed(AdaptiveBannerLow_IsLoaded, e);
}
void AdsManager::RectHandleOnAdLoadedLow(Ad&, const EventArgs&) {
  loaded(RectBannerLow_IsLoaded);
}
void AdsManager::RectHandleOnAdFailedToLoadLow(Ad&, const AdErrorEventArgs& e) {
  failed(RectBannerLow_IsLoaded, e);
}

// ---------------- app-open and application state ----------------

void AdsManager::ShowAppOpen() {
  AppopenManager::Instance().ShowAdIfAvailable();
}

void AdsManager::OnAppStateChanged(AppState state) {
  log::info(std::string("App State is ") + appStateName(state));
  // Only a return to the foreground asks for an app-open ad; other states are just logged.
  if (state == AppState::Foreground) AppopenManager::Instance().ShowAdIfAvailable();
}

}  // namespace rf::game
