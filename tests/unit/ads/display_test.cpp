// What the SDK stand-ins draw: banners at their anchors, and the full-screen
// overlay that covers the game's buttons until its close button closes it.
#include <atomic>

#include "engine/input/input.h"
#include "engine/sdk/ads.h"
#include "engine/sdk/overlay.h"
#include "engine/ui/ui.h"
#include "fixture.h"

namespace rf::test {
namespace {

using namespace rf::sdk;
using namespace rf::sdk::ads;

TEST_F(SdkTest, BannersAreDrawnAtTheirAnchors) {
  struct Case {
    AdPosition position;
    AdSize size;
    // The canvas is 1280 x 720. A 480 x 75 banner at the top centre starts at x = (1280 - 480) / 2
    // = 400 and y = 720 - 75 = 645; in the centre, y = (720 - 75) / 2 = 322.5.
    Rect rect;  // canvas units, origin bottom-left
  } cases[] = {
      {AdPosition::Top, AdSize::banner(), {400, 645, 480, 75}},
      {AdPosition::BottomLeft, AdSize::mediumRectangle(), {0, 0, 450, 375}},
      {AdPosition::BottomRight, AdSize::banner(), {800, 0, 480, 75}},
      {AdPosition::Center, AdSize::banner(), {400, 322.5f, 480, 75}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // A new unit id in each pass gives each banner its own object name, so the lookup below cannot
    // find one from an earlier pass.
    auto b = BannerView::create("unit" + std::to_string(n++), c.size, c.position);
    b->loadAd({});
    seconds(kLoadDelay);
    Object* o = Engine::get().find("AdBanner " + b->adUnitId());
    ASSERT_TRUE(o);
    EXPECT_EQ(ui::worldRectOf(o), c.rect) << positionName(c.position);
    b->hide();
    frames(1);
    EXPECT_FALSE(o->activeInHierarchy());
  }
  auto adaptive = BannerView::create("wide", AdSize::currentOrientationAnchoredAdaptive(AdSize::kFullWidth),
                                     AdPosition::Top);
  adaptive->loadAd({});
  seconds(kLoadDelay);
  Rect r = ui::worldRectOf(Engine::get().find("AdBanner wide"));
  EXPECT_NEAR(r.width, 1280, 1) << "the full screen width";
}

TEST_F(SdkTest, FullScreenAdCoversTheGameUntilItsCloseButtonIsPressed) {
  setInteractive(true);
  Object* canvas = ui::makeCanvas("GameCanvas");
  int clicks = 0;
  // The button is centred on the canvas, so it covers (640, 360), the point that is hit-tested
  // while the ad is up and again after it has closed.
  Button* game = ui::makeButton(canvas, "GameButton", "Play", {0.5f, 0.5f}, {0, 0}, {200, 80});
  game->onClick.add([&] { ++clicks; });
  auto ad = InterstitialAd::create("inter");
  ad->loadAd({});
  seconds(kLoadDelay);
  ad->show();
  frames(1);
  EXPECT_EQ(ui::hitTest({640, 360}).top, Engine::get().find("AdFullScreen")) << "the game waits behind it";
  EXPECT_EQ(Engine::get().find("AdCloseButton"), nullptr) << "no close button before its 2 s";
  seconds(kInterstitialSeconds);
  Object* close = Engine::get().find("AdCloseButton");
  ASSERT_TRUE(close);
  Rect cr = ui::worldRectOf(close);
  // Finding the button by a hit test at its centre proves that a tap would reach it above the
  // overlay. The cast below relies on the widget found there being a Button.
  ui::Hit h = ui::hitTest(cr.center());
  ASSERT_TRUE(h.widget);
  static_cast<Button*>(h.widget)->click();
  frames(1);
  EXPECT_EQ(fullScreen().kind, FullScreenKind::None);
  EXPECT_FALSE(Engine::get().find("AdFullScreen"));
  EXPECT_EQ(ui::hitTest({640, 360}).widget, game);
}

// Counts the back-key presses that reach the game behind the ad.
struct BackPresses : Component {
  // The count is static, so it outlives the component and must be set to 0 at the start of the
  // test.
  static inline int count = 0;
  void update() override { count += Input::getKeyDown(Key::Escape) ? 1 : 0; }
};

TEST_F(SdkTest, FullScreenAdOwnsTheBackKey) {
  setInteractive(true);
  input::install();
  BackPresses::count = 0;
  Engine::get().create("Game")->add<BackPresses>();
  // Press and release each get a frame of their own, so that the next call counts as a new
  // key-down.
  auto back = [] {
    input::injectKey(Key::Escape, true);
    frames(1);
    input::injectKey(Key::Escape, false);
    frames(1);
  };

  auto inter = InterstitialAd::create("inter");
  auto video = RewardedAd::create("video");
  std::atomic<bool> earned = false;  // raised on the SDK's worker thread
  video->OnUserEarnedReward += [&](Ad&, const Reward&) { earned = true; };
  inter->loadAd({});
  video->loadAd({});
  seconds(kLoadDelay);

  inter->show();
  frames(1);
  back();
  EXPECT_EQ(fullScreen().kind, FullScreenKind::Interstitial) << "not closable before its time";
  seconds(kInterstitialSeconds);
  back();
  frames(1);
  EXPECT_EQ(fullScreen().kind, FullScreenKind::None) << "closable now: the back key closes it";

  video->show();
  frames(1);
  back();
  EXPECT_EQ(fullScreen().kind, FullScreenKind::Rewarded) << "a stray back press never skips a reward";
  seconds(kRewardedSeconds + 0.5);
  EXPECT_TRUE(earned);
  EXPECT_EQ(BackPresses::count, 0) << "no press reached the game while an ad was up";

  // The component is still alive and counts this press, which shows that the 0 above came from the
  // ad holding the key and not from a deaf counter.
  back();
  EXPECT_EQ(BackPresses::count, 1) << "with no ad up, the game has its back key again";
}

}  // namespace
}  // namespace rf::test
