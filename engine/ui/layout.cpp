// Layout: canvases, anchored rectangles, the canvas fitted to the screen, the
// walk over elements in draw order and hit testing.
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/internal.h"

namespace rf {
namespace {

// Raw pointers, not owned, in the order the canvases were enabled. onEnable adds an entry;
// onDisable and the destructor take it out.
std::vector<Canvas*>& liveCanvases() {
  static std::vector<Canvas*> list;
  return list;
}

// A negative scale or size gives a negative width or height, which Rect::contains could never
// match. Moving the corner first keeps the same area: x 100, width -40 becomes x 60, width 40.
Rect normalized(Rect r) {
  if (r.width < 0) r.x += r.width, r.width = -r.width;
  if (r.height < 0) r.y += r.height, r.height = -r.height;
  return r;
}

bool hasEnabledCanvas(const Object* o) {
  bool found = false;
  ui::internal::eachComponent<Canvas>(o, [&](Canvas* c) { found = found || c->enabled(); });
  return found;
}

// Only enabled canvases count among the ancestors, so disabling an outer canvas turns an enabled
// one nested below it into a root.
bool isRootCanvas(const Object* o) {
  if (!hasEnabledCanvas(o)) return false;
  for (const Object* p = o->parent(); p; p = p->parent())
    if (hasEnabledCanvas(p)) return false;
  return true;
}

// The element of `child` inside its parent's element.
ui::internal::Element childElement(const ui::internal::Element& parent, Object* child) {
  ui::internal::Element e{child, parent.local, parent.xform};
  Vec2 pivotPoint = parent.local.center();
  if (RectTransform* rt = child->get<RectTransform>()) {
    e.local = rt->rectIn(parent.local);
    pivotPoint = {e.local.x + e.local.width * rt->pivot().x, e.local.y + e.local.height * rt->pivot().y};
  }
  Vec3 s = child->localScale();
  // Local rectangles stay unscaled; scale accumulates only in the transform, so descendants
  // inherit it. The pivot stays put: 0.5 about x 640 from the identity gives offset 320, and 320 +
  // 640 * 0.5 is 640 again.
  if (s.x != 1 || s.y != 1) e.xform = parent.xform.scaledAbout(pivotPoint, {s.x, s.y});
  return e;
}

// The starting element is not checked, so the caller must know it is shown. Skipping an inactive
// child skips its whole subtree.
void visit(const ui::internal::Element& e, const std::function<void(const ui::internal::Element&)>& fn) {
  fn(e);
  for (Object* ch : e.object->children())
    if (ch->activeSelf() && !ch->destroyPending()) visit(childElement(e, ch), fn);
}

// Position of an object in the hierarchy, for ordering canvases.
std::vector<int> hierarchyKey(const Object* o, const std::vector<Object*>& roots) {
  // Collected from the object upwards, then reversed so the root's index compares first. Sibling
  // index 1 under the root at index 2 gives {2, 1}, which sorts after its parent's {2}.
  std::vector<int> key;
  const Object* r = o;
  for (; r->parent(); r = r->parent()) key.push_back(r->siblingIndex());
  auto it = std::find(roots.begin(), roots.end(), r);
  key.push_back(static_cast<int>(it - roots.begin()));
  std::reverse(key.begin(), key.end());
  return key;
}

}  // namespace

// ---------------- Canvas ----------------

void Canvas::onEnable() {
  auto& l = liveCanvases();
  if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}

void Canvas::onDisable() {
  std::erase(liveCanvases(), this);
}

Canvas::~Canvas() {
  std::erase(liveCanvases(), this);
}

// ---------------- RectTransform ----------------

Rect RectTransform::rectIn(const Rect& p) const {
  // With anchors 0 to 1 across a 1280 wide parent, sizeDelta -20 and pivot 0.5, the width is 1260
  // and the pivot lies at 640, so x is 10: an inset of 10 on both sides. With both anchors at 0.5
  // the span is zero and sizeDelta is the whole size.
  float ax0 = p.x + anchorMin_.x * p.width, ax1 = p.x + anchorMax_.x * p.width;
  float ay0 = p.y + anchorMin_.y * p.height, ay1 = p.y + anchorMax_.y * p.height;
  float w = (ax1 - ax0) + sizeDelta_.x, h = (ay1 - ay0) + sizeDelta_.y;
  float px = ax0 + (ax1 - ax0) * pivot_.x + anchoredPosition_.x;
  float py = ay0 + (ay1 - ay0) * pivot_.y + anchoredPosition_.y;
  return {px - w * pivot_.x, py - h * pivot_.y, w, h};
}

Rect RectTransform::worldRect() const {
  return ui::worldRectOf(&object());
}

namespace ui {
namespace internal {

Viewport viewportFor(Vec2 screen) {
  Viewport v;
  // Written as a negation so that NaN also lands here. The default scale of 1 keeps screenToCanvas
  // from dividing by zero before a screen size exists.
  if (!(screen.x > 0 && screen.y > 0)) return v;
  // The reference's short side fits the screen and the canvas grows along the
  // other: 720 units high on a screen wider than 16:9, 1280 wide on a
  // narrower one. Edge-anchored controls reach the screen's edges and
  // stretched panels cover it whole; centred ones keep their size.
  const bool wider = screen.x * Canvas::kReferenceHeight >= screen.y * Canvas::kReferenceWidth;
  // 2400 x 1080 counts as wider: scale 1.5, canvas 1600 x 720. 1024 x 768 does not: scale 0.8,
  // canvas 1280 x 960.
  v.scale = wider ? screen.y / Canvas::kReferenceHeight : screen.x / Canvas::kReferenceWidth;
  v.width = wider ? screen.x / v.scale : Canvas::kReferenceWidth;
  v.height = wider ? Canvas::kReferenceHeight : screen.y / v.scale;
  return v;
}

Rect rootRect() {
  Viewport v = viewportFor(input::screenSize());
  return {0, 0, v.width, v.height};
}

std::vector<Canvas*> sortedCanvases() {
  std::vector<Canvas*> out;
  for (Canvas* c : liveCanvases())
    if (c->isActiveAndEnabled() && !c->object().destroyPending() && isRootCanvas(&c->object()))
      out.push_back(c);
  if (out.size() > 1) {
    std::vector<Object*> roots = Engine::get().roots();
    std::vector<std::pair<std::vector<int>, Canvas*>> keyed;
    for (Canvas* c : out) keyed.emplace_back(hierarchyKey(&c->object(), roots), c);
    // Canvases on one object have equal keys, so with equal sortOrder the stable sort leaves them
    // in enabling order.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
      if (a.second->sortOrder() != b.second->sortOrder())
        return a.second->sortOrder() < b.second->sortOrder();
      return a.first < b.first;
    });
    for (size_t i = 0; i < out.size(); ++i) out[i] = keyed[i].second;
  }
  // One root object may carry two canvases; walk it once.
  out.erase(
      std::unique(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return &a->object() == &b->object(); }),
      out.end());
  return out;
}

