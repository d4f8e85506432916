// Input: key edges across frames, the back key, touches and the primary
// pointer, SDL event translation and release on focus loss.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/automation/script.h"
#include "engine/input/input.h"
#include "engine/input/sources.h"

namespace rf {
namespace {

// Drives the input layer with injected keys, touches and SDL events, then reads the result back
// through Input. Injected input is queued and becomes visible as key and touch state when frame()
// starts the next frame, so the tests inject, call frame() and then compare. flushPointers() is
// the one shortcut: it hands pointer events to listeners before that frame. The input state is
// shared by the whole process, so it is reset before and after each test.
class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    input::reset();
    // The height matters for SDL coordinates, which are flipped from top-down to bottom-up; the
    // test of that conversion sets its own size.
    input::setScreenSize(1280, 720);
  }
  void TearDown() override { input::reset(); }
  static void frame() { input::beginFrame(); }
};

// Level and both edges of one key, read in the same frame. The defaulted comparison covers all
// three, so one EXPECT_EQ also catches an edge that should not be there.
struct KeyState {
  bool held, down, up;
  bool operator==(const KeyState&) const = default;
};
// Lets a failed comparison print named values; gtest finds this operator by argument-dependent
// lookup.
std::ostream& operator<<(std::ostream& o, const KeyState& s) {
  return o << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
}
KeyState stateOf(Key k) {
  return {Input::getKey(k), Input::getKeyDown(k), Input::getKeyUp(k)};
}

// A key changes state at most once per frame, and a change that does not fit waits for the next
// one. Each step queues its events, runs one frame and compares the key with the expected state.
TEST_F(InputTest, KeyChangesAtMostOncePerFrameSoNoPressIsLost) {
  struct Ev {
    uint32_t source;
    bool down;
  };
  struct Step {
    std::vector<Ev> events;  // queued before the frame
    KeyState after;
  };
  // Two sources feeding the same key: it stays held while either of them is down.
  constexpr uint32_t kb = input::kKeyboardPrimary, pad = input::kGamepadA;
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // States read {held, down, up}. For the tap, both events are queued before frame 1: the down is
  // applied there, giving {1, 1, 0}, and the up waits for frame 2, giving {0, 0, 1}. With two
  // sources, the keyboard's release changes nothing because the pad still holds the key; only the
  // pad's own release makes the up edge.
  const Case cases[] = {
      {"press, hold, release",
       {{{{kb, true}}, {1, 1, 0}}, {{}, {1, 0, 0}}, {{{kb, false}}, {0, 0, 1}}, {{}, {0, 0, 0}}}},
      {"a tap before one frame is held for a frame",
       {{{{kb, true}, {kb, false}}, {1, 1, 0}}, {{}, {0, 0, 1}}, {{}, {0, 0, 0}}}},
      {"release and press again before one frame",
       {{{{kb, true}}, {1, 1, 0}}, {{{kb, false}, {kb, true}}, {0, 0, 1}}, {{}, {1, 1, 0}}}},
      {"a second source adds no edge",
       {{{{kb, true}}, {1, 1, 0}},
        {{{pad, true}}, {1, 0, 0}},
        {{{kb, false}}, {1, 0, 0}},
        {{{pad, false}}, {0, 0, 1}}}},
      {"a repeated down is one press", {{{{kb, true}, {kb, true}}, {1, 1, 0}}, {{{kb, false}}, {0, 0, 1}}}},
      {"an up without a down", {{{{kb, false}}, {0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases end with the key still held, which would swallow the first press of the next
    // case.
    input::reset();
    int n = 0;
    for (const Step& s : c.steps) {
      for (const Ev& e : s.events) input::injectKeySource(Key::Right, e.source, e.down);
      frame();
      EXPECT_EQ(stateOf(Key::Right), s.after) << "frame " << ++n;
    }
  }
}

// D and A each leave an up waiting after the first frame. W was queued behind them and must still
// go down in that frame, so waiting is per key and does not stop the rest of the queue.
TEST_F(InputTest, AWaitingKeyDoesNotHoldBackOtherKeys) {
  input::injectKey(Key::D, true);
  input::injectKey(Key::D, false);
  input::injectKey(Key::A, true);
  input::injectKey(Key::A, false);
  input::injectKey(Key::W, true);
  frame();
  EXPECT_EQ(stateOf(Key::D), (KeyState{1, 1, 0}));
  EXPECT_EQ(stateOf(Key::W), (KeyState{1, 1, 0}));
  frame();
  EXPECT_EQ(stateOf(Key::D), (KeyState{0, 0, 1}));
  EXPECT_EQ(stateOf(Key::A), (KeyState{0, 0, 1}));
  EXPECT_EQ(stateOf(Key::W), (KeyState{1, 0, 0}));
}

SDL_Event keyEvent(Uint32 type, SDL_Scancode sc, int repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  e.key.repeat = static_cast<Uint8>(repeat);
  return e;
}

// The two scancodes act as separate sources of Key::Escape. In the second frame Escape is released
// while AC_BACK is down, so the key stays held without a new down edge; the up edge comes when
// AC_BACK is released too.
TEST_F(InputTest, EscapeAndTheAndroidBackKeyAreOneBackKey) {
  input::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
  frame();
  EXPECT_EQ(stateOf(Key::Escape), (KeyState{1, 1, 0}));
  input::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK));
  input::handleEvent(keyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
  frame();
  EXPECT_EQ(stateOf(Key::Escape), (KeyState{1, 0, 0}));
  input::handleEvent(keyEvent(SDL_KEYUP, SDL_SCANCODE_AC_BACK));
  input::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, 1));  // auto-repeat: ignored
  input::handleEvent(keyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q));          // not a game key
  frame();
  EXPECT_EQ(stateOf(Key::Escape), (KeyState{0, 0, 1}));
}

