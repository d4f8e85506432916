// The automation commands press, hold and release (touches injected at a
// button's centre, through the same pointer path as a real finger, and routed
// at once so that the script's next line sees their effect) and the text an
// object shows for `expect text`.
#include <algorithm>

#include "engine/automation/script.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/internal.h"

namespace rf::ui {
namespace {

struct Held {
  std::string name;
  int64_t finger;
  Vec2 position;
};

struct Fingers {
  std::vector<Held> held;
  int64_t next = 1'000'000;  // far from real devices' finger ids
};

Fingers& fingers() {
  static Fingers f;
  return f;
}

// The first shown, enabled button or toggle named `name`, in hierarchy order.
Selectable* findButton(const std::string& name) {
  Selectable* found = nullptr;
  Engine::get().forEachObject([&](Object* o) {
    if (found || o->name != name || !o->activeInHierarchy()) return;
    for (Selectable* s : o->getAll<Selectable>())
      if (s->enabled() && (dynamic_cast<Button*>(s) || dynamic_cast<Toggle*>(s))) {
        found = s;
        return;
      }
  });
  return found;
}

// Where a finger must touch to reach the button, or why it cannot.
std::string reach(const std::string& name, Vec2& screenPos) {
  Selectable* s = findButton(name);
  if (!s) return "no active button named " + name;
  if (!canvasOf(&s->object())) return "button " + name + " is on no canvas";
  Rect r = worldRectOf(&s->object());
  Vec2 c = r.center();
  if (r.width <= 0 || r.height <= 0) return "button " + name + " has no area";
  const Vec2 size = canvasSize();
  if (!Rect(0, 0, size.x, size.y).contains(c)) return "button " + name + " is off screen";
  Hit h = hitTest(c);
  if (h.widget == s) {
    screenPos = canvasToScreen(c);
    return {};
  }
  if (!s->interactable() && h.top && internal::widgetFrom(h.top) == s)
    return "button " + name + " is not interactable";
  if (h.top) return "button " + name + " is covered by " + h.top->name;
  return "button " + name + " cannot be reached";
}

std::string multiTouchBlock(const std::string& name) {
  auto& f = fingers();
  if (Input::multiTouchEnabled || f.held.empty()) return {};
  return "multi-touch is disabled, so " + name + " cannot be touched while " + f.held.front().name +
         " is held";
}

std::string press(const std::string& name) {
  Vec2 p;
  if (std::string e = reach(name, p); !e.empty()) return e;
  if (std::string e = multiTouchBlock(name); !e.empty()) return e;
  int64_t id = fingers().next++;
  input::injectTouch(id, TouchPhase::Began, p);
  input::injectTouch(id, TouchPhase::Ended, p);
  input::flushPointers();
  return {};
}

std::string hold(const std::string& name) {
  auto& f = fingers();
  for (const Held& h : f.held)
    if (h.name == name) return "button " + name + " is already held";
  Vec2 p;
  if (std::string e = reach(name, p); !e.empty()) return e;
  if (std::string e = multiTouchBlock(name); !e.empty()) return e;
  int64_t id = f.next++;
  f.held.push_back({name, id, p});
  input::injectTouch(id, TouchPhase::Began, p);
  input::flushPointers();
  return {};
}

std::string release(const std::string& name) {
  auto& f = fingers();
  auto it = std::find_if(f.held.begin(), f.held.end(), [&](const Held& h) { return h.name == name; });
  if (it == f.held.end()) return "button " + name + " is not held";
  input::injectTouch(it->finger, TouchPhase::Ended, it->position);
  f.held.erase(it);
  input::flushPointers();
  return {};
}

}  // namespace

void clearScriptedHolds() {
  fingers().held.clear();
}

void installAutomation() {
  auto& h = automation::hooks();
  h.press = press;
  h.hold = hold;
  h.release = release;
  h.textOf = [](Object* o) -> std::optional<std::string> {
    if (Text* t = o->getInChildren<Text>(true)) return t->text();
    return std::nullopt;
  };
}

}  // namespace rf::ui
