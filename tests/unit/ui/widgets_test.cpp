// Widgets: slider clamping and dragging, toggles, several buttons held at
// once, and bindings of handlers by name.
#include "engine/core/log.h"
#include "tests/unit/support/log_lines.h"
#include "tests/unit/ui/fixture.h"

namespace rf::test {
namespace {

// Drives sliders, toggles and buttons both by direct calls and by touches, and checks their values
// and the events they send. Direct setters act at once, while touches wait in the input queue
// until frames runs the engine. Listeners are either lambdas that record into locals or Probe
// methods bound by name that write to uiJournal. Across the tests an event stands for a real
// change: setting a value that is already held stays silent. LogLines catches the errors logged
// for refused ranges and for bindings whose target has gone.
TEST_F(UiTest, SliderClampsRoundsAndReportsOnlyRealChanges) {
  struct Case {
    const char* name;
    float min, max;
    bool whole;
    float start, set;
    float want;
    bool notified;
  };
  const float nan = std::nanf("");
  const Case cases[] = {
      {"inside the range", 0, 1, false, 0.5f, 0.25f, 0.25f, true},
      {"below the range", 0, 1, false, 0.5f, -3, 0, true},
      {"above the range", 0, 100, false, 50, 250, 100, true},
      {"infinity", 0, 100, false, 50, INFINITY, 100, true},
      {"unchanged", 0, 1, false, 0.5f, 0.5f, 0.5f, false},
      {"clamped to where it already is", 0, 1, false, 1, 7, 1, false},
      {"whole numbers round half to even", 0, 100, true, 0, 42.5f, 42, true},
      {"whole numbers round up past the half", 0, 100, true, 0, 42.51f, 43, true},
      {"a one-point range", 5, 5, false, 5, 9, 5, false},
      {"not a number is refused", 0, 1, false, 0.5f, nan, 0.5f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Slider* s =
        ui::makeSlider(ui::makeCanvas("C"), "S", {0.5f, 0.5f}, {0, 0}, {400, 40}, c.min, c.max, c.start);
    s->setWholeNumbers(c.whole);
    s->setValueWithoutNotify(c.start);
    int calls = 0;
    s->onValueChanged.add([&](float) { ++calls; });
    s->setValue(c.set);
    EXPECT_EQ(s->value(), c.want);
    EXPECT_EQ(calls, c.notified ? 1 : 0);
    Engine::get().reset();
  }
}

TEST_F(UiTest, ABadRangeIsRefusedAndAGoodOneReclampsTheValue) {
  Slider* s = ui::makeSlider(ui::makeCanvas("C"), "Volume", {0.5f, 0.5f}, {0, 0}, {400, 40}, 0, 100, 80);
  // Made just before the call under test, so that the single error expected below comes from
  // setRange.
  LogLines log;
  s->setRange(10, 5);
  const std::vector<std::string> errors = log.errors();
  // A reversed range is refused as a whole: neither end is taken over.
  EXPECT_EQ(s->minValue(), 0);
  EXPECT_EQ(s->maxValue(), 100);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("slider \"Volume\""), std::string::npos) << errors[0];

  std::vector<float> seen;
  s->onValueChanged.add([&](float v) { seen.push_back(v); });
  // The value 80 no longer fits and is clamped to 50, which counts as a change and is reported
  // once.
  s->setRange(0, 50);
  EXPECT_EQ(s->value(), 50);
  EXPECT_EQ(seen, (std::vector<float>{50}));
  EXPECT_FLOAT_EQ(s->normalizedValue(), 1);
}

TEST_F(UiTest, DraggingASliderFollowsThePointerAndMovesItsHandle) {
  // 400 wide at the centre; the handle travels over 400 - 40 (its own width).
  Slider* s = ui::makeSlider(ui::makeCanvas("C"), "S", {0.5f, 0.5f}, {0, 0}, {400, 40}, 0, 1, 0);
  // The handle's parent is the area its centre moves in. The slider spans x 440 to 840, and half a
  // handle, 20, is taken off each end: 460 to 820.
  Rect track = ui::worldRectOf(s->handleRect->object().parent());
  ASSERT_EQ(track, (Rect{460, 340, 360, 40}));
  // 90 of the track's 360 units is a quarter.
  input::injectTouch(1, TouchPhase::Began, ui::canvasToScreen({track.x + 90, 360}));
  frames(1);
  EXPECT_FLOAT_EQ(s->value(), 0.25f);
  // The point is outside the slider in both directions. The drag goes on because the finger
  // pressed there first, and the value stops at the maximum.
  input::injectTouch(1, TouchPhase::Moved, ui::canvasToScreen({track.xMax() + 300, 500}));  // far off: clamps
  frames(1);
  EXPECT_FLOAT_EQ(s->value(), 1);
  EXPECT_EQ(ui::worldRectOf(&s->handleRect->object()).center().x, track.xMax());
  EXPECT_FLOAT_EQ(s->fillRect->anchorMax().x, 1);
  input::injectTouch(1, TouchPhase::Ended, ui::canvasToScreen({track.xMax() + 300, 500}));
  // At the track's left end this would set the value to 0 if a move without a press counted.
  input::injectTouch(2, TouchPhase::Moved,
                     ui::canvasToScreen({track.x, 360}));  // a finger that never pressed
  frames(1);
  EXPECT_FLOAT_EQ(s->value(), 1);
}

TEST_F(UiTest, ATogglesClickFlipsItAndShowsItsMark) {
  Toggle* t = ui::makeToggle(ui::makeCanvas("C"), "T", {0.5f, 0.5f}, {0, 0}, {60, 60}, true);
  std::vector<bool> seen;
  t->onValueChanged.add([&](bool on) { seen.push_back(on); });
  tap({640, 360});
  frames(1);
  EXPECT_FALSE(t->isOn());
  // The mark is a separate object that is switched off, not just drawn differently.
  EXPECT_FALSE(t->graphic->activeSelf());
  // The toggle is already off from the tap, so seen must still hold one entry.
  t->setIsOn(false);  // no change, no event
  EXPECT_EQ(seen, (std::vector<bool>{false}));
}

TEST_F(UiTest, TwoFingersHoldTwoButtonsAtOnce) {
  Object* canvas = ui::makeCanvas("C");
  // Anchored to the lower corners, which puts the centres at (1180, 100) and (100, 100), where the
  // two fingers press.
  Button* gas = ui::makeButton(canvas, "Gas", "", {1, 0}, {-100, 100}, {150, 150});
  Button* lean = ui::makeButton(canvas, "Lean", "", {0, 0}, {100, 100}, {150, 150});
  std::vector<std::string> seen;
  for (Button* b : {gas, lean}) {
    std::string n = b->object().name;
    // The name is captured by value because n ends with each pass of the loop; seen outlives the
    // touches and is shared by reference.
    b->onPointerDown.add([&seen, n] { seen.push_back(n + " down"); });
    b->onPointerUp.add([&seen, n] { seen.push_back(n + " up"); });
  }
  input::injectTouch(10, TouchPhase::Began, ui::canvasToScreen({1180, 100}));
  frames(1);
  input::injectTouch(11, TouchPhase::Began, ui::canvasToScreen({100, 100}));
  frames(1);
  EXPECT_TRUE(gas->pressed() && lean->pressed());
  // Only finger 10 lifts. Presses are kept for each finger, so Lean stays held by finger 11.
  input::injectTouch(10, TouchPhase::Ended, ui::canvasToScreen({1180, 100}));
  frames(1);
  EXPECT_FALSE(gas->pressed());
  EXPECT_TRUE(lean->pressed());
  EXPECT_EQ(seen, (std::vector<std::string>{"Gas down", "Lean down", "Gas up"}));
}

TEST_F(UiTest, BindingsCallHandlersByNameWithTheirArguments) {
  Object* canvas = ui::makeCanvas("C");
  Object* target = Engine::get().create("Controller");
  target->add<Probe>();
  Button* b = ui::makeButton(canvas, "Pause", "", {0.5f, 0.5f}, {0, 0}, {100, 100});
  EXPECT_TRUE(b->onPointerDown.bind(target, "Probe", "Held", true));
  EXPECT_TRUE(b->onPointerUp.bind(target, "Probe", "Held", false));
  EXPECT_TRUE(b->onClick.bindSelf(target, "Probe", "Self"));
  EXPECT_TRUE(b->onClick.bind(target, "Probe", "Say", std::string("hi")));
  // An unknown method or component type is reported by the return value and adds no binding: the
  // click below gives only the "self" and "say" lines.
  EXPECT_FALSE(b->onClick.bind(target, "Probe", "Missing"));
  EXPECT_FALSE(b->onClick.bind(target, "Nobody", "Clicked"));
  Slider* s = ui::makeSlider(canvas, "S", {0.5f, 0}, {0, 50}, {400, 40});
  EXPECT_TRUE(s->onValueChanged.bind(target, "Probe", "Value"));  // no argument: the value
  tap({640, 360});
  frames(1);
  s->setValue(0.5f);
  // The release comes before the click, and the click bindings run in the order they were added.
  // bindSelf passes the button's own object, hence "self Pause" and not the target's name.
  EXPECT_EQ(uiJournal(), (std::vector<std::string>{"down", "up", "self Pause", "say hi", "value 0.500000"}));

  // A target that has gone is logged, not followed.
  LogLines log;
  Engine::get().destroy(target);
  frames(1);
  // Fires onClick alone, without a pointer, so the Held bindings stay out of it. The two errors
  // are one each for Self and Say: the first failure does not stop the second binding from being
  // tried.
  b->click();
  const std::vector<std::string> errors = log.errors();
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("onClick of \"Pause\" -> Probe.Self: the target object is gone"),
            std::string::npos)
      << errors[0];
}

}  // namespace
}  // namespace rf::test
