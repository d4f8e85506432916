// Interstitials and rewarded videos: the tier choice, the reward codes, and
// the fallback network.
#include "engine/sdk/fallback.h"
#include "engine/sdk/overlay.h"
#include "fixture.h"
#include "game/ads/requests.h"

namespace rf::test {
namespace {

using game::AdsManager;
using sdk::FullScreenKind;

// Plays interstitials and rewarded videos through AdsManager up to their close or reward. Outcomes
// set before startAds() decide which tiers have an ad; a show call then picks a tier or turns to
// the fallback network. The tests read the result from the manager's handles, sdk::fullScreen(),
// the log and the calls recorded by the fake screens. Rewards find those screens by registered
// type name, so a test creates "GameController" or "MainMenu" only where that screen should be
// present.
sdk::Outcome fill(bool on) {
  return on ? sdk::Outcome::Fill : sdk::Outcome::NoFill;
}

// Both tier tests share these rows, since interstitials and rewarded videos follow the same order.
// Unlike banners, they do not fall back to an empty Low tier: with nothing loaded the show goes to
// the other network.
struct TierCase {
  bool high, medium, low;
  int shown;  // 0 High, 1 Medium, 2 Low, -1 the fallback network
};
const TierCase kTiers[] = {
    {true, true, true, 0},   {true, false, false, 0},   {false, true, true, 1},
    {false, false, true, 2}, {false, false, false, -1},
};

TEST_F(AdsTest, InterstitialTierChoice) {
  for (const TierCase& c : kTiers) {
    SCOPED_TRACE(::testing::Message() << c.high << c.medium << c.low);
    TearDown();
    SetUp();
    sdk::setUnitOutcome("test-interstitial-high", fill(c.high));
    sdk::setUnitOutcome("test-interstitial-medium", fill(c.medium));
    sdk::setUnitOutcome("test-interstitial-low", fill(c.low));
    AdsManager& m = startAds();
    // A new request gives the manager a new ad object, so comparing the handles from before and
    // after the show tells which tiers were requested again.
    AdsManager::InterstitialHandle before[] = {m.interstitial, m.interstitialMedium, m.interstitialLow};
    m.ShowInterstitial();
    AdsManager::InterstitialHandle after[] = {m.interstitial, m.interstitialMedium, m.interstitialLow};
    for (int t = 0; t < 3; ++t) {
      // The shown tier is requested again at once; with nothing loaded, all three are.
      bool requested = c.shown == t || c.shown == -1;
      // With High empty, shown is 1 and only the Medium handle may change. In the last row shown
      // is -1 and all three must change.
      EXPECT_EQ(before[t] != after[t], requested) << "tier " << t;
      if (requested) {
        EXPECT_EQ(after[t]->adUnitId(), before[t]->adUnitId());
      }
    }
    sdk::FullScreen f = sdk::fullScreen();
    if (c.shown >= 0) {
      EXPECT_EQ(f.kind, FullScreenKind::Interstitial);
      // The ad on screen is the one whose handle the manager has already replaced, so its unit is
      // looked up in before[].
      EXPECT_EQ(f.adUnitId, before[c.shown]->adUnitId());
    } else {
      EXPECT_EQ(f.kind, FullScreenKind::FallbackInterstitial);
    }
    seconds(sdk::kInterstitialSeconds);
    EXPECT_EQ(sdk::fullScreen().kind, FullScreenKind::None) << "headless: closes by itself";
    // The line is logged for the manager's own tiers only; the end of a fallback interstitial does
    // not write it.
    EXPECT_EQ(log.has("HandleAdClosed event received"), c.shown >= 0);
  }
}

TEST_F(AdsTest, RewardedTierChoice) {
  for (const TierCase& c : kTiers) {
    SCOPED_TRACE(::testing::Message() << c.high << c.medium << c.low);
    TearDown();
    SetUp();
    sdk::setUnitOutcome("test-rewarded-high", fill(c.high));
    sdk::setUnitOutcome("test-rewarded-medium", fill(c.medium));
    sdk::setUnitOutcome("test-rewarded-low", fill(c.low));
    AdsManager& m = startAds();
    AdsManager::RewardedHandle before[] = {m.rewardBasedVideo, m.rewardBasedVideoMedium,
                                           m.rewardBasedVideoLow};
    m.ShowRewardBasedVideo(3);
    // The code is stored when the video is requested, long before the reward is earned.
    EXPECT_EQ(m.rewardType, 3);
    AdsManager::RewardedHandle after[] = {m.rewardBasedVideo, m.rewardBasedVideoMedium,
                                          m.rewardBasedVideoLow};
    // The shown tier is requested again at once; with nothing loaded, all
    // three are, so that rewarded videos come back after an offline start.
    for (int t = 0; t < 3; ++t)
      EXPECT_EQ(before[t] != after[t], c.shown == t || c.shown == -1) << "tier " << t;
    // No frame runs between the request and this check: the full-screen slot is taken within the
    // call, by the fallback network too.
    EXPECT_EQ(sdk::fullScreen().kind,
              c.shown >= 0 ? FullScreenKind::Rewarded : FullScreenKind::FallbackRewarded);
  }
}

// The screens' requests reach the one ad manager, AdsManager::Instance(),
// whatever other object carries a component of its type; before the ads have
// started they do nothing and make no manager.
TEST_F(AdsTest, RequestsReachTheOneAdManager) {
  EXPECT_FALSE(game::requestAd("ShowRewardBasedVideo", 3));
  EXPECT_EQ(game::AdsManager::instance.get(), nullptr) << "no manager without its units";
  EXPECT_TRUE(log.has("ShowRewardBasedVideo(3) requested (no ad manager in this run)"));
  // A search of the scene by component type could find this one first. The request has to go
  // through the manager's own instance instead, so the stray must keep its code 0.
  auto* stray = Engine::get().create("Stray")->add<AdsManager>();  // first in hierarchy order
  AdsManager& m = startAds();
  ASSERT_NE(&m, stray);
  EXPECT_TRUE(game::requestAd("ShowRewardBasedVideo", 4));
  EXPECT_EQ(m.rewardType, 4);
  EXPECT_EQ(stray->rewardType, 0);
  // A manager exists by now, so here it is the unknown method name that makes the request fail.
  EXPECT_FALSE(game::requestAd("NoSuchMethod"));
}

// Each reward code, granted with its screen present or gone.
TEST_F(AdsTest, RewardCodes) {
  struct Case {
    const char* name;
    int code;
    // Which fake screens stand in the scene. Some rows have the wrong one present on purpose: a
    // menu does not serve code 2, and a controller does not serve code 3.
    bool controller, menu;
    std::vector<std::string> calls;
    // What is written straight to the settings. The fakes only record their calls, so the score
    // stays at 100 when a screen takes the coins and becomes 120 when codes 3 and 4 find no
    // screen. Codes 1 and 2 grant nothing without their controller.
    int scoreGain, unlockedGain;
  } cases[] = {
      {"1 skip",
       1,
       true,
       false,
       {"GamePlayDesign SkipLevelNo", "GamePlayDesign Next (SkipLevelNo alive)"},
       0,
       1},
      {"1 without controller", 1, false, false, {}, 0, 0},
      {"2 continue", 2, true, false, {"ContinueFunction"}, 0, 0},
      {"2 without controller", 2, false, true, {}, 0, 0},
      {"3 menu coins", 3, false, true, {"ad20Coins"}, 0, 0},
      {"3 without menu", 3, true, false, {}, 20, 0},
      {"4 gameplay coins", 4, true, false, {"GamePlayDesign CoinsPlusCross", "add20Coins"}, 0, 0},
      {"4 without controller", 4, false, false, {}, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.controller) Engine::get().create("GameController")->add<FakeController>();
    if (c.menu) Engine::get().create("MainMenu")->add<FakeMenu>();
    settings().setInt("Score", 100);
    settings().setInt("LevelsUnlocked", 29);
    // Time is stopped first so that the check below can see which code starts it again: only 4
    // does, with or without a controller.
    Time::setTimeScale(0);
    // No ads are started, because GiveReward() is called directly and needs just the stored code.
    AdsManager& m = AdsManager::Instance();
    m.rewardType = c.code;
    m.GiveReward();
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(settings().getInt("Score"), 100 + c.scoreGain);
    EXPECT_EQ(settings().getInt("LevelsUnlocked"), 29 + c.unlockedGain);
    EXPECT_EQ(Time::timeScale(), c.code == 4 ? 1.0f : 0.0f);
    // One frame is run so that objects destroyed while the reward was granted are gone before the
    // lookups.
    frames(1);
    EXPECT_EQ(Engine::get().findAny("SkipLevelNo"), nullptr) << "temporary objects are destroyed";
    EXPECT_EQ(Engine::get().findAny("Next"), nullptr);
  }
}

TEST_F(AdsTest, CoinsPanelVideoGrantsWhileTimeIsStopped) {
  Engine::get().create("GameController")->add<FakeController>();
  AdsManager& m = startAds();
  Time::setTimeScale(0);  // the coins panel pauses the game
  m.ShowRewardBasedVideo(4);
  // 4.9 s are 294 frames and the 0.1 s below adds 6, which makes the 300 frames of a five-second
  // video. The reward must not come before the last part, and the stopped time scale must not hold
  // it back.
  seconds(sdk::kRewardedSeconds - 0.1);
  EXPECT_TRUE(calls().empty());
  seconds(0.1);
  EXPECT_EQ(calls(), (std::vector<std::string>{"GamePlayDesign CoinsPlusCross", "add20Coins"}));
  EXPECT_EQ(Time::timeScale(), 1.0f);
  EXPECT_TRUE(log.has("HandleRewardedAdRewarded event received for 10 Reward"));
}

TEST_F(AdsTest, LatestRewardCodeWinsAndTheReplacedVideoStillRewards) {
  Engine::get().create("GameController")->add<FakeController>();
  AdsManager& m = startAds();
  m.ShowRewardBasedVideo(4);  // shows High and replaces it with a new request
  m.ShowRewardBasedVideo(2);  // Medium cannot show over it, but the code is now 2
  seconds(sdk::kRewardedSeconds);
  // The code is read when the reward is granted, not when the video starts. One video was watched,
  // so there is one grant, and it uses the later code 2.
  EXPECT_EQ(calls(), std::vector<std::string>{"ContinueFunction"});
  EXPECT_TRUE(log.has("HandleRewardedAdFailedToShow event received with message: Another full-screen ad"));
}

TEST_F(AdsTest, SkippedVideoGrantsNothing) {
  Engine::get().create("GameController")->add<FakeController>();
  AdsManager& m = startAds();
  sdk::setVideoWatched(false);
  m.ShowRewardBasedVideo(2);
  seconds(sdk::kRewardedSeconds + 0.5);
  EXPECT_TRUE(calls().empty());
  // The close event still arrives, so the video did run to its end; only the reward was left out.
  EXPECT_TRUE(log.has("HandleRewardedAdClosed event received"));
}

TEST_F(AdsTest, FallbackPaths) {
  struct Case {
    const char* name;
    bool rewarded, watched;
    std::vector<std::string> calls;
    bool completed;
  } cases[] = {
      {"rewarded completed", true, true, {"ContinueFunction"}, true},
      {"rewarded skipped", true, false, {}, false},
      {"interstitial finished", false, true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Engine::get().create("GameController")->add<FakeController>();
    // Setting the whole format empties all three tiers at once. The fallback network has a format
    // of its own and still fills.
    sdk::setOutcome(sdk::Format::Rewarded, sdk::Outcome::NoFill);
    sdk::setOutcome(sdk::Format::Interstitial, sdk::Outcome::NoFill);
    AdsManager& m = startAds();
    // Without a loaded fallback unit the show would fail, and the rows that expect no calls would
    // pass for the wrong reason.
    ASSERT_TRUE(sdk::fallback::isLoaded("Rewarded_Android"));
    ASSERT_TRUE(sdk::fallback::isLoaded("Interstitial_Android"));
    sdk::setVideoWatched(c.watched);
    // The code is set in the interstitial row as well, so a reward granted by mistake there would
    // show up as "ContinueFunction".
    m.rewardType = 2;
    if (c.rewarded)
      m.ShowRewardBasedVideo(2);
    else
      m.ShowInterstitial();
    // The rewarded length is used for every row, as it also covers the shorter interstitial.
    seconds(sdk::kRewardedSeconds);
    EXPECT_EQ(calls(), c.calls);
    EXPECT_EQ(log.has("Fallback rewarded video completed"), c.completed);
    // Watched, skipped or finished, the shown unit loads again for the next show.
    seconds(sdk::kLoadDelay);
    EXPECT_TRUE(sdk::fallback::isLoaded("Rewarded_Android"));
    EXPECT_TRUE(sdk::fallback::isLoaded("Interstitial_Android"));
  }
}

// A second request while a fallback video plays fails ("not ready"); the
// video on screen still earns its reward, once.
TEST_F(AdsTest, FallbackVideoKeepsItsRewardThroughAFailedSecondRequest) {
  Engine::get().create("GameController")->add<FakeController>();
  sdk::setOutcome(sdk::Format::Rewarded, sdk::Outcome::NoFill);
  AdsManager& m = startAds();
  ASSERT_TRUE(sdk::fallback::isLoaded("Rewarded_Android"));
  m.ShowRewardBasedVideo(2);
  // The second request comes one second into the video, while the unit is playing and cannot be
  // shown again.
  seconds(1);
  m.ShowRewardBasedVideo(2);
  seconds(sdk::kRewardedSeconds);
  EXPECT_TRUE(log.has("Error showing Ad Unit Rewarded_Android"));
  // A single entry shows both that the failed request did not cancel the pending reward and that
  // it did not add a second one.
  EXPECT_EQ(calls(), std::vector<std::string>{"ContinueFunction"});
  seconds(sdk::kLoadDelay);
  EXPECT_TRUE(sdk::fallback::isLoaded("Rewarded_Android")) << "loaded again after the reward";
}

TEST_F(AdsTest, FallbackFailuresAreOnlyLogged) {
  // An empty game id: the network is never started, and a show fails.
  Engine::get().create("GameController")->add<FakeController>();
  sdk::setOutcome(sdk::Format::Rewarded, sdk::Outcome::NoFill);
  // The edit runs before the set-up's first frame, so the id is already empty when the set-up
  // reads it.
  AdsManager& m = startAds([](game::InitializeAdsManager& s) { s.myFallbackGameID.clear(); });
  EXPECT_TRUE(log.has("Fallback ad network cannot be initialized: the game id is null or empty"));
  EXPECT_EQ(sdk::fallback::initializeCalls(), 0);
  m.ShowRewardBasedVideo(2);
  frames(1);
  EXPECT_TRUE(log.has("Error showing Ad Unit Rewarded_Android: NOT_INITIALIZED - "));
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(sdk::fullScreen().kind, FullScreenKind::None);
}

TEST_F(AdsTest, FallbackLoadFailureNamesTheUnitAndTheError) {
  // NoFill makes the loads fail but lets the network initialize, as the NO_FILL errors below show.
  // Fail would already stop the initialization.
  sdk::setOutcome(sdk::Format::Fallback, sdk::Outcome::NoFill);
  startAds();
  seconds(sdk::kLoadDelay);
  EXPECT_TRUE(log.has("Error loading Ad Unit: Interstitial_Android - NO_FILL - No fill."));
  EXPECT_TRUE(log.has("Error loading Ad Unit: Rewarded_Android - NO_FILL - No fill."));
}

}  // namespace
}  // namespace rf::test
