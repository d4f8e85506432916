// Input state: the event queue and its per-frame processing.
#include "engine/input/input.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string>
#include <utility>

#include "engine/automation/script.h"
#include "engine/core/engine.h"
#include "engine/input/sources.h"

namespace rf {
namespace {

// One queued input change. The type decides which fields count: Key uses key, bits and down; Touch
// uses id, phase and pos; MouseButton uses button, down and pos; MouseMove uses only pos;
// ReleaseAll uses none.
struct Event {
  enum class Type { Key, Touch, MouseButton, MouseMove, ReleaseAll };
  Type type = Type::Key;
  Key key = Key::Right;
  uint32_t bits = 0;  // key sources this event sets or clears
  bool down = false;
  int64_t id = 0;
  TouchPhase phase = TouchPhase::Began;
  int button = 0;
  Vec2 pos;
};

struct State {
  std::mutex mutex;  // guards `queue`, `screen` and `gamepad`
  std::vector<Event> queue;
  Vec2 screen{1280, 720};
  bool gamepad = false;

  // This frame's state (main thread only).
  std::array<uint32_t, kKeyCount> keyMask{};
  // Edges, valid for one frame: set when a key's keyMask goes between zero and non-zero, cleared
  // by the next beginFrame.
  std::array<bool, kKeyCount> keyDown{}, keyUp{};
  std::array<bool, 3> mouseHeld{}, mouseDown{}, mouseUp{};
  // The left mouse button and all touches merged into one pointer; updatePrimary derives these.
  bool primaryHeld = false, primaryDown = false, primaryUp = false;
  Vec2 mousePos;
  std::vector<Touch> touches;
  std::vector<int64_t> ignoredFingers;  // began while multi-touch was off
  std::vector<PointerEvent> pointerEvents;

  // Pointer events applied between frames by flushPointers(): their edges
  // and touch phases are what the next frame sees.
  bool flushing = false;
  std::array<bool, 3> carryMouseDown{}, carryMouseUp{};
  bool carryPrimaryDown = false, carryPrimaryUp = false;
  // Ids of touches changed by a flush; the next beginFrame keeps their phase and delta instead of
  // ageing them.
  std::vector<int64_t> freshTouches;

  std::vector<std::pair<int, std::function<void()>>> listeners;
  int nextListener = 1;

  // Kept between frames so that a frame reuses their storage: the events
  // taken from the queue, the listeners as they stood when called.
  std::vector<Event> taken;
  std::vector<std::pair<int, std::function<void()>>> calling;
  bool inCall = false;
};

State& state() {
  static State s;
  return s;
}

// Only queues the event. Nothing changes for the queries until beginFrame or flushPointers applies
// it on the main thread.
void push(const Event& e) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.queue.push_back(e);
}

// Ended and cancelled touches stay in the list until a later beginFrame drops them, so the list's
// size is not the number of fingers down.
int activeTouches(const State& s) {
  int n = 0;
  for (const Touch& t : s.touches)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) ++n;
  return n;
}

