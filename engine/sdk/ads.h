// The primary ad SDK stand-in: initialization and request configuration,
// banner views (three sizes, seven anchors), interstitials, rewarded ads,
// app-open ads and the native-ad loader.
//
// Contract (timing and outcomes as in sdk.h):
// - Ad objects are made with create() (shared handles). A handle the game
//   drops stays alive while a load of it is in flight and while it is on
//   screen, up to and including its closed (or failed-to-show) event, so its
//   handlers still run.
// - Every event of this SDK, and the initialization and app-open load
//   callbacks, are raised on the SDK worker thread. Handlers must hand their
//   work to the main thread themselves (rf::sdk::post).
// - A load completes kLoadDelay after it was asked for: loaded, or failed to
//   load with code 2 "Network error." (internet unreachable when asked), 3
//   "No fill." (nofill) or 0 "Internal error." (fail).
// - Banners: a new banner view is shown; its ad appears once loaded. hide()
//   keeps it off screen until show(), also when the ad arrives later.
//   destroy() removes it for good. onScreen(): shown, loaded, not destroyed.
// - Full-screen ads (interstitial, rewarded, app-open) show one at a time (see
//   sdk.h for how long and how they close). show() of an ad that has not
//   loaded, was shown already, or while another full-screen ad is on screen
//   raises the failed-to-show (failed-to-present) event instead. A shown ad
//   raises opening (presented, then impression and paid event for app-open)
//   at the next frame, and at its end: for a rewarded video watched to the
//   end the earned-reward event (type "Reward", amount 10) and then closed;
//   otherwise closed (dismissed) alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object.h"
#include "engine/sdk/sdk.h"

namespace rf::sdk::ads {

struct AdError {
  int code = 0;
  std::string message;
};
struct AdRequest {};  // no targeting
struct EventArgs {};
struct AdErrorEventArgs {
  AdError error;
};
struct Reward {
  std::string type;
  double amount = 0;
};
struct AdValue {
  std::string currencyCode;
  int64_t value = 0;  // micros of the currency
};
struct AdValueEventArgs {
  AdValue adValue;
};

// The seven screen anchors of banners.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };
const char* positionName(AdPosition p);

struct AdSize {
  int width = 320, height = 50;  // density-independent pixels
  bool adaptive = false;
  static constexpr int kFullWidth = -1;
  static AdSize banner() { return {320, 50, false}; }
  static AdSize mediumRectangle() { return {300, 250, false}; }
  // The anchored adaptive size for the current orientation at `width`
  // (kFullWidth: the screen's full width).
  static AdSize currentOrientationAnchoredAdaptive(int width);
};

// The screen the stand-in lays ads out on, in density-independent pixels
// (landscape 853 x 480 by default).
void setScreenSize(int width, int height);
std::pair<int, int> screenSize();

enum class TagForChildDirectedTreatment { Unspecified, True, False };
struct RequestConfiguration {
  TagForChildDirectedTreatment tagForChildDirectedTreatment = TagForChildDirectedTreatment::Unspecified;
  bool sameAppKeyEnabled = false;
};
struct InitializationStatus {
  bool ready = true;
};

// Starts the SDK; `onComplete` runs on the worker thread after kInitDelay.
// Loads do not wait for it.
void initialize(std::function<void(const InitializationStatus&)> onComplete);
bool initialized();
void setiOSAppPauseOnBackground(bool pause);
bool iOSAppPauseOnBackground();
void setRequestConfiguration(const RequestConfiguration& config);
RequestConfiguration requestConfiguration();

enum class AppState { Background, Foreground };
const char* appStateName(AppState s);

class Ad : public std::enable_shared_from_this<Ad> {
 public:
  explicit Ad(std::string adUnitId) : unit_(std::move(adUnitId)) {}
  virtual ~Ad() = default;
  Ad(const Ad&) = delete;
  Ad& operator=(const Ad&) = delete;
  const std::string& adUnitId() const { return unit_; }

 private:
  std::string unit_;
};

template <class Args>
using AdEvent = Event<Ad&, const Args&>;

class BannerView : public Ad {
 public:
  static std::shared_ptr<BannerView> create(std::string adUnitId, AdSize size, AdPosition position);
  BannerView(std::string adUnitId, AdSize size, AdPosition position);

  AdEvent<EventArgs> OnAdLoaded;
  AdEvent<AdErrorEventArgs> OnAdFailedToLoad;

  void loadAd(const AdRequest& request);
  void show();
  void hide();
  void destroy();

  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  bool hidden() const;
  bool hasAd() const;
  bool destroyed() const;
  bool onScreen() const;

