// SDL events to input: keyboard scancodes, mouse, fingers, game controllers
// and window focus, translated into the input queue.
#include <SDL.h>

#include <array>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/sources.h"

namespace rf::input {
namespace {

// Turns SDL events into calls on the input state, with one game controller at a time kept in the
// shared `pad`. handleEvent is the entry point: it sorts events by type, converts positions to
// bottom-left pixels and passes keys, touches and buttons to the inject functions. Controller
// buttons and axes go through two binding tables that map them to keys, and a key may have several
// sources, told apart by a bit. `pad` must be reset whenever its controller goes away or all input
// is released, or held axes would disagree with the key state.
struct ButtonBinding {
  SDL_GameControllerButton button;
  Key key;
  uint32_t bit;
};

// A key/bit pair must not repeat here or in kPadAxes, whose entries use kGamepadA: D-pad left and
// the stick both give A, but under different bits, so letting go of one does not release the
// other.
constexpr ButtonBinding kPadButtons[] = {
    {SDL_CONTROLLER_BUTTON_A, Key::W, kGamepadA},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, Key::W, kGamepadB},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::A, kGamepadB},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Key::D, kGamepadB},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Key::Right, kGamepadB},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Key::S, kGamepadB},
    {SDL_CONTROLLER_BUTTON_B, Key::Escape, kGamepadA},
    {SDL_CONTROLLER_BUTTON_START, Key::Escape, kGamepadB},
    {SDL_CONTROLLER_BUTTON_BACK, Key::Escape, kGamepadC},
};

// Analog controls with hysteresis: held above 0.5 of the range, released
// below 0.35, so a resting stick does not chatter.
struct AxisBinding {
  SDL_GameControllerAxis axis;
  int sign;  // +1: positive half, -1: negative half
  Key key;
};
constexpr AxisBinding kPadAxes[] = {
    {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, +1, Key::Right},
    {SDL_CONTROLLER_AXIS_TRIGGERLEFT, +1, Key::S},
    {SDL_CONTROLLER_AXIS_LEFTX, +1, Key::D},
    {SDL_CONTROLLER_AXIS_LEFTX, -1, Key::A},
};
// The gap matters: a raw value of 13000 is about 0.40, which keeps a held control held but does
// not press a released one.
constexpr float kAxisPress = 0.5f, kAxisRelease = 0.35f;

struct Pad {
  SDL_GameController* controller = nullptr;
  SDL_JoystickID id = -1;
  std::array<bool, std::size(kPadAxes)> axisHeld{};
};
Pad pad;

void releasePad() {
  // Sends a release for every binding whether or not it was down, because button state is not
  // tracked here.
  for (const ButtonBinding& b : kPadButtons) injectKeySource(b.key, b.bit, false);
  for (const AxisBinding& a : kPadAxes) injectKeySource(a.key, kGamepadA, false);
  pad.axisHeld.fill(false);
}

void openFirstController() {
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // A controller that fails to open is skipped and the next one is tried.
    if (SDL_GameController* c = SDL_GameControllerOpen(i)) {
      pad.controller = c;
      // Later events carry this instance id, not the device index i used for opening.
      pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
      setGamepadConnected(true);
      return;
    }
  }
  setGamepadConnected(false);
}

// The drawable size of an SDL window, when video is up and the window known.
bool windowSizes(Uint32 windowId, int& ww, int& wh, int& dw, int& dh) {
  SDL_Window* w = SDL_GetWindowFromID(windowId);
  if (!w) return false;
  SDL_GetWindowSize(w, &ww, &wh);
  SDL_GL_GetDrawableSize(w, &dw, &dh);
  // Without a usable drawable size the window size stands in, giving a scale of 1. When the
  // function returns false the outputs may be unset, so callers must not read them.
  if (dw <= 0 || dh <= 0) dw = ww, dh = wh;
  return ww > 0 && wh > 0;
}

// SDL's mouse coordinates (window points, top-left origin) to drawable
// pixels with a bottom-left origin.
Vec2 mouseToPixels(Uint32 windowId, int x, int y) {
  int ww, wh, dw, dh;
  if (windowSizes(windowId, ww, wh, dw, dh)) {
    float sx = static_cast<float>(dw) / static_cast<float>(ww);
    float sy = static_cast<float>(dh) / static_cast<float>(wh);
    // In an 800x600 window with a 1600x1200 drawable, the point (100, 50) becomes (200, 1100).
    return {static_cast<float>(x) * sx, static_cast<float>(dh) - static_cast<float>(y) * sy};
  }
  Vec2 screen = screenSize();
  return {static_cast<float>(x), screen.y - static_cast<float>(y)};
}