// Skips finished touches, so a finger id reused within a frame does not match its old entry. The
// pointer is good only until the touch list is changed.
Touch* findTouch(State& s, int64_t id) {
  for (Touch& t : s.touches)
    if (t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
  return nullptr;
}

// Keeps the primary pointer's edges in step with the mouse and the touches.
void updatePrimary(State& s) {
  // Edges come from the merged state alone: a second finger landing gives no new down, and lifting
  // one of two fingers gives no up. The up comes when the last finger and the left button are both
  // released.
  bool held = s.mouseHeld[0] || activeTouches(s) > 0;
  if (held && !s.primaryHeld) s.primaryDown = true, s.carryPrimaryDown |= s.flushing;
  if (!held && s.primaryHeld) s.primaryUp = true, s.carryPrimaryUp |= s.flushing;
  s.primaryHeld = held;
}

void markFresh(State& s, int64_t id) {
  if (s.flushing && std::find(s.freshTouches.begin(), s.freshTouches.end(), id) == s.freshTouches.end())
    s.freshTouches.push_back(id);
}

void applyTouch(State& s, const Event& e) {
  // A finger ignored at its start stays ignored for its whole life, even if multi-touch is
  // switched on meanwhile. Its end or cancel frees the id for a later touch.
  auto ignored = std::find(s.ignoredFingers.begin(), s.ignoredFingers.end(), e.id);
  if (ignored != s.ignoredFingers.end()) {
    if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Canceled) s.ignoredFingers.erase(ignored);
    return;
  }
  Touch* t = findTouch(s, e.id);
  switch (e.phase) {
    case TouchPhase::Began:
    case TouchPhase::Stationary:
      if (t) {  // a repeated down: treat as a move
        // Deltas add up over the frame: moves of 3 and then 4 units leave a delta of 7, while
        // position holds the latest point.
        t->deltaPosition = t->deltaPosition + (e.pos - t->position);
        t->position = e.pos;
        markFresh(s, e.id);
        s.pointerEvents.push_back({e.id, PointerAction::Move, e.pos});
        return;
      }
      if (!Input::multiTouchEnabled && activeTouches(s) > 0) {
        s.ignoredFingers.push_back(e.id);
        return;
      }
      // A finger id that ended earlier this frame is a new touch.
      std::erase_if(s.touches, [&](const Touch& old) { return old.fingerId == e.id; });
      s.touches.push_back({e.id, TouchPhase::Began, e.pos, {}});
      markFresh(s, e.id);
      s.pointerEvents.push_back({e.id, PointerAction::Down, e.pos});
      break;
    case TouchPhase::Moved:
      if (!t) return;
      t->deltaPosition = t->deltaPosition + (e.pos - t->position);
      t->position = e.pos;
      // A touch that began and moved in the same frame still reports Began, so code polling for
      // new touches does not miss it.
      if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
      markFresh(s, e.id);
      s.pointerEvents.push_back({e.id, PointerAction::Move, e.pos});
      break;
    case TouchPhase::Ended:
    case TouchPhase::Canceled:
      if (!t) return;
      t->deltaPosition = t->deltaPosition + (e.pos - t->position);
      t->position = e.pos;
      // The touch is kept with its final phase so that this frame's queries can see it end.
      t->phase = e.phase;
      markFresh(s, e.id);
      s.pointerEvents.push_back(
          {e.id, e.phase == TouchPhase::Ended ? PointerAction::Up : PointerAction::Cancel, e.pos});
      break;
  }
  // Must follow the phase change, because the count of active touches depends on it.
  updatePrimary(s);
}

void applyMouseButton(State& s, const Event& e) {
  s.mousePos = e.pos;
  if (e.button < 0 || e.button > 2) return;
  bool& held = s.mouseHeld[e.button];
  // A repeated press or release changes nothing and makes no edge, but the position above is still
  // taken. A press and release in one frame set both edges and leave held false.
  if (held == e.down) return;
  held = e.down;
  (e.down ? s.mouseDown : s.mouseUp)[e.button] = true;
  if (s.flushing) (e.down ? s.carryMouseDown : s.carryMouseUp)[e.button] = true;
  if (e.button == 0) {
    s.pointerEvents.push_back({kMousePointer, e.down ? PointerAction::Down : PointerAction::Up, e.pos});
    updatePrimary(s);
  }
}

void applyMouseMove(State& s, const Event& e) {
  s.mousePos = e.pos;
  // Moves without the left button held update only the position; they make no pointer event.
  if (s.mouseHeld[0]) s.pointerEvents.push_back({kMousePointer, PointerAction::Move, e.pos});
}

// A key changes at most once a frame; a later change of the same key, and
// everything after it for that key, waits for the next frame.
struct KeyFrame {
  std::vector<Event> later;
  // Per key: edged means it already went down or up this frame; blocked means an event of it was
  // put off, so the rest must queue behind that one.
  std::array<bool, kKeyCount> edged{}, blocked{};
};

