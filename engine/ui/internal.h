// Internal to the UI module: the walk over every shown element in draw order,
// with each element's rectangle and its placement on the canvas.
#pragma once

#include <functional>
#include <vector>

#include "engine/ui/ui.h"

namespace rf::ui::internal {

// Canvas units of an element's own frame to canvas units of the root canvas:
// p -> offset + p * scale (per axis). Scales come from objects' local scale.
struct Xform {
  Vec2 offset{0, 0};
  Vec2 scale{1, 1};
  Vec2 apply(Vec2 p) const { return {offset.x + p.x * scale.x, offset.y + p.y * scale.y}; }
  Rect apply(const Rect& r) const {
    Vec2 a = apply(Vec2{r.x, r.y});
    return {a.x, a.y, r.width * scale.x, r.height * scale.y};
  }
  // This transform after a scale by `k` about `pivot` (in this frame).
  Xform scaledAbout(Vec2 pivot, Vec2 k) const {
    Xform t;
    t.scale = {scale.x * k.x, scale.y * k.y};
    t.offset = {offset.x + scale.x * pivot.x * (1 - k.x), offset.y + scale.y * pivot.y * (1 - k.y)};
    return t;
  }
};

struct Element {
  Object* object;
  Rect local;   // in the element's own frame
  Xform xform;  // own frame to canvas units
  Rect world() const { return xform.apply(local); }
};

// Root canvases that are shown and enabled, in draw order.
std::vector<Canvas*> sortedCanvases();

// Every shown element under the root canvases, in draw order (parents before
// children, later siblings later, canvases by sort order).
void forEachElement(const std::function<void(const Element&)>& fn);

// The element of one object (its rect and placement); false when the object
// is under no canvas.
Element elementOf(const Object* o);

// Calls fn(T*) for each component of type T on `o`, in adding order, without
// building a list (the per-frame walks use it).
template <class T, class F>
void eachComponent(const Object* o, F&& fn) {
  for (const auto& c : o->components())
    if (auto* t = dynamic_cast<T*>(c.get())) fn(t);
}

// The nearest enabled widget on `o` or its ancestors.
Selectable* widgetFrom(Object* o);

// The canvas on a screen: canvas units -> screen pixels is
// v.x + p.x * scale, v.y + p.y * scale; the root canvases are width x height
// units (the whole screen).
struct Viewport {
  float x = 0, y = 0, scale = 1;
  float width = Canvas::kReferenceWidth, height = Canvas::kReferenceHeight;
};
Viewport viewportFor(Vec2 screen);
// The root canvases' rectangle on the current screen size, in canvas units.
Rect rootRect();

}  // namespace rf::ui::internal
