// Layout: anchored rectangles, scale through the hierarchy, the letterboxed
// canvas, and hit testing (what a pointer reaches and what covers what).
#include "tests/unit/ui/fixture.h"

namespace rf::test {
namespace {

// Checks where rectangles end up and which widget a point on the canvas reaches. The first tests
// go from a single RectTransform, through canvas sizes for several screens, to scale inherited by
// children. HitTest then builds two overlapping canvases; its tests ask hitTest about points, or
// send touches through the input queue and run a frame to see which button events fire. Canvas y
// grows upward, and the points used assume the 1280 x 720 screen of SetUp, where a canvas unit is
// a pixel.
TEST(RectTransformTest, PlacesItselfInTheParentRect) {
  const Rect parent{100, 50, 400, 200};
  struct Case {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    Rect want;
  };
  // The anchors pick a region of the parent, sizeDelta is added to that region's size, and the
  // pivot is the point of the element that sits at the anchor plus the position. Centred: the
  // anchor is (300, 150), less half of 100 x 40, which gives (250, 130). Top-left: the anchor
  // (100, 250) moved by (10, -10) is (110, 240), and the pivot is the top edge, so y is 240 - 20 =
  // 220. Stretched: 400 x 200 less 20 each way is 380 x 180.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 40}, {250, 130, 100, 40}},
      {"centred, moved", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {30, -20}, {100, 40}, {280, 110, 100, 40}},
      {"top-left corner, pivot top-left", {0, 1}, {0, 1}, {0, 1}, {10, -10}, {50, 20}, {110, 220, 50, 20}},
      {"stretched, inset 10", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {110, 60, 380, 180}},
      {"stretched across, fixed height at the bottom",
       {0, 0},
       {1, 0},
       {0.5f, 0},
       {0, 5},
       {0, 30},
       {100, 55, 400, 30}},
      {"left third of the width, pivot right",
       {0, 0},
       {0.25f, 1},
       {1, 0.5f},
       {0, 0},
       {0, 0},
       {100, 50, 100, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RectTransform rt;
    rt.setAnchors(c.anchorMin, c.anchorMax);
    rt.setPivot(c.pivot);
    rt.setAnchoredPosition(c.position);
    rt.setSizeDelta(c.size);
    EXPECT_EQ(rt.rectIn(parent), c.want);
  }
}

// The canvas covers every screen: its short side is the reference's, its
// long side grows with the screen.
TEST_F(UiTest, CanvasCoversTheScreenAndGrowsAlongItsLongerSide) {
  struct Case {
    Vec2 screen;
    Vec2 units;
  };
  // The scale is the smaller of width / 1280 and height / 720. For 2340 x 1080 that is 1.5, which
  // gives 1560 x 720 units; for 1024 x 768 it is 0.8, which gives 1280 x 960.
  const Case cases[] = {
      {{1280, 720}, {1280, 720}},
      {{1920, 1080}, {1280, 720}},
      {{2340, 1080}, {1560, 720}},  // a tall phone: wider
      {{1024, 768}, {1280, 960}},   // 4:3: higher
  };
  // Made once and kept for all the cases, so the rectangles have to follow a change of screen size
  // without being built again.
  Object* canvas = ui::makeCanvas("C");
  Object* panel = ui::makeStretch(canvas, "Panel");
  Object* corner = ui::makeRect(canvas, "Corner", {1, 1}, {-50, -50}, {100, 100});
  Object* centre = ui::makeRect(canvas, "Centre", {0.5f, 0.5f}, {0, 0}, {400, 200});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.screen.x) + " x " + std::to_string(c.screen.y));
    EXPECT_EQ(ui::canvasViewport(c.screen), (Rect{0, 0, c.screen.x, c.screen.y}));
    // canvasViewport takes the screen as an argument, but the checks below depend on the size held
    // by the input module, so it must be set before them.
    input::setScreenSize(static_cast<int>(c.screen.x), static_cast<int>(c.screen.y));
    EXPECT_EQ(ui::canvasSize(), c.units);
    EXPECT_EQ(ui::worldRectOf(panel), (Rect{0, 0, c.units.x, c.units.y}));
    // The corner's centre lies 50 units in from both edges, so adding (50, 50) gives the canvas's
    // top-right corner, which has to map to the screen's last point.
    EXPECT_EQ(ui::canvasToScreen(ui::worldRectOf(corner).center() + Vec2{50, 50}), c.screen)
        << "a corner-anchored control stays in the screen's corner";
    EXPECT_EQ(ui::worldRectOf(centre).center(), (c.units * 0.5f)) << "a centred one stays centred";
  }
  input::setScreenSize(1280, 720);
}

