// The ad SDK stand-ins: when their events arrive and on which thread, load
// outcomes, full-screen ads one at a time, and the fallback SDK's rules.
#include "engine/sdk/ads.h"
#include "engine/sdk/fallback.h"
#include "engine/sdk/overlay.h"
#include "fixture.h"

namespace rf::test {
namespace {

using namespace rf::sdk;
using namespace rf::sdk::ads;

TEST_F(SdkTest, LoadEventIsRaisedOnTheWorkerAndReachesTheMainThreadAtAFixedFrame) {
  auto ad = InterstitialAd::create("unit");
  std::vector<std::string> seen;
  bool raisedOnWorker = false;
  ad->OnAdLoaded += [&](Ad&, const EventArgs&) {
    raisedOnWorker = onWorkerThread();
    // The frame number is read inside the posted call, so it is the frame in which the main thread
    // got the event, not the one in which it was raised.
    post([&] { seen.push_back("loaded@" + std::to_string(Time::frameCount())); });
  };
  ad->loadAd(AdRequest{});
  // One frame short of the load delay, so neither the event nor the loaded state may be there yet.
  frames(29);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(ad->isLoaded());
  frames(1);  // kLoadDelay = 30 frames of 1/60 s
  EXPECT_TRUE(raisedOnWorker);
  EXPECT_EQ(seen, std::vector<std::string>{"loaded@30"});
  EXPECT_TRUE(ad->isLoaded());
}

TEST_F(SdkTest, QueueDrainsInArrivalOrderWhileTimeScaleIsZero) {
  Time::setTimeScale(0);
  std::vector<int> order;
  for (int i = 0; i < 3; ++i)
    post([&order, i] {
      // When 0 runs, 1 and 2 are already waiting, so the 9 it posts goes behind them and the
      // result is 0, 1, 2, 9.
      order.push_back(i);
      if (i == 0) post([&order] { order.push_back(9); });  // posted while draining: same drain
    });
  frames(1);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 9}));
}

TEST_F(SdkTest, LoadOutcomes) {
  struct Case {
    const char* name;
    bool online;
    Outcome outcome;
    int errorCode;  // -1: loaded
  } cases[] = {
      {"fill", true, Outcome::Fill, -1},
      {"nofill", true, Outcome::NoFill, 3},
      {"fail", true, Outcome::Fail, 0},
      {"offline", false, Outcome::Fill, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sdk::reset();
    // The network state is set before loadAd(). In the offline row it outranks the outcome: the
    // unit would fill, yet the load ends with code 2.
    device::setInternetReachable(c.online);
    setOutcome(Format::Rewarded, c.outcome);
    auto ad = RewardedAd::create("r");
    // The handler runs only on a failure, so -1 stays in place when the ad loads.
    int code = -1;
    ad->OnAdFailedToLoad += [&](Ad&, const AdErrorEventArgs& e) { code = e.error.code; };
    ad->loadAd(AdRequest{});
    // Both settings turn favourable while the load is under way. If they were read on arrival,
    // every row would load and the failure rows would break.
    device::setInternetReachable(true);  // the outcome was taken when asked
    setOutcome(Format::Rewarded, Outcome::Fill);
    seconds(kLoadDelay);
    EXPECT_EQ(code, c.errorCode);
    EXPECT_EQ(ad->isLoaded(), c.errorCode == -1);
  }
}

TEST_F(SdkTest, UnitOutcomeOverridesTheFormat) {
  // The unit "high" has no outcome of its own and takes the format's NoFill, while the entry for
  // "low" wins over it.
  setOutcome(Format::Banner, Outcome::NoFill);
  setUnitOutcome("low", Outcome::Fill);
  auto high = BannerView::create("high", AdSize::banner(), AdPosition::Top);
  auto low = BannerView::create("low", AdSize::banner(), AdPosition::Top);
  high->loadAd({});
  low->loadAd({});
  seconds(kLoadDelay);
  EXPECT_FALSE(high->hasAd());
  EXPECT_TRUE(low->hasAd());
}

TEST_F(SdkTest, BannerHiddenBeforeItsAdArrivesStaysHidden) {
  auto shown = BannerView::create("a", AdSize::banner(), AdPosition::Top);
  auto hidden = BannerView::create("b", AdSize::mediumRectangle(), AdPosition::BottomLeft);
  shown->loadAd({});
  hidden->loadAd({});
  hidden->hide();
  seconds(kLoadDelay);
  auto on = bannersOnScreen();
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0], shown);
  // The ad arrived while the banner was hidden, so show() puts it on screen at once, with no new
  // request and no frame in between.
  hidden->show();
  shown->destroy();
  on = bannersOnScreen();
  ASSERT_EQ(on.size(), 1u);
  EXPECT_EQ(on[0], hidden);
}

