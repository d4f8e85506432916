// The ad manager's set-up, the banner anchors, the banner tiers and the
// three placements.
#include "engine/core/time.h"
#include "engine/sdk/ads.h"
#include "fixture.h"
#include "game/ads/placements.h"

namespace rf::test {
namespace {

using game::AdsManager;
using game::BannerPos;
using sdk::ads::AdPosition;

// Drives the ad manager and the banner placements through whole engine frames. Most tests begin
// with startAds(), which adds the set-up component, runs its first frame and waits until the
// requested ads have arrived. They then show or hide banners through AdsManager or a banner slot,
// and compare the manager's handles and load flags with the SDK's own list of banners on screen. A
// banner is on that list only when it has an ad and is not hidden, so loading and visibility are
// checked apart. Loops that need a fresh start per row call TearDown() and SetUp() themselves.
TEST_F(AdsTest, InstanceIsOnePersistentManagerWithItsDefaults) {
  AdsManager& m = AdsManager::Instance();
  EXPECT_EQ(&AdsManager::Instance(), &m);
  EXPECT_EQ(m.object().name, "AdsManager");
  EXPECT_TRUE(m.object().keptAcrossScenes());
  EXPECT_EQ(m.Banner_Position, BannerPos::TopCenter);
  EXPECT_EQ(m.AdaptiveBanner_Position, BannerPos::TopCenter);
  EXPECT_EQ(m.RectBanner_Position, BannerPos::BottomLeft);
  EXPECT_EQ(m.fallbackRewardedZone, "Rewarded_Android");
  EXPECT_EQ(m.fallbackInterstitialZone, "Interstitial_Android");
  EXPECT_TRUE(m.AdmobBannerID.empty());
  // The id is saved first because the object behind m is destroyed on the next line. After that
  // the manager has to be fetched through Instance() again.
  uint64_t first = m.object().id();
  Engine::get().destroy(&m.object());
  frames(1);
  EXPECT_NE(AdsManager::Instance().object().id(), first) << "a destroyed manager is replaced";
}

TEST_F(AdsTest, PositionConversionAndItsLogLines) {
  struct Case {
    BannerPos pos;
    AdPosition anchor;
    const char* line;
  } cases[] = {
      {BannerPos::TopLeft, AdPosition::TopLeft, "Top Left"},
      {BannerPos::TopCenter, AdPosition::Top, "Top Center"},
      {BannerPos::TopRight, AdPosition::TopRight, "Top Right"},
      {BannerPos::Centered, AdPosition::Center, "Centered"},
      {BannerPos::CenterLeft, AdPosition::Center, "CenterLeft"},
      {BannerPos::CenterRight, AdPosition::Center, "CenterRight"},
      {BannerPos::BottomLeft, AdPosition::BottomLeft, "BottomLeft"},
      {BannerPos::BottomCenter, AdPosition::Bottom, "BottomCenter"},
      {BannerPos::BottomRight, AdPosition::BottomRight, "BottomRight"},
  };
  for (const Case& c : cases) {
    log.clear();
    // The anchor starts at a value that differs from the expected one: TopRight normally, Bottom
    // when TopRight is expected. A conversion that wrote nothing would therefore fail in every
    // row.
    AdPosition anchor = AdPosition::TopRight == c.anchor ? AdPosition::Bottom : AdPosition::TopRight;
    game::convertBannerPos(c.pos, anchor);
    EXPECT_EQ(anchor, c.anchor) << c.line;
    // The whole log is compared, so the conversion must write exactly one line; that is why the
    // log is cleared for each row.
    EXPECT_EQ(log.lines(), std::vector<std::string>{c.line});
  }
  log.clear();
  AdPosition anchor = AdPosition::Top;
  // A value that none of the nine rows covers leaves the caller's anchor as it was and logs
  // nothing.
  game::convertBannerPos(static_cast<BannerPos>(9), anchor);
  EXPECT_EQ(anchor, AdPosition::Top);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(AdsTest, StartUpAnchorsBannersAndRunsOnce) {
  AdsManager& m = startAds();
  // Default positions: small and adaptive top centre, rectangle bottom-left,
  // logged in the order small, rectangle, adaptive.
  std::vector<std::string> anchors;
  // Start-up logs other lines too, so only the two texts that the default positions produce are
  // kept, in the order they came.
  for (auto& l : log.lines())
    if (l == "Top Center" || l == "BottomLeft") anchors.push_back(l);
  EXPECT_EQ(anchors, (std::vector<std::string>{"Top Center", "BottomLeft", "Top Center"}));
  EXPECT_EQ(m.bannerView->position(), AdPosition::Top);
  EXPECT_EQ(m.rectBannerViewLow->position(), AdPosition::BottomLeft);
  EXPECT_TRUE(m.adaptivebannerViewMedium->size().adaptive);
  EXPECT_EQ(sdk::ads::requestConfiguration().sameAppKeyEnabled, true);
  EXPECT_EQ(sdk::ads::requestConfiguration().tagForChildDirectedTreatment,
            sdk::ads::TagForChildDirectedTreatment::Unspecified);
  EXPECT_TRUE(sdk::ads::iOSAppPauseOnBackground());
  // Each banner format is sampled at a different tier, so one check touches High, Low and Medium
  // requests.
  EXPECT_TRUE(m.SmallBannerHigh_IsLoaded && m.RectBannerLow_IsLoaded && m.AdaptiveBannerMedium_IsLoaded);
  EXPECT_TRUE(sdk::ads::bannersOnScreen().empty()) << "the set-up hides every banner";

  // The set-up of a scene loaded again copies and hides again, requests nothing.
  m.ShowBannerTop();
  // One banner has to be up here, or the empty list at the end would not prove that the second
  // set-up hid anything.
  ASSERT_EQ(sdk::ads::bannersOnScreen().size(), 1u);
  // A new request would put a new ad object in the handle, so unchanged handles after the second
  // set-up mean that nothing was requested.
  auto high = m.bannerView;
  auto inter = m.interstitial;
  Engine::get().create("InitializeAdsManager")->add<game::InitializeAdsManager>()->useTestUnits();
  frames(1);
  EXPECT_EQ(m.bannerView, high);
  EXPECT_EQ(m.interstitial, inter);
  EXPECT_TRUE(sdk::ads::bannersOnScreen().empty());
}

// The show takes High if it is loaded, else Medium, else Low. Low is also the last resort when
// nothing has loaded: it is then marked as shown but has no ad to draw.
TEST_F(AdsTest, BannerShowTakesTheHighestLoadedTier) {
  struct Case {
    bool high, medium, low;
    int shown;  // 0 High, 1 Medium, 2 Low
  } cases[] = {
      {true, true, true, 0},    {false, true, true, 1},  {false, false, true, 2},
      {false, false, false, 2}, {true, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.high << c.medium << c.low);
    // The fixture has already run SetUp() once, so each row tears that state down first. Outcomes,
    // handles and load flags of the previous row would otherwise carry over.
    TearDown();
    SetUp();
    auto outcome = [](bool fill) { return fill ? sdk::Outcome::Fill : sdk::Outcome::NoFill; };
    // The outcomes must be set before startAds(), because a request takes its outcome when it is
    // made, not when the ad arrives.
    sdk::setUnitOutcome("test-small-banner-high", outcome(c.high));
    sdk::setUnitOutcome("test-small-banner-medium", outcome(c.medium));
    sdk::setUnitOutcome("test-small-banner-low", outcome(c.low));
    AdsManager& m = startAds();
    m.ShowBannerTop();
    AdsManager::BannerHandle tiers[] = {m.bannerView, m.bannerViewMedium, m.bannerViewLow};
    // hidden() tells whether a banner was asked to show, not whether it has an ad, so exactly one
    // tier is unhidden even in the row where nothing loaded.
    for (int t = 0; t < 3; ++t) EXPECT_EQ(!tiers[t]->hidden(), t == c.shown) << "tier " << t;
    // With only High loaded, low is false but shown is 0, so one banner is on screen. With nothing
    // loaded, shown is 2 and low is false, so the count is 0.
    EXPECT_EQ(sdk::ads::bannersOnScreen().size(), c.low || c.shown != 2 ? 1u : 0u);
  }
}

TEST_F(AdsTest, FailedBannerLoadLogsItsMessage) {
  sdk::setUnitOutcome("test-rect-banner-medium", sdk::Outcome::Fail);
  AdsManager& m = startAds();
  EXPECT_FALSE(m.RectBannerMedium_IsLoaded);
  EXPECT_TRUE(log.has("HandleFailedToReceiveAd event received with message: Internal error."));
}

// A screen with a banner slot, shown after the manager has started.
struct SlotCase {
  const char* name;
  game::BannerSlot slot;
  // Reachability when the slot appears. The ads were loaded online before that, so an empty screen
  // in an offline row is the placement's decision, not a lack of ads.
  bool online;
  // With 1 stored, no banner appears although the device is online again.
  int offFromSplash;
  std::vector<std::string> onScreen;  // unit ids, in creation order
  bool slotActive;
};

TEST_F(AdsTest, PlacementsOnlineOfflineAndAfterAnOfflineSplash) {
  using game::BannerSlot;
  const std::string small = "test-small-banner-high", rect = "test-rect-banner-high",
                    adaptive = "test-adaptive-banner-high";
  SlotCase cases[] = {
      {"small online", BannerSlot::Small, true, 0, {small}, true},
      {"rect online", BannerSlot::Rectangle, true, 0, {rect}, true},
      {"adaptive online", BannerSlot::Adaptive, true, 0, {adaptive}, true},
      {"small offline", BannerSlot::Small, false, 0, {}, false},
      {"rect offline", BannerSlot::Rectangle, false, 0, {}, false},
      {"adaptive offline", BannerSlot::Adaptive, false, 0, {}, false},
      {"small after offline splash", BannerSlot::Small, true, 1, {}, false},
      {"adaptive after offline splash", BannerSlot::Adaptive, true, 1, {}, false},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AdsManager& m = startAds();
    settings().setInt("Network-Off-From Splash", c.offFromSplash);
    // This comes after startAds() because a load asked for while offline fails, which would leave
    // no ads to hold back.
    device::setInternetReachable(c.online);
    Object* screen = Engine::get().create("Screen");
    Object* slot = game::addBannerSlot(screen, c.slot);
    // Six frames of 1/60 s make exactly 0.1 s; the seventh takes the clock clearly past it.
    frames(7);  // past the adaptive banner's 0.1 s
    std::vector<std::string> on;
    for (auto& b : sdk::ads::bannersOnScreen()) on.push_back(b->adUnitId());
    EXPECT_EQ(on, c.onScreen);
    EXPECT_EQ(slot->activeSelf(), c.slotActive);
    // This flag follows the present reachability alone: after an offline splash with the network
    // back it is 0.
    EXPECT_EQ(settings().getInt("Network-Off-InGame"), c.online ? 0 : 1);
    // No frame runs between this line and the check, so the banner must go down at once with its
    // screen.
    screen->setActive(false);
    EXPECT_TRUE(sdk::ads::bannersOnScreen().empty()) << "hidden with its screen";
    (void)m;
  }
}

TEST_F(AdsTest, AdaptivePlacementLeavesTheSmallBannerAlone) {
  AdsManager& m = startAds();
  m.ShowBannerTop();
  // The rectangle is put up first so that the placement has one to hide. The small banner must
  // survive the same step.
  m.ShowBannerRectangle();
  Object* screen = Engine::get().create("Screen");
  game::addBannerSlot(screen, game::BannerSlot::Adaptive);
  frames(7);
  std::vector<std::string> on;
  for (auto& b : sdk::ads::bannersOnScreen()) on.push_back(b->adUnitId());
  EXPECT_EQ(on, (std::vector<std::string>{"test-small-banner-high", "test-adaptive-banner-high"}))
      << "it hides only the rectangle banners before showing its own";
}

TEST_F(AdsTest, ScreenGoneBeforeTheDelayedShowCancelsIt) {
  for (auto slotKind : {game::BannerSlot::Rectangle, game::BannerSlot::Adaptive}) {
    TearDown();
    SetUp();
    startAds();
    Object* screen = Engine::get().create("Screen");
    game::addBannerSlot(screen, slotKind);
    screen->setActive(false);  // in the same frame: before ShowRect / ShowAdaptive
    // Ten frames are about 0.17 s, longer than the adaptive delay of 0.1 s, so a show that was
    // still pending would have happened by now.
    frames(10);
    EXPECT_TRUE(sdk::ads::bannersOnScreen().empty());
  }
}

TEST_F(AdsTest, BannerHiddenBeforeItsAdArrivesStaysHidden) {
  // The set-up hides the banners in the frame it requests them, long before
  // their ads arrive.
  auto* setup = Engine::get().create("InitializeAdsManager")->add<game::InitializeAdsManager>();
  // The set-up is created by hand because startAds() also waits for the loads, and this test has
  // to look at the time before they arrive.
  setup->useTestUnits();
  frames(1);
  EXPECT_FALSE(AdsManager::Instance().SmallBannerHigh_IsLoaded);
  seconds(sdk::kLoadDelay);
  // The ad has arrived, so the empty screen below comes from the earlier hide and not from a
  // missing ad.
  EXPECT_TRUE(AdsManager::Instance().SmallBannerHigh_IsLoaded);
  EXPECT_TRUE(sdk::ads::bannersOnScreen().empty());
}

}  // namespace
}  // namespace rf::test