TEST_F(UiTest, ScaleScalesAnElementAndEverythingInsideAboutItsPivot) {
  Object* canvas = ui::makeCanvas("C");
  Object* box = ui::makeRect(canvas, "Box", {0.5f, 0.5f}, {0, 0}, {400, 200});
  // The pivot is the centre (640, 360), so 400 x 200 doubled reaches 400 left and 200 down from
  // it, to (240, 160). The inset of 10 is inside the scaled box and doubles as well: Inner starts
  // at (260, 180).
  box->setLocalScale({2, 2, 1});
  Object* inner = ui::makeStretch(box, "Inner", 10);
  EXPECT_EQ(ui::worldRectOf(box), (Rect{240, 160, 800, 400}));
  EXPECT_EQ(ui::worldRectOf(inner), (Rect{260, 180, 760, 360}));
  input::setScreenSize(2340, 1080);
  EXPECT_EQ(ui::canvasToScreen({0, 0}), (Vec2{0, 0}));
  // The scale on this screen is 1.5: 1170 / 1.5 = 780 and 540 / 1.5 = 360.
  EXPECT_EQ(ui::screenToCanvas({1170, 540}), (Vec2{780, 360}));
  input::setScreenSize(1280, 720);
}

// One canvas of buttons and a popup canvas above it (created first, drawn
// later by its sort order).
class HitTest : public UiTest {
 protected:
  // The places are chosen to overlap in pairs. Lock covers x 590 to 690 and y 335 to 385 of Play,
  // which spans 540 to 740 and 310 to 410, so Play can still be hit near its edge. Caption lies
  // over Under, and Ok lies exactly over Behind at (1180, 360). Moving or resizing one of these
  // changes what the points in the tests below mean.
  void SetUp() override {
    UiTest::SetUp();
    Object* popup = ui::makeCanvas("Popup", 5);
    ui::makeImage(popup, "Shade", {0, 0.5f}, {50, 0}, {100, 720}, {0, 0, 0, 0.5f});
    ui::makeButton(popup, "Ok", "OK", {1, 0.5f}, {-100, 0}, {100, 100});

    Object* main = ui::makeCanvas("Main");
    ui::makeButton(main, "Play", "PLAY", {0.5f, 0.5f}, {0, 0}, {200, 100});
    ui::makeImage(main, "Lock", {0.5f, 0.5f}, {0, 0}, {100, 50}, Color::black());
    ui::makeButton(main, "Off", "", {0.5f, 0.5f}, {-400, 0}, {200, 100})->setInteractable(false);
    ui::makeButton(main, "Hidden", "", {0.5f, 0.5f}, {400, 0}, {200, 100})->object().setActive(false);
    Button* labelled = ui::makeButton(main, "Labelled", "", {0.5f, 0.5f}, {0, 250}, {200, 100});
    // Raycasts are turned on for this label alone, so that it becomes the top target while its
    // parent button is still the widget reached. Caption keeps the default and lets the pointer
    // through.
    ui::makeText(&labelled->object(), "Label", "GO", {0.5f, 0.5f}, {0, 0}, {100, 50})->setRaycastTarget(true);
    ui::makeButton(main, "Under", "", {0.5f, 0.5f}, {0, -250}, {200, 100});
    ui::makeText(main, "Caption", "over the button", {0.5f, 0.5f}, {0, -250}, {300, 60});
    ui::makeButton(main, "Behind", "", {1, 0.5f}, {-100, 0}, {100, 100});
    Button* dim = ui::makeButton(main, "Dim", "", {0.5f, 0.5f}, {-400, 250}, {200, 100});
    dim->setEnabled(false);
  }
};