// Records a rewarded ad's events, with the frame they reached the main thread.
struct RewardedLog {
  // The posted calls write here through the recorder's address, so it must stay in place until the
  // ad's last event has been delivered.
  std::vector<std::string> events;
  void attach(RewardedAd& ad) {
    // Each handler keeps its own copy of rec, because this local is gone when attach() returns.
    auto rec = [this](std::string what) { post([this, what] { events.push_back(what); }); };
    ad.OnAdOpening += [rec](Ad&, const EventArgs&) { rec("opening"); };
    ad.OnAdFailedToShow += [rec](Ad&, const AdErrorEventArgs& e) { rec("failedToShow: " + e.error.message); };
    ad.OnUserEarnedReward += [rec](Ad&, const Reward& r) {
      rec("earned " + r.type + " " + std::to_string(static_cast<int>(r.amount)));
    };
    ad.OnAdClosed += [rec](Ad&, const EventArgs&) { rec("closed"); };
  }
};

TEST_F(SdkTest, RewardedVideoEndsAfterFiveSecondsWatchedOrSkipped) {
  for (bool watch : {true, false}) {
    SCOPED_TRACE(watch ? "watch" : "skip");
    sdk::reset();
    setVideoWatched(watch);
    RewardedLog rec;
    // A weak handle lets the test see when the SDK lets go of the ad without keeping it alive
    // itself.
    std::weak_ptr<RewardedAd> weak;
    {
      auto ad = RewardedAd::create("r");
      weak = ad;
      rec.attach(*ad);
      ad->loadAd({});
      seconds(kLoadDelay);
      ad->show();
    }  // the game drops its handle at once: the SDK keeps the ad on screen
    EXPECT_EQ(fullScreen().kind, FullScreenKind::Rewarded);
    Time::setTimeScale(0);  // the video's countdown is unscaled
    // 294 of the 300 frames: the ad is still up and nothing after "opening" may have arrived.
    seconds(kRewardedSeconds - 0.1);
    EXPECT_EQ(rec.events, std::vector<std::string>{"opening"});
    seconds(0.1);
    // The reward comes before the close, so a handler for the close can already know whether one
    // was earned.
    std::vector<std::string> want = {"opening", "earned Reward 10", "closed"};
    if (!watch) want = {"opening", "closed"};
    EXPECT_EQ(rec.events, want);
    EXPECT_EQ(fullScreen().kind, FullScreenKind::None);
    // The SDK may hold the ad until the frame after its close; from then on nothing owns it.
    frames(1);
    EXPECT_TRUE(weak.expired());
    // The second pass goes on in the same engine, so the time scale has to be put back here.
    Time::setTimeScale(1);
  }
}

TEST_F(SdkTest, FullScreenAdsShowOneAtATime) {
  auto inter = InterstitialAd::create("i");
  auto video = RewardedAd::create("r");
  RewardedLog rec;
  rec.attach(*video);
  bool interClosed = false;
  inter->OnAdClosed += [&](Ad&, const EventArgs&) { post([&] { interClosed = true; }); };
  inter->loadAd({});
  video->loadAd({});
  seconds(kLoadDelay);
  inter->show();
  // The interstitial holds the single full-screen slot, so this show is refused, and the refusal
  // uses up the loaded video.
  video->show();
  frames(1);
  EXPECT_EQ(rec.events, std::vector<std::string>{"failedToShow: Another full-screen ad is already showing."});
  video->show();  // consumed by the failed show
  frames(1);
  // The interstitial is still up, yet the message is about readiness: a missing ad is reported
  // ahead of a taken screen.
  EXPECT_EQ(rec.events.back(), "failedToShow: The ad is not ready to be shown.");
  seconds(kInterstitialSeconds);
  EXPECT_TRUE(interClosed);
}

TEST_F(SdkTest, InteractiveCloseButton) {
  setInteractive(true);
  auto inter = InterstitialAd::create("i");
  inter->loadAd({});
  seconds(kLoadDelay);
  inter->show();
  frames(1);
  EXPECT_FALSE(pressClose()) << "not before its 2 s";
  // One second more than needed shows that an interactive ad becomes closable but does not close
  // by itself.
  seconds(kInterstitialSeconds + 1);
  EXPECT_EQ(fullScreen().kind, FullScreenKind::Interstitial) << "interactive: waits for the button";
  EXPECT_TRUE(fullScreen().closable);
  EXPECT_TRUE(pressClose());
  EXPECT_EQ(fullScreen().kind, FullScreenKind::None);

  auto video = RewardedAd::create("r");
  RewardedLog rec;
  rec.attach(*video);
  video->loadAd({});
  seconds(kLoadDelay);
  video->show();
  seconds(1);
  EXPECT_TRUE(pressClose()) << "a video may be closed early";
  frames(1);
  // Closing one second into the five leaves out "earned", so an early close costs the reward.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"opening", "closed"}));
}