void applyKey(State& s, KeyFrame& f, const Event& e) {
  int k = static_cast<int>(e.key);
  if (f.blocked[k]) {
    f.later.push_back(e);
    return;
  }
  uint32_t mask = s.keyMask[k];
  uint32_t next = e.down ? (mask | e.bits) : (mask & ~e.bits);
  bool was = mask != 0, now = next != 0;
  // Only a change between up and down counts as an edge. With mask 1, adding source 2 gives 3 and
  // passes freely. A quick tap goes 0 to 1, then its release to 0 is put off, so the key reads as
  // held for one frame.
  if (was != now && f.edged[k]) {
    f.blocked[k] = true;
    f.later.push_back(e);
    return;
  }
  s.keyMask[k] = next;
  if (was != now) {
    f.edged[k] = true;
    (now ? s.keyDown : s.keyUp)[k] = true;
  }
}

// Everything held lets go: every key (from every source), the mouse
// buttons, and the touches, which are cancelled.
void applyReleaseAll(State& s, KeyFrame& f) {
  for (int k = 0; k < kKeyCount; ++k) {
    Event up;
    up.type = Event::Type::Key;
    up.key = static_cast<Key>(k);
    // All bits set, so the release clears the key whichever sources hold it.
    up.bits = ~0u;
    up.down = false;
    // A blocked key may have an empty mask now and a press waiting in later. Its release has to
    // queue behind that press, or the key would stick down next frame.
    if (s.keyMask[k] != 0 || f.blocked[k]) applyKey(s, f, up);
  }
  for (int b = 0; b < 3; ++b) {
    Event up;
    up.button = b;
    up.down = false;
    up.pos = s.mousePos;
    applyMouseButton(s, up);
  }
  std::vector<int64_t> fingers;
  for (const Touch& t : s.touches)
    if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) fingers.push_back(t.fingerId);
  for (int64_t id : fingers) {
    Event c;
    c.id = id;
    c.phase = TouchPhase::Canceled;
    // Never null here: the ids come from active touches, and active ids are unique because a
    // repeated down is treated as a move.
    c.pos = findTouch(s, id)->position;
    applyTouch(s, c);
  }
  // A finger still on the screen is no longer ignored, but its moves and end find no touch and are
  // dropped until it sends Began or Stationary.
  s.ignoredFingers.clear();
}

// Calls the listeners as they stand now: one that a listener adds or
// removes takes effect from the next call.
void callListeners(State& s) {
  if (s.inCall) {  // from inside a listener: a list of its own
    // The outer call is still walking s.calling, so reusing that vector here would invalidate its
    // loop.
    auto listeners = s.listeners;
    for (auto& [id, fn] : listeners) fn();
    return;
  }
  s.inCall = true;
  s.calling.assign(s.listeners.begin(), s.listeners.end());
  for (auto& [id, fn] : s.calling) fn();
  s.calling.clear();
  s.inCall = false;
}

class InputSystem final : public System {
 public:
  void beginFrame() override { input::beginFrame(); }
};

}  // namespace

// ---------------- queries ----------------

bool Input::getKey(Key k) {
  return state().keyMask[static_cast<int>(k)] != 0;
}
bool Input::getKeyDown(Key k) {
  return state().keyDown[static_cast<int>(k)];
}
bool Input::getKeyUp(Key k) {
  return state().keyUp[static_cast<int>(k)];
}

bool Input::getMouseButton(int button) {
  State& s = state();
  // The down edge counts as held, so a click or tap that starts and ends between two frames still
  // reads as pressed for one frame.
  if (button == 0) return s.primaryHeld || s.primaryDown;
  if (button < 0 || button > 2) return false;
  return s.mouseHeld[button] || s.mouseDown[button];
}
bool Input::getMouseButtonDown(int button) {
  State& s = state();
  if (button == 0) return s.primaryDown;
  return button > 0 && button <= 2 && s.mouseDown[button];
}
bool Input::getMouseButtonUp(int button) {
  State& s = state();
  if (button == 0) return s.primaryUp;
  return button > 0 && button <= 2 && s.mouseUp[button];
}

Vec2 Input::mousePosition() {
  State& s = state();
  // The oldest touch in the list wins over the mouse, even in the frame it ends, so a release can
  // be read at the place where it happened.
  return s.touches.empty() ? s.mousePos : s.touches.front().position;
}

