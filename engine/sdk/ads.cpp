// The primary ad SDK stand-in.
#include "engine/sdk/ads.h"

#include <algorithm>
#include <cmath>

#include "engine/device/device.h"
#include "engine/sdk/jobs.h"

namespace rf::sdk::ads {
namespace {

using detail::On;
using detail::schedule;

// Imitates an ad network inside the process: loads and shows are queued as jobs on the worker,
// which report back through events or callbacks. How a load ends is settled when it is asked for,
// and the job delivers that result after the delay. Interstitial and rewarded ads share one load
// path and one show path, while banners, app-open and native ads have their own. Settings and the
// list of banners sit behind one global mutex, and ads guard their flags with their own. Jobs
// release these locks before raising events, so a handler may call back in.
struct Global {
  std::mutex mutex;
  bool initialized = false;
  bool pauseOnBackground = false;
  RequestConfiguration config;
  std::vector<std::weak_ptr<BannerView>> banners;
  int screenWidth = 853, screenHeight = 480;
};
// A function-local static is built on first use, and C++ makes that safe across threads, so there
// is no start-up order to observe.
Global& global() {
  static Global g;
  return g;
}

// How a load asked for now will end: nullopt for an ad, else the error.
std::optional<AdError> loadResult(Format format, const std::string& unit) {
  // Checked first, so being offline overrides whatever outcome is set for the format and unit.
  if (device::internetReachability() == device::Reachability::NotReachable)
    return AdError{2, "Network error."};
  switch (outcomeFor(format, unit)) {
    case Outcome::Fill:
      return std::nullopt;
    case Outcome::NoFill:
      return AdError{3, "No fill."};
    case Outcome::Fail:
      return AdError{0, "Internal error."};
  }
  // Reached only by a value outside the enumerators, which then counts as a fill.
  return std::nullopt;
}

// These three errors share code 1, so a handler can tell them apart only by the message.
const AdError kNotReady{1, "The ad is not ready to be shown."};
const AdError kAlreadyShown{1, "The ad has already been shown."};
const AdError kBusy{1, "Another full-screen ad is already showing."};

std::shared_ptr<const AdImage> solidImage(int size, uint8_t r, uint8_t g, uint8_t b) {
  auto img = std::make_shared<AdImage>();
  img->width = img->height = size;
  // Widening to size_t before multiplying keeps the byte count out of int range. A 64-pixel square
  // takes 64 * 64 * 4 = 16384 bytes.
  img->rgba.reserve(static_cast<size_t>(size) * size * 4);
  for (int i = 0; i < size * size; ++i) img->rgba.insert(img->rgba.end(), {r, g, b, 255});
  return img;
}

}  // namespace

const char* positionName(AdPosition p) {
  switch (p) {
    case AdPosition::Top:
      return "Top";
    case AdPosition::Bottom:
      return "Bottom";
    case AdPosition::TopLeft:
      return "TopLeft";
    case AdPosition::TopRight:
      return "TopRight";
    case AdPosition::BottomLeft:
      return "BottomLeft";
    case AdPosition::BottomRight:
      return "BottomRight";
    case AdPosition::Center:
      return "Center";
  }
  // For values outside the enumerators. With no default label in the switch, compilers can warn
  // when a new position is left out.
  return "?";
}

const char* appStateName(AppState s) {
  return s == AppState::Foreground ? "Foreground" : "Background";
}

// The height is 15% of the screen height held between 50 and 90: 480 gives 72, 300 would give 45
// and becomes 50, 1080 would give 162 and becomes 90. The screen is read once here, so a size made
// earlier does not follow a later change of screen.
AdSize AdSize::currentOrientationAnchoredAdaptive(int width) {
  auto [sw, sh] = screenSize();
  int w = width == kFullWidth ? sw : width;
  int h = std::clamp(static_cast<int>(std::lround(sh * 0.15)), 50, 90);
  return AdSize{w, h, true};
}

// Both numbers change under one lock, so screenSize() cannot return the width of one screen with
// the height of another.
void setScreenSize(int width, int height) {
  std::lock_guard lock(global().mutex);
  global().screenWidth = width;
  global().screenHeight = height;
}

std::pair<int, int> screenSize() {
  std::lock_guard lock(global().mutex);
  return {global().screenWidth, global().screenHeight};
}

void initialize(std::function<void(const InitializationStatus&)> onComplete) {
  schedule(kInitDelay, On::Worker, [onComplete = std::move(onComplete)] {
    {
      // The inner scope frees the mutex before the callback runs. A callback that asks
      // initialized() takes the same non-recursive mutex, and it finds the flag already true.
      std::lock_guard lock(global().mutex);
      global().initialized = true;
    }
    if (onComplete) onComplete(InitializationStatus{});
  });
}

bool initialized() {
  std::lock_guard lock(global().mutex);
  return global().initialized;
}

void setiOSAppPauseOnBackground(bool pause) {
  std::lock_guard lock(global().mutex);
  global().pauseOnBackground = pause;
}

bool iOSAppPauseOnBackground() {
  std::lock_guard lock(global().mutex);
  return global().pauseOnBackground;
}

void setRequestConfiguration(const RequestConfiguration& config) {
  std::lock_guard lock(global().mutex);
  global().config = config;
}

// Returns a copy made under the lock, so the caller's configuration does not change under it
// later.
RequestConfiguration requestConfiguration() {
  std::lock_guard lock(global().mutex);
  return global().config;
}

// ---------------- banners ----------------

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : Ad(std::move(adUnitId)), size_(size), position_(position) {}

// The global list holds weak pointers, so it does not keep a banner alive. Expired entries are
// dropped at each creation, which stops the list growing as banners come and go.
std::shared_ptr<BannerView> BannerView::create(std::string adUnitId, AdSize size, AdPosition position) {
  auto b = std::make_shared<BannerView>(std::move(adUnitId), size, position);
  std::lock_guard lock(global().mutex);
  auto& list = global().banners;
  list.erase(std::remove_if(list.begin(), list.end(), [](auto& w) { return w.expired(); }), list.end());
  list.push_back(b);
  return b;
}

void BannerView::loadAd(const AdRequest&) {
  auto self = std::static_pointer_cast<BannerView>(shared_from_this());
  // The capture evaluates loadResult now, not when the job runs, so losing the network during the
  // delay does not change this load. Holding self keeps the banner alive until the job is done.
  schedule(kLoadDelay, On::Worker, [self, result = loadResult(Format::Banner, adUnitId())] {
    // A banner destroyed during the delay raises neither event.
    if (self->destroyed()) return;
    if (result) {
      // A failed load leaves hasAd_ alone, so a banner filled by an earlier load still counts as
      // having an ad.
      self->OnAdFailedToLoad.raise(*self, AdErrorEventArgs{*result});
      return;
    }
    {
      std::lock_guard lock(self->mutex_);
      self->hasAd_ = true;
    }
    self->OnAdLoaded.raise(*self, EventArgs{});
  });
}

// Only lifts the hidden flag; the banner appears once a load has filled it as well.
void BannerView::show() {
  std::lock_guard lock(mutex_);
  hidden_ = false;
}

void BannerView::hide() {
  std::lock_guard lock(mutex_);
  hidden_ = true;
}

// Final, since nothing here sets the flag back. The banner stays in the global list until it
// expires, but onScreen() is false from now on.
void BannerView::destroy() {
  std::lock_guard lock(mutex_);
  destroyed_ = true;
}

bool BannerView::hidden() const {
  std::lock_guard lock(mutex_);
  return hidden_;
}

bool BannerView::hasAd() const {
  std::lock_guard lock(mutex_);
  return hasAd_;
}

bool BannerView::destroyed() const {
  std::lock_guard lock(mutex_);
  return destroyed_;
}

// The three flags are read under one lock, so they describe the same moment.
bool BannerView::onScreen() const {
  std::lock_guard lock(mutex_);
  return !hidden_ && hasAd_ && !destroyed_;
}

std::vector<std::shared_ptr<BannerView>> bannersOnScreen() {
  std::vector<std::shared_ptr<BannerView>> out;
  // Takes the global mutex first and then each banner's own inside onScreen(). Code holding a
  // banner's mutex must not go for the global one, or the two could deadlock.
  std::lock_guard lock(global().mutex);
  for (auto& w : global().banners)
    if (auto b = w.lock(); b && b->onScreen()) out.push_back(b);
  return out;
}

// ---------------- the full-screen formats ----------------

namespace {

// The one load path of the interstitial and rewarded formats: after the
// SDK's delay, the outcome set for the format and unit; on a fill the ad is
// marked loaded and says so. An ad destroyed meanwhile hears nothing.
template <class FullScreenAd, class MarkLoaded>
void loadFullScreen(const std::shared_ptr<FullScreenAd>& self, Format format, MarkLoaded markLoaded) {
  schedule(kLoadDelay, On::Worker, [self, markLoaded, result = loadResult(format, self->adUnitId())] {
    // The requires test is settled at compile time, so the same job also serves an ad type that
    // has no destroyed().
    if constexpr (requires { self->destroyed(); })
      if (self->destroyed()) return;
    if (result) {
      self->OnAdFailedToLoad.raise(*self, AdErrorEventArgs{*result});
      return;
    }
    // Marked before the event is raised, so a handler can call show() straight away.
    markLoaded();
    self->OnAdLoaded.raise(*self, EventArgs{});
  });
}

// The one show path: `takeLoaded` uses up the loaded ad (false when there
// is none); the overlay opens, or the show fails because another full-screen
// ad covers the screen; `closed` hears whether a video was watched.
template <class FullScreenAd, class TakeLoaded, class Closed>
void showFullScreen(const std::shared_ptr<FullScreenAd>& self, FullScreenKind kind, TakeLoaded takeLoaded,
                    Closed closed) {
  // Failures are queued rather than raised inside show(), so the caller hears of them as it does
  // of the other events.
  auto fail = [self](AdError e) {
    schedule(0, On::Worker, [self, e] { self->OnAdFailedToShow.raise(*self, AdErrorEventArgs{e}); });
  };
  // The ad is used up before the overlay is tried. When another ad covers the screen, this one is
  // no longer loaded either and needs a new load.
  if (!takeLoaded()) return fail(kNotReady);
  if (!detail::openFullScreen(kind, self->adUnitId(), On::Worker, std::move(closed))) return fail(kBusy);
  schedule(0, On::Worker, [self] { self->OnAdOpening.raise(*self, EventArgs{}); });
}

}  // namespace

// ---------------- interstitials ----------------

std::shared_ptr<InterstitialAd> InterstitialAd::create(std::string adUnitId) {
  return std::make_shared<InterstitialAd>(std::move(adUnitId));
}

void InterstitialAd::loadAd(const AdRequest&) {
  auto self = std::static_pointer_cast<InterstitialAd>(shared_from_this());
  loadFullScreen(self, Format::Interstitial, [self] {
    std::lock_guard lock(self->mutex_);
    self->loaded_ = true;
  });
}

// Both flags are tested because a load job that passed its destroyed() check just before destroy()
// can still set loaded_ afterwards.
bool InterstitialAd::isLoaded() const {
  std::lock_guard lock(mutex_);
  return loaded_ && !destroyed_;
}

bool InterstitialAd::destroyed() const {
  std::lock_guard lock(mutex_);
  return destroyed_;
}

// Clearing loaded_ along with the flag means a later show() ends as not ready.
void InterstitialAd::destroy() {
  std::lock_guard lock(mutex_);
  destroyed_ = true;
  loaded_ = false;
}

void InterstitialAd::show() {
  auto self = std::static_pointer_cast<InterstitialAd>(shared_from_this());
  showFullScreen(
      self, FullScreenKind::Interstitial,
      [this] {
        std::lock_guard lock(mutex_);
        // Test and clear happen under one lock, so of two simultaneous show() calls only one gets
        // the ad.
        if (!loaded_ || destroyed_) return false;
        loaded_ = false;  // an ad plays once
        return true;
      },
      [self](bool) { self->OnAdClosed.raise(*self, EventArgs{}); });
}

// ---------------- rewarded ads ----------------

std::shared_ptr<RewardedAd> RewardedAd::create(std::string adUnitId) {
  return std::make_shared<RewardedAd>(std::move(adUnitId));
}

void RewardedAd::loadAd(const AdRequest&) {
  auto self = std::static_pointer_cast<RewardedAd>(shared_from_this());
  loadFullScreen(self, Format::Rewarded, [self] {
    std::lock_guard lock(self->mutex_);
    self->loaded_ = true;
  });
}

bool RewardedAd::isLoaded() const {
  std::lock_guard lock(mutex_);
  return loaded_;
}

void RewardedAd::show() {
  auto self = std::static_pointer_cast<RewardedAd>(shared_from_this());
  showFullScreen(
      self, FullScreenKind::Rewarded,
      [this] {
        std::lock_guard lock(mutex_);
        // The same single use as for interstitials, with no destroyed state to consider.
        if (!loaded_) return false;
        loaded_ = false;
        return true;
      },
      [self](bool watched) {
        // The reward comes before the close event, so a handler of OnAdClosed can already count on
        // it. An ad closed before it was watched raises only the close.
        if (watched) self->OnUserEarnedReward.raise(*self, Reward{"Reward", 10});
        self->OnAdClosed.raise(*self, EventArgs{});
      });
}

// ---------------- app-open ads ----------------

void AppOpenAd::load(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest&,
                     LoadCallback callback) {
  // No ad object exists until the load succeeds. The callback gets either an ad and no error, or a
  // null ad and the error; with an empty callback the job does nothing.
  schedule(kLoadDelay, On::Worker,
           [adUnitId, orientation, callback = std::move(callback),
            result = loadResult(Format::AppOpen, adUnitId)] {
             if (!callback) return;
             if (result)
               callback(nullptr, *result);
             else
               callback(std::make_shared<AppOpenAd>(adUnitId, orientation), std::nullopt);
           });
}

void AppOpenAd::show() {
  auto self = std::static_pointer_cast<AppOpenAd>(shared_from_this());
  auto fail = [self](AdError e) {
    schedule(0, On::Worker,
             [self, e] { self->OnAdFailedToPresentFullScreenContent.raise(*self, AdErrorEventArgs{e}); });
  };
  {
    // The flag is set before the overlay opens and the lock is released by then. Since it is never
    // cleared, a show that fails as busy also uses up the ad, and the next call gets
    // kAlreadyShown.
    std::lock_guard lock(mutex_);
    if (shown_) return fail(kAlreadyShown);
    shown_ = true;
  }
  bool opened = detail::openFullScreen(FullScreenKind::AppOpen, adUnitId(), On::Worker, [self](bool) {
    self->OnAdDidDismissFullScreenContent.raise(*self, EventArgs{});
  });
  if (!opened) return fail(kBusy);
  // One job raises the three events, which fixes their order: presented, impression, paid.
  schedule(0, On::Worker, [self] {
    self->OnAdDidPresentFullScreenContent.raise(*self, EventArgs{});
    self->OnAdDidRecordImpression.raise(*self, EventArgs{});
    self->OnPaidEvent.raise(*self, AdValueEventArgs{AdValue{"USD", 1000}});
  });
}

// ---------------- native ads ----------------

std::shared_ptr<const AdImage> NativeAd::getIconTexture() const {
  // Built on the first call and then shared by native ads, which is possible because the image is
  // const.
  static const auto icon = solidImage(64, 40, 140, 230);
  return icon;
}

std::shared_ptr<const AdImage> NativeAd::getAdChoicesLogoTexture() const {
  static const auto logo = solidImage(16, 0, 180, 200);
  return logo;
}

// Returns false and stores nothing for a null object. Registering the same part again adds a
// second entry rather than replacing the first.
bool NativeAd::reg(const char* part, Object* o) {
  if (!o) return false;
  std::lock_guard lock(mutex_);
  registered_.emplace_back(part, Ref<Object>(o));
  return true;
}

// The list is a copy in order of registration, but the objects in it are plain pointers that the
// caller does not own.
std::vector<std::pair<std::string, Object*>> NativeAd::registered() const {
  std::lock_guard lock(mutex_);
  std::vector<std::pair<std::string, Object*>> out;
  for (auto& [part, ref] : registered_) out.emplace_back(part, ref.get());
  return out;
}

std::shared_ptr<AdLoader> AdLoader::create(std::string adUnitId) {
  return std::make_shared<AdLoader>(std::move(adUnitId));
}

void AdLoader::loadAd(const AdRequest&) {
  auto self = std::static_pointer_cast<AdLoader>(shared_from_this());
  // Without the native type the request is doomed at once, whatever the network or the set
  // outcome, yet the error still arrives after the usual delay.
  std::optional<AdError> result = native_
                                      ? loadResult(Format::Native, adUnitId())
                                      : std::optional<AdError>(AdError{1, "Invalid request: no ad type."});
  schedule(kLoadDelay, On::Worker, [self, result] {
    if (result) {
      self->OnAdFailedToLoad.raise(*self, AdErrorEventArgs{*result});
      return;
    }
    // Each fill makes a new NativeAd, so one loader can be used for several loads.
    self->OnNativeAdLoaded.raise(*self, NativeAdEventArgs{std::make_shared<NativeAd>(self->adUnitId())});
  });
}

}  // namespace rf::sdk::ads

namespace rf::sdk::detail {

// Clearing the list only forgets the banners: objects still held elsewhere live on but are no
// longer reported by bannersOnScreen(). The screen size is not reset, so a size set earlier
// carries over.
void resetAds() {
  auto& g = ads::global();
  std::lock_guard lock(g.mutex);
  g.initialized = false;
  g.pauseOnBackground = false;
  g.config = {};
  g.banners.clear();
}

}  // namespace rf::sdk::detail