TEST_F(InputTest, ScriptKeysTakeTheKeyboardPath) {
  input::install();
  auto& key = automation::hooks().key;
  // Stops here if install() left the hook unset, before it is called below. The hook returns an
  // error text, so an empty string means the key was accepted.
  ASSERT_TRUE(key);
  EXPECT_EQ(key(true, "Right"), "");
  EXPECT_FALSE(Input::getKey(Key::Right)) << "takes effect at the next frame";
  frame();
  EXPECT_EQ(stateOf(Key::Right), (KeyState{1, 1, 0}));
  EXPECT_EQ(key(true, "Q"), "unknown key \"Q\"");
  EXPECT_EQ(input::keyByName("Escape"), Key::Escape);
  EXPECT_STREQ(input::keyName(Key::Space), "Space");
}

TEST_F(InputTest, TouchesKeepTheirPhasesAndTheFirstIsThePrimaryPointer) {
  input::injectTouch(1, TouchPhase::Began, {100, 100});
  input::injectTouch(2, TouchPhase::Began, {900, 100});
  frame();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::getTouch(1).fingerId, 2);
  EXPECT_TRUE(Input::getMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vec2{100, 100}));

  // The delta is taken from the touch's last position: (110 - 100, 90 - 100) = (10, -10). Finger 2
  // sent nothing for this frame and is therefore Stationary.
  input::injectTouch(1, TouchPhase::Moved, {110, 90});
  frame();
  EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Moved);
  EXPECT_EQ(Input::getTouch(0).deltaPosition, (Vec2{10, -10}));
  EXPECT_EQ(Input::getTouch(1).phase, TouchPhase::Stationary);
  EXPECT_FALSE(Input::getMouseButtonDown(0));

  input::injectTouch(1, TouchPhase::Ended, {110, 90});
  frame();
  EXPECT_EQ(Input::touchCount(), 2) << "an ended touch is listed in the frame it ended";
  EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
  EXPECT_TRUE(Input::getMouseButton(0)) << "the second finger still holds the pointer";
  EXPECT_FALSE(Input::getMouseButtonUp(0));
  // The ended touch leaves the list one frame late, so index 0 now means finger 2 and the primary
  // pointer moves to its position. Code that follows a finger across frames must go by fingerId,
  // not by index.
  frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::getTouch(0).fingerId, 2);
  EXPECT_EQ(Input::mousePosition(), (Vec2{900, 100}));

  // Mouse button 0 stands for any finger being down, so its up edge comes only with the last
  // finger.
  input::injectTouch(2, TouchPhase::Ended, {900, 100});
  frame();
  EXPECT_TRUE(Input::getMouseButtonUp(0));
}

// Unlike a key, a touch may begin and end in one frame: held, down and up are all true together,
// and both events are listed in order. The next frame clears them.
TEST_F(InputTest, ATapWithinOneFrameDeliversBothPointerEvents) {
  input::injectTouch(7, TouchPhase::Began, {50, 60});
  input::injectTouch(7, TouchPhase::Ended, {50, 60});
  frame();
  const auto& ev = Input::pointerEvents();
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[0].action, PointerAction::Down);
  EXPECT_EQ(ev[1].action, PointerAction::Up);
  EXPECT_TRUE(Input::getMouseButton(0) && Input::getMouseButtonDown(0) && Input::getMouseButtonUp(0));
  frame();
  EXPECT_FALSE(Input::getMouseButton(0));
  EXPECT_TRUE(Input::pointerEvents().empty());
}