int Input::touchCount() {
  return static_cast<int>(state().touches.size());
}
// An index out of range gives a shared default touch instead of failing. The reference into the
// list does not outlive the next change of the touches.
const Touch& Input::getTouch(int index) {
  static const Touch none{};
  const auto& t = state().touches;
  return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<size_t>(index)] : none;
}
const std::vector<Touch>& Input::touches() {
  return state().touches;
}
const std::vector<PointerEvent>& Input::pointerEvents() {
  return state().pointerEvents;
}

bool Input::gamepadConnected() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.gamepad;
}

namespace input {

// ---------------- injection ----------------

void injectKey(Key k, bool down) {
  injectKeySource(k, kKeyboardPrimary, down);
}

// Each source owns a bit of the key's mask, so a key held by two sources stays down until both let
// go.
void injectKeySource(Key k, uint32_t sourceBit, bool down) {
  Event e;
  e.type = Event::Type::Key;
  e.key = k;
  e.bits = sourceBit;
  e.down = down;
  push(e);
}

void injectTouch(int64_t fingerId, TouchPhase phase, Vec2 position) {
  Event e;
  e.type = Event::Type::Touch;
  e.id = fingerId;
  e.phase = phase;
  e.pos = position;
  push(e);
}

void injectMouseButton(int button, bool down, Vec2 position) {
  Event e;
  e.type = Event::Type::MouseButton;
  e.button = button;
  e.down = down;
  e.pos = position;
  push(e);
}

void injectMouseMove(Vec2 position) {
  Event e;
  e.type = Event::Type::MouseMove;
  e.pos = position;
  push(e);
}

void injectReleaseAll() {
  // Takes effect at once, while the release itself waits its turn in the queue.
  forgetHeldPhysicalKeys();
  Event e;
  e.type = Event::Type::ReleaseAll;
  push(e);
}

void setGamepadConnected(bool connected) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.gamepad = connected;
}

// ---------------- the frame step ----------------

void beginFrame() {
  State& s = state();
  std::vector<Event>& events = s.taken;
  {
    std::lock_guard lock(s.mutex);
    // Swapping keeps the lock short and hands the queue the emptied storage of the previous frame.
    // Events injected from here on wait for the next frame or flush.
    events.swap(s.queue);
  }
  s.keyDown.fill(false);
  s.keyUp.fill(false);
  // Pointer changes flushed since the last frame show in this one.
  s.mouseDown = s.carryMouseDown;
  s.mouseUp = s.carryMouseUp;
  s.primaryDown = s.carryPrimaryDown;
  s.primaryUp = s.carryPrimaryUp;
  s.carryMouseDown.fill(false);
  s.carryMouseUp.fill(false);
  s.carryPrimaryDown = s.carryPrimaryUp = false;
  s.pointerEvents.clear();
  auto fresh = [&](const Touch& t) {
    return std::find(s.freshTouches.begin(), s.freshTouches.end(), t.fingerId) != s.freshTouches.end();
  };
  // A finished touch is visible for one frame and then dropped. One that finished during a flush
  // is kept once more, since no frame has shown it yet.
  std::erase_if(s.touches, [&](const Touch& t) {
    return (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) && !fresh(t);
  });
  for (Touch& t : s.touches) {
    if (fresh(t)) continue;
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  // Cleared before the new events are applied, so a flushed touch is carried over only once.
  s.freshTouches.clear();

  KeyFrame keys;
  for (const Event& e : events) {
    switch (e.type) {
      case Event::Type::Key:
        applyKey(s, keys, e);
        break;
      case Event::Type::Touch:
        applyTouch(s, e);
        break;
      case Event::Type::MouseButton:
        applyMouseButton(s, e);
        break;
      case Event::Type::MouseMove:
        applyMouseMove(s, e);
        break;
      case Event::Type::ReleaseAll:
        applyReleaseAll(s, keys);
        break;
    }
  }
  events.clear();
  if (!keys.later.empty()) {
    std::lock_guard lock(s.mutex);
    // Put in front, because these events are older than those injected since the swap; otherwise a
    // put-off release could land after a newer press.
    s.queue.insert(s.queue.begin(), keys.later.begin(), keys.later.end());
  }
  // Runs last and without the lock, so listeners see the finished frame state and may inject
  // events.
  callListeners(s);
}

// Applies waiting mouse and touch events between frames; keys stay queued for beginFrame. The
// edges show at once and, through the carry fields, again in the next frame.
void flushPointers() {
  State& s = state();
  std::vector<Event> now;
  {
    std::lock_guard lock(s.mutex);
    std::vector<Event> rest;
    bool stop = false;  // nothing passes a release of everything
    for (const Event& e : s.queue) {
      bool pointer = e.type == Event::Type::Touch || e.type == Event::Type::MouseButton ||
                     e.type == Event::Type::MouseMove;
      // A queue of touch, key, release, touch applies only the first touch; the other three stay
      // in their order.
      if (e.type == Event::Type::ReleaseAll) stop = true;
      (pointer && !stop ? now : rest).push_back(e);
    }
    s.queue.swap(rest);
  }
  // With nothing to apply, the frame's pointer events stay and the listeners are not called.
  if (now.empty()) return;
  s.pointerEvents.clear();  // those of the frame were routed at its start
  s.flushing = true;
  for (const Event& e : now) {
    if (e.type == Event::Type::Touch)
      applyTouch(s, e);
    else if (e.type == Event::Type::MouseButton)
      applyMouseButton(s, e);
    else
      applyMouseMove(s, e);
  }
  s.flushing = false;
  callListeners(s);
}

int addFrameListener(std::function<void()> fn) {
  State& s = state();
  int id = s.nextListener++;
  s.listeners.emplace_back(id, std::move(fn));
  return id;
}

void removeFrameListener(int id) {
  std::erase_if(state().listeners, [id](const auto& l) { return l.first == id; });
}

void setScreenSize(int width, int height) {
  // An empty size is ignored and the last valid one stays.
  if (width <= 0 || height <= 0) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.screen = {static_cast<float>(width), static_cast<float>(height)};
}

Vec2 screenSize() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.screen;
}