TEST_F(HitTest, APointerReachesOnlyTheTopMostInteractableWidget) {
  struct Case {
    const char* name;
    Vec2 point;
    const char* widget;  // "" when nothing is reached
    const char* top;     // the top-most raycast target, "" when none
  };
  // The two results differ on purpose: top is whatever stops the pointer, widget is what would
  // react to it. A blocker gives a top and an empty widget, as with Lock, Off and Dim. An inactive
  // object gives neither, while a disabled Button still blocks through its image.
  const Case cases[] = {
      {"the lock over the button's centre blocks it", {640, 360}, "", "Lock"},
      {"the button's uncovered edge", {550, 320}, "Play", "Play"},
      {"a button that is not interactable", {240, 360}, "", "Off"},
      {"a hidden button is not there", {1040, 360}, "", ""},
      {"the button's own label leads to it", {640, 610}, "Labelled", "Label"},
      {"a text that is no raycast target does not cover", {640, 110}, "Under", "Under"},
      {"a higher sort order covers an earlier-drawn canvas", {1180, 360}, "Ok", "Ok"},
      {"a see-through image still blocks", {50, 360}, "", "Shade"},
      {"a disabled button component", {240, 610}, "", "Dim"},
      {"empty canvas", {900, 100}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Hit h = ui::hitTest(c.point);
    EXPECT_EQ(nameOf(h.widget), c.widget);
    EXPECT_EQ(nameOf(h.top), c.top);
  }
}

TEST_F(HitTest, ATouchClicksOnlyWhenItLiftsOverTheSameButton) {
  Button* play = Engine::get().findAny("Play")->get<Button>();
  std::vector<std::string> seen;
  play->onPointerDown.add([&] { seen.push_back("down"); });
  play->onPointerUp.add([&] { seen.push_back("up"); });
  play->onClick.add([&] { seen.push_back("click"); });
  Vec2 edge = ui::canvasToScreen({550, 320});
  input::injectTouch(1, TouchPhase::Began, edge);
  frames(1);
  EXPECT_TRUE(play->pressed());
  // The point (900, 100) has nothing under it. The release still reaches Play, because the finger
  // belongs to the button it pressed.
  input::injectTouch(1, TouchPhase::Moved, ui::canvasToScreen({900, 100}));
  input::injectTouch(1, TouchPhase::Ended, ui::canvasToScreen({900, 100}));
  frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"})) << "dragged off: no click";
  seen.clear();
  tap({550, 320});
  // Both taps are handled in the same frame. Only the first adds events, since Lock stops the
  // second before it gets to Play.
  tap({640, 360});  // on the lock
  frames(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));
}

TEST_F(HitTest, AHeldButtonHearsTheReleaseEvenAfterItWasHidden) {
  Button* play = Engine::get().findAny("Play")->get<Button>();
  int ups = 0, clicks = 0;
  play->onPointerUp.add([&] { ++ups; });
  play->onClick.add([&] { ++clicks; });
  input::injectTouch(3, TouchPhase::Began, ui::canvasToScreen({550, 320}));
  frames(1);
  // Hidden between press and release. The finger lifts at the very point it pressed, so the
  // missing click comes from the hiding and not from a drag.
  play->object().setActive(false);
  input::injectTouch(3, TouchPhase::Ended, ui::canvasToScreen({550, 320}));
  frames(1);
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(play->pressed());
}

}  // namespace
}  // namespace rf::test