 private:
  AdSize size_;
  AdPosition position_;
  mutable std::mutex mutex_;
  bool hidden_ = false, hasAd_ = false, destroyed_ = false;
};

// The banners on screen now, oldest first.
std::vector<std::shared_ptr<BannerView>> bannersOnScreen();

class InterstitialAd : public Ad {
 public:
  static std::shared_ptr<InterstitialAd> create(std::string adUnitId);
  using Ad::Ad;

  AdEvent<EventArgs> OnAdLoaded;
  AdEvent<AdErrorEventArgs> OnAdFailedToLoad;
  AdEvent<EventArgs> OnAdOpening;
  AdEvent<EventArgs> OnAdClosed;
  AdEvent<AdErrorEventArgs> OnAdFailedToShow;

  void loadAd(const AdRequest& request);
  bool isLoaded() const;
  void show();
  void destroy();
  bool destroyed() const;

 private:
  mutable std::mutex mutex_;
  bool loaded_ = false, destroyed_ = false;
};

class RewardedAd : public Ad {
 public:
  static std::shared_ptr<RewardedAd> create(std::string adUnitId);
  using Ad::Ad;

  AdEvent<EventArgs> OnAdLoaded;
  AdEvent<AdErrorEventArgs> OnAdFailedToLoad;
  AdEvent<EventArgs> OnAdOpening;
  AdEvent<AdErrorEventArgs> OnAdFailedToShow;
  AdEvent<Reward> OnUserEarnedReward;
  AdEvent<EventArgs> OnAdClosed;

  void loadAd(const AdRequest& request);
  bool isLoaded() const;
  void show();

 private:
  mutable std::mutex mutex_;
  bool loaded_ = false;
};

enum class ScreenOrientation { LandscapeLeft, LandscapeRight, Portrait };

class AppOpenAd : public Ad {
 public:
  // The callback gets the ad, or nullptr and the error.
  using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd> ad, std::optional<AdError> error)>;
  static void load(const std::string& adUnitId, ScreenOrientation orientation, const AdRequest& request,
                   LoadCallback callback);
  AppOpenAd(std::string adUnitId, ScreenOrientation orientation)
      : Ad(std::move(adUnitId)), orientation_(orientation) {}

  AdEvent<EventArgs> OnAdDidDismissFullScreenContent;
  AdEvent<AdErrorEventArgs> OnAdFailedToPresentFullScreenContent;
  AdEvent<EventArgs> OnAdDidPresentFullScreenContent;
  AdEvent<EventArgs> OnAdDidRecordImpression;
  AdEvent<AdValueEventArgs> OnPaidEvent;

  void show();
  ScreenOrientation orientation() const { return orientation_; }

 private:
  ScreenOrientation orientation_;
  std::mutex mutex_;
  bool shown_ = false;
};

// A picture of a native ad (RGBA, rows top to bottom).
struct AdImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

class NativeAd : public Ad {
 public:
  using Ad::Ad;
  std::shared_ptr<const AdImage> getIconTexture() const;
  std::shared_ptr<const AdImage> getAdChoicesLogoTexture() const;
  std::string getHeadlineText() const { return "Test native ad"; }
  std::string getCallToActionText() const { return "Install"; }
  std::string getAdvertiserText() const { return "Test advertiser"; }

  // Tells the SDK which object displays each part (for clicks and
  // impressions). False for a null object.
  bool registerIconImageGameObject(Object* o) { return reg("icon", o); }
  bool registerAdChoicesLogoGameObject(Object* o) { return reg("adChoices", o); }
  bool registerHeadlineTextGameObject(Object* o) { return reg("headline", o); }
  bool registerCallToActionTextGameObject(Object* o) { return reg("callToAction", o); }
  bool registerAdvertiserTextGameObject(Object* o) { return reg("advertiser", o); }
  // The registrations so far, in order: part name and object.
  std::vector<std::pair<std::string, Object*>> registered() const;

 private:
  bool reg(const char* part, Object* o);
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, Ref<Object>>> registered_;
};

struct NativeAdEventArgs {
  std::shared_ptr<NativeAd> nativeAd;
};

class AdLoader : public Ad {
 public:
  static std::shared_ptr<AdLoader> create(std::string adUnitId);
  using Ad::Ad;
  // Asks for native ads (without it a load fails with an invalid request).
  AdLoader& forNativeAd() {
    native_ = true;
    return *this;
  }

  AdEvent<NativeAdEventArgs> OnNativeAdLoaded;
  AdEvent<AdErrorEventArgs> OnAdFailedToLoad;

  void loadAd(const AdRequest& request);

 private:
  bool native_ = false;
};

}  // namespace rf::sdk::ads
