// Input: keys, the primary pointer, multi-touch, the device back key and a
// gamepad, as per-frame state.
//
// Contract:
// - Every source (SDL events from the app, injection from automation scripts
//   and tests) goes through one queue. Queued events take effect at the next
//   frame's beginFrame (the InputSystem), so real and scripted input follow
//   exactly the same path; flushPointers() applies queued pointer events at
//   once (scripted presses). Injection works without SDL initialised.
// - Keys: getKeyDown is true in the one frame a key went down, getKeyUp in the
//   one frame it went up, getKey while it is held. A key has at most one edge
//   per frame: a tap whose down and up arrive before the same frame is held for
//   one frame and released in the next, so no press is lost.
// - The device back key is Key::Escape: the Escape key and Android's back key
//   both hold it.
// - Physical keys are named as SDL names scancodes ("Right", "W", "Space",
//   "Left Shift"): the same place on any keyboard layout. Which Key a physical
//   key holds is the key map's choice (setKeyMap): by default each physical
//   key holds the Key of its own name, and Android's back key ("AC Back")
//   holds Escape. A key's release lets go of what its press held, whatever
//   the map says by then. The automation `key` command presses the physical
//   key of that name, so scripts go through the map as a keyboard does.
// - A gamepad (when one is connected) holds virtual keys and never changes
//   what the keyboard does: a key is held while any of its sources holds it.
//   Right trigger or right shoulder: Right (accelerate). Left trigger or left
//   shoulder: S (brake). Left stick or d-pad left/right: A / D (lean). Button A
//   or d-pad up: W (jump). Button B, Back or Start: Escape.
// - Positions are in drawable pixels with the origin at the bottom-left and y
//   up (as GL's viewport), so they map onto the UI canvas without flipping.
// - Pointers: the mouse's left button is the pointer kMousePointer; each touch
//   is a pointer with its finger id. Pointer events are kept in arrival order
//   for the frame (the UI consumes them); a touch that begins and ends before
//   the same frame still delivers both events.
// - The primary pointer is the first touch, or the mouse when no touch is
//   down: getMouseButton(0) holds while the left button or any touch is down
//   (and in the frame of a tap that began and ended before it).
// - With multiTouchEnabled false, a touch that begins while another is down is
//   ignored until it ends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

union SDL_Event;

namespace rf {

enum class Key { Right, Left, Up, Down, A, D, W, S, Space, Escape };
inline constexpr int kKeyCount = 10;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int64_t fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;       // drawable pixels, bottom-left origin
  Vec2 deltaPosition;  // movement since the previous frame
};

enum class PointerAction { Down, Move, Up, Cancel };

struct PointerEvent {
  int64_t pointerId = 0;  // kMousePointer or a finger id
  PointerAction action = PointerAction::Down;
  Vec2 position;  // drawable pixels, bottom-left origin
};

inline constexpr int64_t kMousePointer = -1;

class Input {
 public:
  static bool getKey(Key k);
  static bool getKeyDown(Key k);
  static bool getKeyUp(Key k);
  // 0: primary (left button or any touch), 1: right button, 2: middle button.
  static bool getMouseButton(int button);
  static bool getMouseButtonDown(int button);
  static bool getMouseButtonUp(int button);
  // The primary pointer's position: the first touch, else the mouse.
  static Vec2 mousePosition();

  // This frame's touches, in the order they began. Ended and canceled ones
  // are listed in the frame they ended and gone the next.
  static int touchCount();
  static const Touch& getTouch(int index);
  static const std::vector<Touch>& touches();

  // This frame's pointer events in arrival order.
  static const std::vector<PointerEvent>& pointerEvents();

  // Applies to touches that begin from now on.
  static inline bool multiTouchEnabled = true;

  static bool gamepadConnected();
};

namespace input {

// Registers the InputSystem with the engine and fills the automation `key`
// hook. Safe to call more than once.
void install();

// The app calls this for every SDL event it pumps.
void handleEvent(const SDL_Event& e);

// The content file of extra game-controller mappings, in the format of SDL's
// community database (one "GUID,name,mapping" line per pad).
inline constexpr const char* kGamepadMappingsFile = "gamecontrollerdb.txt";
// Adds the mappings of kGamepadMappingsFile to SDL's game-controller
// database when the content holds one (read through the file layer, so an
// APK asset works too), so pads SDL does not know map onto the same buttons.
// Returns the number of mappings added; 0 without the file; -1 (logged) when
// SDL refuses it. Call after SDL_INIT_GAMECONTROLLER.
int loadGamepadMappings();

// Injection: the same queue as real events. injectKey holds `k` itself.
void injectKey(Key k, bool down);
// A physical key going down or up, through the key map (or the capture).
void injectPhysicalKey(std::string_view physical, bool down);

// The key map: which Key a physical key holds, nullopt for none. An empty
// function restores the default (a key holds the Key of its own name).
using KeyMap = std::function<std::optional<Key>(std::string_view physical)>;
void setKeyMap(KeyMap map);
// What the key map in use says for `physical`.
std::optional<Key> mappedKey(std::string_view physical);
// True for a name SDL gives a scancode ("Right", "Left Shift", "F5").
bool isPhysicalKey(std::string_view name);

// Key capture, for rebinding: after captureNextKey() the next physical key
// that goes down holds nothing and is kept for takeCapturedKey() (its release
// is swallowed too). cancelKeyCapture() stops waiting and drops a kept key.
void captureNextKey();
bool capturingKey();
std::optional<std::string> takeCapturedKey();
void cancelKeyCapture();
void injectTouch(int64_t fingerId, TouchPhase phase, Vec2 position);
void injectMouseButton(int button, bool down, Vec2 position);
void injectMouseMove(Vec2 position);
// Releases every held key, button and touch (focus lost, app suspended).
void injectReleaseAll();

// Turns the queued events into this frame's state, then runs the frame
// listeners. The InputSystem's beginFrame calls it.
void beginFrame();
// Applies the queued pointer events (touches and the mouse) at once and runs
// the frame listeners on them, so the UI routes them now; keys stay queued.
// Their edges and touch phases are what the next frame reports. The
// automation commands press, hold and release use it, so that a script's
// next line already sees the button's handlers done.
void flushPointers();
// Listeners run at the end of every beginFrame and flushPointers (the UI's
// pointer step reads Input::pointerEvents()).
int addFrameListener(std::function<void()> fn);
void removeFrameListener(int id);

// Takes this frame's press of `k` away from everything that reads it later
// in the frame (an overlay that owns the key, as a full-screen ad owns the
// back key). True when there was a press to take.
bool takeKeyDown(Key k);

// The drawable size in pixels (1280 x 720 until told otherwise). The app sets
// it; SDL window events refresh it too.
void setScreenSize(int width, int height);
Vec2 screenSize();

// "Right", "Left", "Up", "Down", "A", "D", "W", "S", "Space", "Escape".
std::optional<Key> keyByName(std::string_view name);
const char* keyName(Key k);

// Forgets every state and queued event (tests, engine reset).
void reset();

}  // namespace input
}  // namespace rf