TEST_F(SdkTest, AppOpenAdPresentsOnceThenFailsToPresent) {
  std::shared_ptr<AppOpenAd> ad;
  AppOpenAd::load("o", ScreenOrientation::LandscapeLeft, {}, [&](std::shared_ptr<AppOpenAd> a, auto err) {
    EXPECT_TRUE(onWorkerThread());
    EXPECT_FALSE(err);
    // The callback runs on the worker, so the main thread's variable is set through the queue. The
    // copy of the handle keeps the ad alive until then.
    post([&ad, a] { ad = a; });
  });
  seconds(kLoadDelay);
  ASSERT_TRUE(ad);
  std::vector<std::string> events;
  auto rec = [&](std::string s) {
    // The second parameter is generic because these events carry different argument types. The
    // text is copied into each handler, since the parameter s ends with the call to rec.
    return [&events, s](Ad&, const auto&) { post([&events, s] { events.push_back(s); }); };
  };
  ad->OnAdDidPresentFullScreenContent += rec("presented");
  ad->OnAdDidRecordImpression += rec("impression");
  ad->OnPaidEvent += rec("paid");
  ad->OnAdDidDismissFullScreenContent += rec("dismissed");
  ad->OnAdFailedToPresentFullScreenContent += rec("failed");
  ad->show();
  seconds(kInterstitialSeconds);
  // The ad has been shown and dismissed, so this second show adds just "failed" to the list.
  ad->show();
  frames(1);
  EXPECT_EQ(events, (std::vector<std::string>{"presented", "impression", "paid", "dismissed", "failed"}));
}

// One object takes all three listener roles, so calls from initialization, loading and showing
// land in a single list and their relative order can be checked. It pushes straight into the
// vector without post(), which depends on the calls coming on the main thread.
struct FallbackRecorder : fallback::InitializationListener, fallback::LoadListener, fallback::ShowListener {
  std::vector<std::string> calls;
  void OnFallbackInitializationComplete() override { calls.push_back("init"); }
  void OnFallbackInitializationFailed(fallback::InitializationError e, std::string) override {
    calls.push_back(std::string("initFailed ") + fallback::errorName(e));
  }
  void OnFallbackAdLoaded(std::string u) override { calls.push_back("loaded " + u); }
  void OnFallbackAdFailedToLoad(std::string u, fallback::LoadError e, std::string) override {
    calls.push_back("loadFailed " + u + " " + fallback::errorName(e));
  }
  void OnFallbackShowFailure(std::string u, fallback::ShowError e, std::string) override {
    calls.push_back("showFailed " + u + " " + fallback::errorName(e));
  }
  void OnFallbackShowStart(std::string u) override { calls.push_back("start " + u); }
  void OnFallbackShowClick(std::string u) override { calls.push_back("click " + u); }
  void OnFallbackShowComplete(std::string u, fallback::CompletionState s) override {
    calls.push_back("complete " + u + " " + fallback::stateName(s));
  }
};

TEST_F(SdkTest, FallbackSdkInitializesLoadsAndShowsOnTheMainThread) {
  FallbackRecorder r;
  fallback::load("Rewarded_Android", &r);  // before initialization
  fallback::show("Rewarded_Android", &r);
  // The load above was made too early, and starting the network now does not rescue it. Its
  // failure arrives after "init", whereas the early show is refused before it.
  fallback::initialize("1234", false, &r);
  seconds(kLoadDelay);
  fallback::load("Interstitial_Android", &r);
  fallback::load("Rewarded_Android", &r);
  seconds(kLoadDelay);
  fallback::show("Interstitial_Android", &r);
  seconds(kInterstitialSeconds);
  fallback::show("Interstitial_Android", &r);  // shown once: must load again
  // Set after the interstitial has finished, so it affects only the rewarded video, which then
  // ends as SKIPPED. The next show still starts, as a unit's loaded state depends on that unit
  // alone.
  setVideoWatched(false);
  fallback::show("Rewarded_Android", &r);
  seconds(kRewardedSeconds);
  // The order matters as much as the entries: each unit's "start" needs an earlier "loaded", and
  // the second interstitial show fails because the first used up its load.
  EXPECT_EQ(r.calls, (std::vector<std::string>{
                         "showFailed Rewarded_Android NOT_INITIALIZED",
                         "init",
                         "loadFailed Rewarded_Android INITIALIZE_FAILED",
                         "loaded Interstitial_Android",
                         "loaded Rewarded_Android",
                         "start Interstitial_Android",
                         "complete Interstitial_Android COMPLETED",
                         "showFailed Interstitial_Android NOT_READY",
                         "start Rewarded_Android",
                         "complete Rewarded_Android SKIPPED",
                     }));
}

TEST_F(SdkTest, FallbackInitializationFailures) {
  struct Case {
    const char* gameId;
    Outcome outcome;
    const char* want;
  } cases[] = {
      {"", Outcome::Fill, "initFailed INVALID_ARGUMENT"},
      {"1234", Outcome::Fail, "initFailed INTERNAL_ERROR"},
  };
  for (const Case& c : cases) {
    sdk::reset();
    // The first row keeps Fill, so its failure can come only from the empty game id. The second
    // has a usable id and fails through the outcome.
    setOutcome(Format::Fallback, c.outcome);
    FallbackRecorder r;
    fallback::initialize(c.gameId, false, &r);
    seconds(kInitDelay);
    EXPECT_EQ(r.calls, std::vector<std::string>{c.want});
    // A failed start leaves the network uninitialized, so later loads and shows are refused as if
    // it had never been started.
    EXPECT_FALSE(fallback::isInitialized());
  }
}

}  // namespace
}  // namespace rf::test
