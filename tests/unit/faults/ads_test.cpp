// The ad SDK stand-ins misbehaving the ways real SDKs do: events delivered
// late, twice, after their scene is gone, or from another thread. A shown
// rewarded video grants its reward once, only on its earned-reward event, and
// nothing crashes. The game runs as a player starts it (splash, ad start-up).
#include <thread>

#include "engine/device/device.h"
#include "engine/sdk/ads.h"
#include "engine/sdk/fallback.h"
#include "fixture.h"
#include "game/ads/ads_manager.h"
#include "game/common/keys.h"

namespace rf::faults {
namespace {

namespace keys = game::keys;
using game::AdsManager;

class AdFaults : public GameTest {
 protected:
  // A returning player past the consent, with every ad loaded, in the menu.
  AdsManager* startInMenu(bool primaryFilled = true) {
    settings().setInt(keys::PrivacyPolicy, 1);
    settings().setInt(keys::Score, 100);
    Engine::get().loadSceneNow(0);
    seconds(1);
    Engine::get().loadSceneNow("Menu");
    frames(2);
    AdsManager* m = AdsManager::instance.get();
    if (!m || !m->rewardBasedVideo || m->rewardBasedVideo->isLoaded() != primaryFilled) {
      ADD_FAILURE() << "the ads did not start as expected:\n" << log.all();
      return nullptr;
    }
    return m;
  }
  static int score() { return settings().getInt(keys::Score); }

  // Raises the earned-reward event of `ad` from `threads` threads at once,
  // `times` times each, as a misbehaving SDK might, then lets the main thread
  // drain its queue.
  static void earnedFromThreads(const std::shared_ptr<sdk::ads::RewardedAd>& ad, int threads, int times) {
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; ++t)
      ts.emplace_back([&] {
        for (int i = 0; i < times; ++i) ad->OnUserEarnedReward.raise(*ad, sdk::ads::Reward{"Reward", 10});
      });
    for (auto& t : ts) t.join();
    frames(2);
  }
};

TEST_F(AdFaults, RepeatedEarnedEventsOfOneVideoGrantOneReward) {
  AdsManager* started = startInMenu();
  ASSERT_TRUE(started);
  AdsManager& m = *started;
  auto shown = m.rewardBasedVideo;
  m.ShowRewardBasedVideo(3);
  seconds(sdk::kRewardedSeconds + 0.5);
  ASSERT_EQ(score(), 120) << log.all();

  earnedFromThreads(shown, 4, 5);
  EXPECT_EQ(score(), 120);
  seconds(30);
  earnedFromThreads(shown, 1, 1);
  EXPECT_EQ(score(), 120) << "a late repeat grants nothing either";
}

TEST_F(AdFaults, NoRewardWithoutItsEventAndALateEventStillGrantsOnce) {
  AdsManager* started = startInMenu();
  ASSERT_TRUE(started);
  AdsManager& m = *started;
  sdk::setVideoWatched(false);
  auto shown = m.rewardBasedVideo;
  auto neverShown = m.rewardBasedVideoMedium;
  m.ShowRewardBasedVideo(3);
  seconds(sdk::kRewardedSeconds + 0.5);
  EXPECT_EQ(score(), 100) << "closed without an earned reward";
  earnedFromThreads(neverShown, 2, 2);
  EXPECT_EQ(score(), 100) << "a video that was never shown";

  // The earned event of the shown video arrives long after it closed, from
  // the SDK's side: granted once.
  seconds(30);
  earnedFromThreads(shown, 3, 3);
  EXPECT_EQ(score(), 120);
}

TEST_F(AdFaults, RewardArrivingAfterItsSceneIsGoneIsDroppedOrBankedWithoutACrash) {
  AdsManager* started = startInMenu();
  ASSERT_TRUE(started);
  AdsManager& m = *started;
  settings().setInt(keys::Levels, 0);
  settings().setInt(keys::LevelsUnlocked, 1);
  settings().setString(keys::Continue, "No");
  Engine::get().loadSceneNow("GamePlay 1");
  frames(2);

  // A continue (code 2) whose level controller is gone by the time the video ends.
  m.ShowRewardBasedVideo(2);
  seconds(1);
  Engine::get().loadSceneNow("Menu");
  seconds(sdk::kRewardedSeconds);
  EXPECT_TRUE(log.has({"reward 2 (continue) dropped"})) << log.all();
  EXPECT_EQ(settings().getString(keys::Continue), "No");
  EXPECT_EQ(scene(), "Menu");

  // Gameplay coins (code 4) whose panel is gone: the coins are banked.
  Engine::get().loadSceneNow("GamePlay 1");
  frames(2);
  m.ShowRewardBasedVideo(4);
  seconds(1);
  Engine::get().loadSceneNow("Menu");
  seconds(sdk::kRewardedSeconds);
  EXPECT_EQ(score(), 120);
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(AdFaults, FallbackCompletionDeliveredTwiceGrantsOnce) {
  for (auto f : {sdk::Format::Rewarded, sdk::Format::Interstitial}) sdk::setOutcome(f, sdk::Outcome::NoFill);
  AdsManager* started = startInMenu(false);
  ASSERT_TRUE(started);
  AdsManager& m = *started;
  m.ShowRewardBasedVideo(3);
  seconds(sdk::kRewardedSeconds + 0.5);
  ASSERT_EQ(score(), 120) << log.all();
  m.OnFallbackShowComplete(m.fallbackRewardedZone, sdk::fallback::CompletionState::Completed);
  EXPECT_EQ(score(), 120);
  // A completion without a shown video.
  m.OnFallbackShowComplete(m.fallbackRewardedZone, sdk::fallback::CompletionState::Completed);
  EXPECT_EQ(score(), 120);
}

// An app-open ad that finds no ad, fails or has no network, one that cannot
// be shown because another full-screen ad is up, and the fallback network
// failing to start offline are what ad services do every day: warnings,
// never error lines.
TEST_F(AdFaults, AdsThatCannotStartLoadOrShowAreWarnings) {
  const struct {
    const char* what;
    sdk::Outcome outcome;
    bool online;
    const char* line;
  } cases[] = {
      {"no fill", sdk::Outcome::NoFill, true, "Failed to load the ad. (reason: No fill.)"},
      {"failure", sdk::Outcome::Fail, true, "Failed to load the ad. (reason: Internal error.)"},
      {"offline", sdk::Outcome::Fill, false, "Failed to load the ad. (reason: Network error.)"},
      {"offline", sdk::Outcome::Fill, false, "Fallback ad network initialization failed"},
  };
  auto newStart = [this] {
    Engine::get().reset();
    sdk::reset();
    game::forgetProcessState();
    log.clear();
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    newStart();
    sdk::setOutcome(sdk::Format::AppOpen, c.outcome);
    device::setInternetReachable(c.online);
    settings().setInt(keys::PrivacyPolicy, 1);
    Engine::get().loadSceneNow(0);
    seconds(2);
    device::setInternetReachable(true);
    EXPECT_TRUE(log.has({c.line})) << log.all();
    EXPECT_TRUE(log.errors().empty()) << log.all();
  }

  // Shown while an interstitial is up: it cannot be presented.
  newStart();
  AdsManager* m = startInMenu();
  ASSERT_TRUE(m);
  log.clear();
  m->ShowInterstitial();
  m->ShowAppOpen();
  frames(2);
  EXPECT_TRUE(log.has({"Failed to present the ad"})) << log.all();
  EXPECT_TRUE(log.errors().empty()) << log.all();
}

}  // namespace
}  // namespace rf::faults
