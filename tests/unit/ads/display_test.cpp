// What the SDK stand-ins draw: banners at their anchors, and the full-screen
// overlay that covers the game's buttons until its close button closes it.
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
    Rect rect;  // canvas units, origin bottom-left
  } cases[] = {
      {AdPosition::Top, AdSize::banner(), {400, 645, 480, 75}},
      {AdPosition::BottomLeft, AdSize::mediumRectangle(), {0, 0, 450, 375}},
      {AdPosition::BottomRight, AdSize::banner(), {800, 0, 480, 75}},
      {AdPosition::Center, AdSize::banner(), {400, 322.5f, 480, 75}},
  };
  int n = 0;
  for (const Case& c : cases) {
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
  ui::Hit h = ui::hitTest(cr.center());
  ASSERT_TRUE(h.widget);
  static_cast<Button*>(h.widget)->click();
  frames(1);
  EXPECT_EQ(fullScreen().kind, FullScreenKind::None);
  EXPECT_FALSE(Engine::get().find("AdFullScreen"));
  EXPECT_EQ(ui::hitTest({640, 360}).widget, game);
}

}  // namespace
}  // namespace rf::test