namespace {
// Indexed by the numeric value of Key, so the order must match the enum.
constexpr const char* kKeyNames[kKeyCount] = {"Right", "Left", "Up", "Down",  "A",
                                              "D",     "W",    "S",  "Space", "Escape"};
}

std::optional<Key> keyByName(std::string_view name) {
  for (int k = 0; k < kKeyCount; ++k)
    if (name == kKeyNames[k]) return static_cast<Key>(k);
  return std::nullopt;
}

const char* keyName(Key k) {
  return kKeyNames[static_cast<int>(k)];
}

// Consumes the press: later callers this frame see no down edge, while getKey still reports the
// key as held.
bool takeKeyDown(Key k) {
  bool& down = state().keyDown[static_cast<int>(k)];
  return std::exchange(down, false);
}

// Drops queued events and all held state without making up edges or calling listeners. Listeners,
// screen size and the gamepad flag are kept.
void reset() {
  State& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.queue.clear();
  }
  s.keyMask.fill(0);
  s.keyDown.fill(false);
  s.keyUp.fill(false);
  s.mouseHeld.fill(false);
  s.mouseDown.fill(false);
  s.mouseUp.fill(false);
  s.primaryHeld = s.primaryDown = s.primaryUp = false;
  s.touches.clear();
  s.ignoredFingers.clear();
  s.pointerEvents.clear();
  s.flushing = false;
  s.carryMouseDown.fill(false);
  s.carryMouseUp.fill(false);
  s.carryPrimaryDown = s.carryPrimaryUp = false;
  s.freshTouches.clear();
  Input::multiTouchEnabled = true;
  resetPhysicalKeys();
}

void install() {
  // Static because the engine is given its address.
  static InputSystem system;
  static bool installed = false;
  Engine::get().addSystem(&system);  // adding twice is a no-op
  if (installed) return;
  installed = true;
  // The result is an error text; an empty string means the key was accepted.
  automation::hooks().key = [](bool down, const std::string& name) -> std::string {
    auto k = keyByName(name);
    if (!k) return "unknown key \"" + name + "\"";
    injectPhysicalKey(name, down);
    return {};
  };
}

}  // namespace input
}  // namespace rf
