// The app-open ad's states and the native-ad panel's timing.
#include "engine/sdk/overlay.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "game/ads/admob_native_ad.h"

namespace rf::test {
namespace {

using game::AdsManager;
using game::AppopenManager;
using sdk::FullScreenKind;

TEST_F(AdsTest, AppOpenStates) {
  AdsManager& m = AdsManager::Instance();
  AppopenManager& a = AppopenManager::Instance();
  a.AdmobAppOpenID = "test-app-open";
  a.LoadAd();
  m.ShowAppOpen();  // before the load has finished: nothing, and not remembered
  seconds(sdk::kLoadDelay);
  EXPECT_EQ(sdk::fullScreen().kind, FullScreenKind::None);
  ASSERT_TRUE(a.ad);  // ready

  m.ShowAppOpen();
  m.ShowAppOpen();  // same frame, before its presented event
  frames(1);
  EXPECT_TRUE(a.isShowingAd);
  m.ShowAppOpen();  // while it shows
  EXPECT_EQ(log.with("Displayed app open ad").size(), 1u);
  EXPECT_TRUE(log.has("Recorded ad impression"));
  EXPECT_TRUE(log.has("Received paid event. (currency: USD, value: 1000"));
  EXPECT_FALSE(log.has("value: 1000)")) << "the paid-event line has no closing parenthesis";

  seconds(sdk::kInterstitialSeconds);  // headless: dismissed by itself
  EXPECT_EQ(log.with("Closed app open ad").size(), 1u);
  EXPECT_FALSE(a.isShowingAd);
  EXPECT_FALSE(a.ad) << "empty, with a new load in flight";
  seconds(sdk::kLoadDelay);
  ASSERT_TRUE(a.ad);
  m.ShowAppOpen();
  frames(1);
  EXPECT_EQ(log.with("Displayed app open ad").size(), 2u);
}

TEST_F(AdsTest, AppOpenFailedToPresentDropsTheAdAndLoadsAnother) {
  AdsManager& m = startAds();  // its start-up loads the app-open ad
  AppopenManager& a = AppopenManager::Instance();
  ASSERT_TRUE(a.ad);
  m.ShowInterstitial();  // on screen first
  m.ShowAppOpen();
  frames(1);
  EXPECT_TRUE(log.has("Failed to present the ad (reason: Another full-screen ad is already showing.)"));
  EXPECT_FALSE(a.ad);
  EXPECT_FALSE(a.isShowingAd);
  seconds(sdk::kLoadDelay);
  EXPECT_TRUE(a.ad);
}

TEST_F(AdsTest, AppOpenFailedLoadLeavesItEmptyForGood) {
  sdk::setOutcome(sdk::Format::AppOpen, sdk::Outcome::NoFill);
  AdsManager& m = startAds();
  EXPECT_TRUE(log.has("Failed to load the ad. (reason: No fill.)"));
  sdk::setOutcome(sdk::Format::AppOpen, sdk::Outcome::Fill);
  for (int i = 0; i < 3; ++i) {
    m.ShowAppOpen();
    seconds(1);
  }
  EXPECT_FALSE(log.has("Displayed app open ad"));
  EXPECT_FALSE(AppopenManager::Instance().ad);
}

// A native panel as the splash builds it, inside a loading panel.
game::AdmobNativeAD* makeNativePanel() {
  Object* canvas = ui::makeCanvas("Canvas");
  Object* loading = ui::makeStretch(canvas, "LoadingPanel");
  game::addAdObjectsToSplash(loading);
  return game::AdmobNativeAD::Instance();
}

TEST_F(AdsTest, NativePanelShowsTheFrameAfterTheAdArrives) {
  game::AdmobNativeAD* panel = makeNativePanel();
  ASSERT_TRUE(panel);
  Object* shown = panel->adNativePanel;
  EXPECT_FALSE(shown->activeSelf()) << "hidden until an ad arrives";
  frames(1);  // the set-up requests the native ad
  seconds(sdk::kLoadDelay - 1.0 / 60);
  EXPECT_FALSE(shown->activeSelf());
  frames(1);  // the ad is handed over at the start of this frame, shown by its update
  EXPECT_TRUE(log.has("Native ad loaded."));
  EXPECT_TRUE(shown->activeSelf());
  EXPECT_EQ(panel->adHeadline->text(), "Test native ad");
  EXPECT_EQ(panel->adAdvertiser->text(), "Test advertiser");
  EXPECT_EQ(panel->adCallToAction->text(), "Install");
  EXPECT_EQ(panel->adIcon->sprite(), "NativeAdIcon");
  EXPECT_EQ(panel->adChoices->sprite(), "NativeAdChoices");
  std::vector<std::pair<std::string, Object*>> want = {
      {"icon", &panel->adIcon->object()},
      {"adChoices", &panel->adChoices->object()},
      {"headline", &panel->adHeadline->object()},
      {"callToAction", &panel->adCallToAction->object()},
      {"advertiser", &panel->adAdvertiser->object()},
  };
  EXPECT_EQ(panel->nativeAd->registered(), want);
}

TEST_F(AdsTest, NativePanelStaysHiddenWithoutAnAdAndOnlyTheLatestPanelGetsIt) {
  sdk::setOutcome(sdk::Format::Native, sdk::Outcome::NoFill);
  game::AdmobNativeAD* first = makeNativePanel();
  seconds(sdk::kLoadDelay + 0.5);
  EXPECT_TRUE(log.has("Native ad failed to load: "));
  EXPECT_FALSE(first->adNativePanel->activeSelf());

  TearDown();
  SetUp();
  first = makeNativePanel();  // requests the ad (its set-up object comes along)
  Object* canvas = ui::makeCanvas("Canvas2");
  Object* holder = Engine::get().create("SecondNative", canvas);
  holder->setActive(false);
  auto* second = holder->add<game::AdmobNativeAD>();
  second->adNativePanel = ui::makeStretch(canvas, "SecondPanel");
  holder->setActive(true);
  seconds(sdk::kLoadDelay + 0.1);
  EXPECT_FALSE(first->adNativePanel->activeSelf());
  EXPECT_TRUE(second->adNativePanel->activeSelf());

  // A panel whose scene is gone when the ad arrives: the ad is lost.
  TearDown();
  SetUp();
  first = makeNativePanel();
  frames(1);
  Engine::get().destroy(first->object().root());
  seconds(sdk::kLoadDelay);
  EXPECT_TRUE(log.has("Native ad loaded."));
  EXPECT_EQ(game::AdmobNativeAD::Instance(), nullptr);
}

}  // namespace
}  // namespace rf::test