TEST_F(InputTest, FlushedPointerEventsAreRoutedAtOnceAndSeenByTheNextFrame) {
  int routed = 0;
  // Adds up the events visible at each call, so an event handed out twice would raise the count to
  // 2.
  int id = input::addFrameListener([&] { routed += static_cast<int>(Input::pointerEvents().size()); });
  input::injectKey(Key::Space, true);
  input::injectTouch(4, TouchPhase::Began, {10, 20});
  input::flushPointers();
  EXPECT_EQ(routed, 1);
  EXPECT_FALSE(Input::getKey(Key::Space)) << "keys wait for the frame";
  // The flushed touch still counts as new here: the frame reports the button edge and the Began
  // phase, although the listener has already had the event.
  frame();
  EXPECT_EQ(routed, 1) << "not routed twice";
  EXPECT_TRUE(Input::getKeyDown(Key::Space));
  EXPECT_TRUE(Input::getMouseButtonDown(0));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
  frame();
  EXPECT_FALSE(Input::getMouseButtonDown(0));
  EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Stationary);
  input::injectTouch(4, TouchPhase::Ended, {10, 20});
  input::flushPointers();
  frame();
  EXPECT_TRUE(Input::getMouseButtonUp(0));
  EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Ended);
  frame();
  EXPECT_EQ(Input::touchCount(), 0);
  // The listener captures a local variable by reference, so it must be gone before the test
  // returns.
  input::removeFrameListener(id);
}

TEST_F(InputTest, WithoutMultiTouchALaterFingerIsIgnoredUntilItLifts) {
  Input::multiTouchEnabled = false;
  input::injectTouch(1, TouchPhase::Began, {10, 10});
  input::injectTouch(2, TouchPhase::Began, {20, 20});
  frame();
  EXPECT_EQ(Input::touchCount(), 1);
  input::injectTouch(1, TouchPhase::Ended, {10, 10});
  // Finger 1 lifts before this move, yet finger 2 is not promoted: a finger ignored at its start
  // stays ignored for its whole gesture. The frame therefore holds one event, the end of finger 1.
  input::injectTouch(2, TouchPhase::Moved, {25, 25});  // still the ignored finger
  frame();
  EXPECT_EQ(Input::pointerEvents().size(), 1u);
  input::injectTouch(2, TouchPhase::Ended, {25, 25});
  // Finger 3 begins with no accepted finger down, so it is taken as a new touch.
  input::injectTouch(3, TouchPhase::Began, {30, 30});
  frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::getTouch(0).fingerId, 3);
}

TEST_F(InputTest, SdlPointerCoordinatesBecomeBottomLeftPixels) {
  // Round sizes keep the expected values exact. SDL gives fingers as fractions from the top left:
  // x = 0.25 · 1000 = 250, y = (1 - 0.1) · 500 = 450. The mouse at y = 40 becomes 500 - 40 = 460.
  input::setScreenSize(1000, 500);
  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.fingerId = 4;
  f.tfinger.x = 0.25f;
  f.tfinger.y = 0.1f;
  input::handleEvent(f);
  SDL_Event synthetic = f;  // SDL's mouse-made touch: the mouse comes as the mouse
  synthetic.tfinger.touchId = SDL_MOUSE_TOUCHID;
  synthetic.tfinger.fingerId = 5;
  input::handleEvent(synthetic);
  SDL_Event m{};
  m.type = SDL_MOUSEBUTTONDOWN;
  m.button.button = SDL_BUTTON_LEFT;
  m.button.which = SDL_TOUCH_MOUSEID;  // SDL's touch-made mouse: the touch comes as the touch
  input::handleEvent(m);
  m.button.which = 0;
  m.button.x = 30;
  m.button.y = 40;  // no video: window points are pixels
  input::handleEvent(m);
  frame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::getTouch(0).position, (Vec2{250, 450}));
  const auto& ev = Input::pointerEvents();
  // Four SDL events went in and two come out, the real finger and the real mouse. Each synthetic
  // twin would otherwise count one press twice. The mouse adds a pointer event but no touch.
  ASSERT_EQ(ev.size(), 2u);
  EXPECT_EQ(ev[1].pointerId, kMousePointer);
  EXPECT_EQ(ev[1].position, (Vec2{30, 460}));
}

TEST_F(InputTest, LosingFocusReleasesKeysButtonsAndTouches) {
  input::injectKey(Key::S, true);
  input::injectTouch(9, TouchPhase::Began, {5, 5});
  input::injectMouseButton(1, true, {1, 1});
  frame();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  input::handleEvent(e);
  // The releases show up as ordinary edges in the next frame, but the touch is Canceled rather
  // than Ended, so a lost focus cannot pass for a completed tap. Mouse button 1 gets its up edge
  // without a pointer event of its own.
  frame();
  EXPECT_EQ(stateOf(Key::S), (KeyState{0, 0, 1}));
  EXPECT_TRUE(Input::getMouseButtonUp(1));
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Canceled);
  ASSERT_EQ(Input::pointerEvents().size(), 1u);
  EXPECT_EQ(Input::pointerEvents()[0].action, PointerAction::Cancel);
}

}  // namespace
}  // namespace rf