// SDL's finger coordinates are 0..1 of the window, top-left origin.
Vec2 fingerToPixels(float x, float y) {
  Vec2 screen = screenSize();
  return {x * screen.x, (1.0f - y) * screen.y};
}

int mouseButtonIndex(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

}  // namespace

int loadGamepadMappings() {
  if (!files::exists(kGamepadMappingsFile)) return 0;
  std::string text, why;
  if (!files::tryRead(kGamepadMappingsFile, text, why)) {
    log::error("input: " + why);
    return -1;
  }
  // The memory stream does not copy, so text must outlive this call; the final 1 makes SDL close
  // the stream.
  int added =
      SDL_GameControllerAddMappingsFromRW(SDL_RWFromConstMem(text.data(), static_cast<int>(text.size())), 1);
  if (added < 0) {
    log::error("input: " + files::pathOf(kGamepadMappingsFile) + ": " + SDL_GetError());
    return -1;
  }
  log::info("input: " + std::to_string(added) + " game-controller mappings from " +
            files::pathOf(kGamepadMappingsFile));
  return added;
}

void handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Auto-repeat is dropped so that a held key gives a single press.
      if (e.key.repeat) return;
      // Scancodes name the physical position, whatever the keyboard layout; SDL gives an empty
      // name for a key it cannot name.
      if (const char* name = SDL_GetScancodeName(e.key.keysym.scancode); name && *name)
        injectPhysicalKey(name, e.type == SDL_KEYDOWN);
      return;

    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID) return;  // touches arrive as fingers
      int b = mouseButtonIndex(e.button.button);
      if (b < 0) return;
      injectMouseButton(b, e.type == SDL_MOUSEBUTTONDOWN,
                        mouseToPixels(e.button.windowID, e.button.x, e.button.y));
      return;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      injectMouseMove(mouseToPixels(e.motion.windowID, e.motion.x, e.motion.y));
      return;

    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return;  // the mouse arrives as the mouse
      TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                         : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                  : TouchPhase::Moved;
      injectTouch(static_cast<int64_t>(e.tfinger.fingerId), phase, fingerToPixels(e.tfinger.x, e.tfinger.y));
      return;
    }

    case SDL_CONTROLLERDEVICEADDED:
      // Further controllers are ignored while one is open.
      if (!pad.controller) openFirstController();
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (pad.controller && e.cdevice.which == pad.id) {
        SDL_GameControllerClose(pad.controller);
        // Clear the closed handle and id before looking for a replacement, then release the keys
        // the old controller may have held.
        pad = Pad{};
        releasePad();
        openFirstController();
      }
      return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      if (e.cbutton.which != pad.id) return;
      for (const ButtonBinding& b : kPadButtons)
        if (b.button == e.cbutton.button) injectKeySource(b.key, b.bit, e.type == SDL_CONTROLLERBUTTONDOWN);
      return;
    case SDL_CONTROLLERAXISMOTION: {
      if (e.caxis.which != pad.id) return;
      float v = static_cast<float>(e.caxis.value) / 32767.0f;
      for (size_t i = 0; i < std::size(kPadAxes); ++i) {
        const AxisBinding& a = kPadAxes[i];
        // No early exit after a match, since the left stick has two rows: at -20000 the D row sees
        // -0.61 and the A row +0.61, so just A is held.
        if (a.axis != e.caxis.axis) continue;
        float along = v * static_cast<float>(a.sign);
        bool held = pad.axisHeld[i] ? along > kAxisRelease : along > kAxisPress;
        if (held != pad.axisHeld[i]) {
          pad.axisHeld[i] = held;
          injectKeySource(a.key, kGamepadA, held);
        }
      }
      return;
    }

    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
        int ww, wh, dw, dh;
        if (windowSizes(e.window.windowID, ww, wh, dw, dh)) setScreenSize(dw, dh);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        // Forget held axes along with the keys. Otherwise a trigger still pulled on return would
        // count as already held and send no new press.
        pad.axisHeld.fill(false);
        injectReleaseAll();
      }
      return;
    case SDL_APP_WILLENTERBACKGROUND:
      pad.axisHeld.fill(false);
      injectReleaseAll();
      return;
    default:
      return;
  }
}

}  // namespace rf::input
