// Physical keys: the key map from SDL's scancode names to Keys, what each
// held physical key holds, and key capture for rebinding.
#include <SDL.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/input.h"
#include "engine/input/sources.h"

namespace rf::input {
namespace {

// Translates presses and releases of named physical keys into Key events for the input queue. A
// press goes through the custom map, or the default one if none is set, and the Key it gave is
// remembered until the release. While a capture is waiting, the next press is kept as a name
// instead and reaches neither the map nor the queue.
constexpr std::string_view kBackKey = "AC Back";  // Android's back key

struct Physical {
  KeyMap map;
  std::vector<std::pair<std::string, Key>> held;  // physical key -> the Key its press held
  bool capturing = false;
  std::string captured;  // the press being swallowed until its release
  std::optional<std::string> kept;
};

Physical& physical() {
  static Physical p;
  return p;
}

std::optional<Key> defaultMap(std::string_view name) {
  if (name == kBackKey) return Key::Escape;
  return keyByName(name);
}

// The back key has a source bit of its own, so when it and the Escape key both hold Key::Escape,
// letting go of one leaves the Key held by the other.
uint32_t sourceOf(std::string_view name) {
  return name == kBackKey ? kKeyboardSecondary : kKeyboardPrimary;
}

}  // namespace

void setKeyMap(KeyMap map) {
  physical().map = std::move(map);
}

std::optional<Key> mappedKey(std::string_view name) {
  const Physical& p = physical();
  return p.map ? p.map(name) : defaultMap(name);
}

bool isPhysicalKey(std::string_view name) {
  // The copy gives SDL the terminated string it needs, which a string_view does not promise.
  return !name.empty() && SDL_GetScancodeFromName(std::string(name).c_str()) != SDL_SCANCODE_UNKNOWN;
}

void injectPhysicalKey(std::string_view name, bool down) {
  Physical& p = physical();
  if (down && p.capturing) {
    p.capturing = false;
    p.captured = name;
    p.kept = std::string(name);
    return;
  }
  if (!down && p.captured == name) {
    p.captured.clear();
    return;
  }
  auto it = std::find_if(p.held.begin(), p.held.end(), [&](const auto& h) { return h.first == name; });
  if (!down) {
    if (it == p.held.end()) return;
    // Releases the Key stored at the press instead of asking the map again: if W held Up and the
    // map now says Left, Up is still the one let go.
    injectKeySource(it->second, sourceOf(name), false);
    p.held.erase(it);
    return;
  }
  if (it != p.held.end()) return;  // already down
  std::optional<Key> k = mappedKey(name);
  // An unmapped key is not recorded, so its release finds no entry and does nothing.
  if (!k) return;
  p.held.emplace_back(std::string(name), *k);
  injectKeySource(*k, sourceOf(name), true);
}

void captureNextKey() {
  Physical& p = physical();
  p.capturing = true;
  p.kept.reset();
}

bool capturingKey() {
  return physical().capturing;
}

std::optional<std::string> takeCapturedKey() {
  return std::exchange(physical().kept, std::nullopt);
}

void cancelKeyCapture() {
  Physical& p = physical();
  p.capturing = false;
  p.kept.reset();
}

void forgetHeldPhysicalKeys() {
  // Queues no releases itself; injectReleaseAll() follows it with an event that clears the keys.
  physical().held.clear();
}

void resetPhysicalKeys() {
  Physical& p = physical();
  p.held.clear();
  p.capturing = false;
  p.captured.clear();
  p.kept.reset();
}

}  // namespace rf::input