void forEachElement(const std::function<void(const Element&)>& fn) {
  const Rect root = rootRect();
  // A root canvas always gets the full root rectangle and the identity transform; its own
  // RectTransform and local scale are not applied.
  for (Canvas* c : sortedCanvases()) visit(Element{&c->object(), root, {}}, fn);
}

// `o` must not be null, as the chain needs at least one entry. Unlike the walk, this does not look
// at whether objects are active, so hidden elements can be measured too.
Element elementOf(const Object* o) {
  std::vector<Object*> chain;  // from o up to the root canvas (or the top)
  for (Object* p = const_cast<Object*>(o); p; p = p->parent()) {
    chain.push_back(p);
    if (isRootCanvas(p)) break;
  }
  Object* top = chain.back();
  const Rect root = rootRect();
  Element e{top, root, {}};
  // Without a canvas, the topmost object is placed like a child of the root rectangle, so its own
  // RectTransform and scale do count.
  if (!isRootCanvas(top)) e = childElement(Element{nullptr, root, {}}, top);
  // The last entry is already placed, so this runs from the one below it down to `o` at index 0.
  for (size_t i = chain.size() - 1; i-- > 0;) e = childElement(e, chain[i]);
  return e;
}

// Interactability is not considered here: an enabled but non-interactable widget ends the search,
// so its ancestors do not get the pointer in its place.
Selectable* widgetFrom(Object* o) {
  for (Object* p = o; p; p = p->parent()) {
    Selectable* found = nullptr;
    eachComponent<Selectable>(p, [&](Selectable* s) {
      if (!found && s->enabled()) found = s;
    });
    if (found) return found;
  }
  return nullptr;
}

}  // namespace internal

Rect canvasViewport(Vec2 screen) {
  internal::Viewport v = internal::viewportFor(screen);
  return {v.x, v.y, v.width * v.scale, v.height * v.scale};
}

Vec2 canvasSize() {
  internal::Viewport v = internal::viewportFor(input::screenSize());
  return {v.width, v.height};
}

Vec2 canvasToScreen(Vec2 p) {
  internal::Viewport v = internal::viewportFor(input::screenSize());
  return {v.x + p.x * v.scale, v.y + p.y * v.scale};
}

Vec2 screenToCanvas(Vec2 p) {
  internal::Viewport v = internal::viewportFor(input::screenSize());
  return {(p.x - v.x) / v.scale, (p.y - v.y) / v.scale};
}

Rect worldRectOf(const Object* o) {
  return normalized(internal::elementOf(o).world());
}

// A canvas nested below another enabled one is not a root, so the search passes it and returns the
// outer canvas.
Canvas* canvasOf(const Object* o) {
  for (const Object* p = o; p; p = p->parent())
    if (isRootCanvas(p))
      for (Canvas* c : p->getAll<Canvas>())
        if (c->enabled()) return c;
  return nullptr;
}

Hit hitTest(Vec2 p) {
  Hit hit;
  internal::forEachElement([&](const internal::Element& e) {
    bool target = false;
    internal::eachComponent<Graphic>(
        e.object, [&](Graphic* g) { target = target || (g->enabled() && g->raycastTarget()); });
    internal::eachComponent<Selectable>(e.object, [&](Selectable* s) { target = target || s->enabled(); });
    // Elements come in draw order, so each later match replaces the earlier one and the last is
    // the top-most.
    if (target && normalized(e.world()).contains(p)) hit.top = e.object;
  });
  if (hit.top) {
    Selectable* w = internal::widgetFrom(hit.top);
    if (w && w->interactable()) hit.widget = w;
  }
  return hit;
}

}  // namespace ui
}  // namespace rf
