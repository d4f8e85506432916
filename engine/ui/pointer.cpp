// The pointer step: each pointer (the mouse or one touch) presses at most one
// widget, drags it while it moves, and releases it when it lifts.
#include <algorithm>

#include "engine/input/input.h"
#include "engine/ui/internal.h"

namespace rf {

struct PointerRouter {
  struct Press {
    int64_t id;
    Ref<Selectable> widget;
  };
  std::vector<Press> presses;

  static PointerRouter& get() {
    static PointerRouter r;
    return r;
  }

  void down(int64_t id, Vec2 p) {
    up(id, p, true);  // a pointer presses one widget at a time
    ui::Hit h = ui::hitTest(p);
    if (!h.widget) return;
    presses.push_back({id, h.widget});
    ++h.widget->pressCount_;
    h.widget->pointerDown(p);
  }

  void move(int64_t id, Vec2 p) {
    for (Press& pr : presses)
      if (pr.id == id)
        if (Selectable* w = pr.widget.get(); w && w->isActiveAndEnabled() && w->interactable())
          w->pointerDrag(p);
  }

  // The pressed widget hears the release even if it was hidden meanwhile, so
  // a hold never sticks; it is a click only over the same, reachable widget.
  void up(int64_t id, Vec2 p, bool cancel) {
    auto it = std::find_if(presses.begin(), presses.end(), [id](const Press& pr) { return pr.id == id; });
    if (it == presses.end()) return;
    Ref<Selectable> ref = it->widget;
    presses.erase(it);
    Selectable* w = ref.get();
    if (!w) return;
    w->pressCount_ = std::max(0, w->pressCount_ - 1);
    bool clicked = !cancel && w->isActiveAndEnabled() && w->interactable() && ui::hitTest(p).widget == w;
    w->pointerUp(clicked);
  }

  void reset() {
    for (Press& pr : presses)
      if (Selectable* w = pr.widget.get()) w->pressCount_ = 0;
    presses.clear();
  }
};

namespace ui {

void processPointers() {
  PointerRouter& r = PointerRouter::get();
  for (const PointerEvent& e : Input::pointerEvents()) {
    Vec2 p = screenToCanvas(e.position);
    switch (e.action) {
      case PointerAction::Down:
        r.down(e.pointerId, p);
        break;
      case PointerAction::Move:
        r.move(e.pointerId, p);
        break;
      case PointerAction::Up:
        r.up(e.pointerId, p, false);
        break;
      case PointerAction::Cancel:
        r.up(e.pointerId, p, true);
        break;
    }
  }
}

void clearScriptedHolds();  // automation.cpp

void resetPointers() {
  PointerRouter::get().reset();
  clearScriptedHolds();
}

}  // namespace ui
}  // namespace rf
