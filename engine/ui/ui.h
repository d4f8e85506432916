// The user interface: canvases, anchored rectangles, texts, images, buttons,
// sliders and toggles, their pointer handling and their drawing.
//
// Contract:
// - A Canvas is a root of UI. Its rectangle covers the whole screen in canvas
//   units (origin bottom-left, y up): the reference of 1280 x 720 units
//   scaled uniformly so that its short side fits, and grown along the
//   screen's longer side (720 units high on a screen wider than 16:9, 1280
//   wide on a narrower one; canvasSize()). Layouts made for 1280 x 720 keep
//   their centred parts; edge-anchored parts follow the edges. Canvases draw in
//   ascending sortOrder; equal orders in hierarchy order. A Canvas below
//   another Canvas is an ordinary element of the outer one.
// - RectTransform places an element in its parent's rectangle (the usual
//   anchored-rectangle model): the anchors are fractions of the parent
//   rectangle, sizeDelta is the size beyond the anchors' span, and
//   anchoredPosition is the pivot's offset from the anchors' reference point,
//   all in canvas units. An object without one fills its parent. Rotation is
//   not applied; the object's local scale (x, y) scales the element about its
//   pivot.
// - Drawing follows the hierarchy: parents before children, later siblings on
//   top. Hidden objects and disabled components are neither drawn nor hit.
// - A pointer reaches only the top-most element under it that is a raycast
//   target (an Image by default; a Text when asked; every Button, Slider and
//   Toggle over its own rectangle). From that element the nearest enabled
//   Button, Slider or Toggle on it or its ancestors receives the pointer, if it
//   is interactable; otherwise the pointer reaches nothing. So an image over a
//   button (a later sibling, not a child of the button) blocks it, while the
//   button's own label does not.
// - Buttons: pointer down fires onPointerDown; when the pointer lifts (or is
//   canceled) the button fires onPointerUp, even if it was hidden meanwhile
//   (so a held control never sticks), and then onClick if the pointer lifted
//   over the same button while it is still shown and interactable.
//   Each pointer (touch) is separate, so several buttons can be held at once.
//   A button held by two pointers fires onPointerDown on the first and
//   onPointerUp on the last.
// - Events are lists of code callbacks plus bindings of a component method by
//   name (resolved through Registry::call when the event fires, so scene code
//   and templates bind handlers by name). A binding without an argument passes
//   the event's own value (a slider's value, a toggle's state) if it has one.
// - Headless runs (no GL) do all layout and hit testing; only drawing needs GL.
//
// Template fields (all optional):
//   Canvas:        sortOrder
//   RectTransform: anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta ([x, y])
//   Image:         color, raycastTarget, sprite (a registered sprite or content/NAME.png),
//                  shape ("Rect", "RoundedRect", "Circle", "Ring", "Triangle", "Cross",
//                  "Check", "Pause", "Star": five points up), cornerRadius, thickness, direction ("Up",
//                  "Down", "Left", "Right"), borderWidth, borderColor, fillAmount (0..1), fillMethod
//                  ("Horizontal", "Vertical"), fillOrigin (0: left/bottom, 1: right/top), preserveAspect
//   Text:          text, color, fontSize, alignment ("UpperLeft" ... "LowerRight"),
//                  fontStyle ("Normal", "Bold"), lineSpacing, wrap, outlineColor,
//                  outlineWidth, raycastTarget
//   Button:        interactable, targetGraphic (path), onClick, onPointerDown, onPointerUp
//   Slider:        minValue, maxValue, value, wholeNumbers, interactable, fillRect (path),
//                  handleRect (path), onValueChanged
//   Toggle:        isOn, interactable, graphic (path), onValueChanged
// An event field is a list of bindings:
//   [{"target": "path/in/template", "component": "GameController",
//     "method": "GamePlayDesign", "arg": "self" | 3 | 0.5 | "text" | true}]
// "target" defaults to "." (the template's root); "arg": "self" passes the
// event owner's own object; no "arg" passes the event's value (or nothing).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace rf {

// An axis-aligned rectangle: x, y of the bottom-left corner, width, height.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  constexpr Rect() = default;
  constexpr Rect(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
  constexpr float xMax() const { return x + width; }
  constexpr float yMax() const { return y + height; }
  constexpr Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  constexpr bool contains(Vec2 p) const {
    return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
  }
  constexpr bool operator==(const Rect&) const = default;
};

// ---------------------------------------------------------------- events

// A method of a component, named for Registry::call, with a fixed argument
// or none.
struct UiBinding {
  Ref<Object> target;
  std::string component;  // registered type name: "GameController"
  std::string method;
  CallArg arg;            // monostate: the event's own value, or nothing
  bool passSelf = false;  // pass the event owner's object
};

template <class... A>
class UiEvent {
 public:
  // Adds a code callback; returns an id for remove().
  int add(std::function<void(A...)> fn) {
    callbacks_.push_back({nextId_, std::move(fn)});
    return nextId_++;
  }
  void remove(int id) {
    std::erase_if(callbacks_, [id](const auto& c) { return c.first == id; });
  }
  // Binds `component.method` on `target`. False (with an error logged naming
  // the culprit) when the type is not registered or has no such method.
  bool bind(Object* target, const std::string& component, const std::string& method, CallArg arg = {});
  // Binds a method that receives the event owner's own object.
  bool bindSelf(Object* target, const std::string& component, const std::string& method);
  void clear() {
    callbacks_.clear();
    bindings_.clear();
  }
  size_t size() const { return callbacks_.size() + bindings_.size(); }
  const std::vector<UiBinding>& bindings() const { return bindings_; }

  // Runs the callbacks in the order added, then the bindings. `owner` is the
  // object "self" means; `label` names the event in error messages.
  void invoke(Object* owner, const std::string& label, A... a) const;

 private:
  friend struct UiEventAccess;
  std::vector<std::pair<int, std::function<void(A...)>>> callbacks_;
  std::vector<UiBinding> bindings_;
  int nextId_ = 1;
};

// ---------------------------------------------------------------- layout

class Canvas : public Component {
 public:
  static constexpr float kReferenceWidth = 1280, kReferenceHeight = 720;
  ~Canvas() override;
  int sortOrder() const { return sortOrder_; }
  void setSortOrder(int order) { sortOrder_ = order; }

  void onEnable() override;
  void onDisable() override;
  void load(FieldReader& r) override;

 private:
  int sortOrder_ = 0;
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 anchoredPosition() const { return anchoredPosition_; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  void setAnchorMin(Vec2 v) { anchorMin_ = v; }
  void setAnchorMax(Vec2 v) { anchorMax_ = v; }
  void setAnchors(Vec2 min, Vec2 max) { anchorMin_ = min, anchorMax_ = max; }
  void setPivot(Vec2 v) { pivot_ = v; }
  void setAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
  void setSizeDelta(Vec2 v) { sizeDelta_ = v; }

  // The rectangle inside a parent rectangle, before the object's scale.
  Rect rectIn(const Rect& parent) const;
  // The element's rectangle in canvas units (scale applied).
  Rect worldRect() const;

  void load(FieldReader& r) override;

 private:
  Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_, sizeDelta_{100, 100};
};

// ---------------------------------------------------------------- graphics

class Graphic : public Component {
 public:
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { raycastTarget_ = on; }

 protected:
  Color color_ = Color::white();
  bool raycastTarget_ = true;
};

enum class Shape { Rect, RoundedRect, Circle, Ring, Triangle, Cross, Check, Pause, Star };
enum class Direction { Up, Down, Left, Right };
enum class FillMethod { Horizontal, Vertical };

class Image : public Graphic {
 public:
  Shape shape() const { return shape_; }
  void setShape(Shape s) { shape_ = s; }
  // A sprite drawn instead of the shape, tinted by the colour; "" for none.
  const std::string& sprite() const { return sprite_; }
  void setSprite(std::string name) { sprite_ = std::move(name); }
  float cornerRadius = 12;                 // RoundedRect, canvas units
  float thickness = 8;                     // Ring, Cross, Check, canvas units
  Direction direction = Direction::Right;  // Triangle: where its point is
  float borderWidth = 0;                   // canvas units; 0 for none
  Color borderColor = Color::black();
  bool preserveAspect = false;  // sprites keep their aspect inside the rect
  // The drawn fraction, 0..1, for progress bars.
  float fillAmount() const { return fillAmount_; }
  void setFillAmount(float f) { fillAmount_ = clampf(f, 0, 1); }
  FillMethod fillMethod = FillMethod::Horizontal;
  int fillOrigin = 0;  // 0: fills from the left/bottom, 1: from the right/top

  void load(FieldReader& r) override;

 private:
  Shape shape_ = Shape::Rect;
  std::string sprite_;
  float fillAmount_ = 1;
};

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};
enum class FontStyle { Normal, Bold };

class Text : public Graphic {
 public:
  Text() { raycastTarget_ = false; }
  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  float fontSize = 32;  // canvas units: the line's em height
  TextAnchor alignment = TextAnchor::MiddleCenter;
  FontStyle fontStyle = FontStyle::Normal;
  float lineSpacing = 1;
  bool wrap = true;  // wraps at the rect's width; otherwise lines overflow
  Color outlineColor = Color::black();
  float outlineWidth = 0;  // canvas units; 0 for none

  void load(FieldReader& r) override;

 private:
  std::string text_;
};

// ---------------------------------------------------------------- widgets

// Base of the widgets a pointer can reach.
class Selectable : public Component {
 public:
  bool interactable() const { return interactable_; }
  void setInteractable(bool on) { interactable_ = on; }
  // The graphic tinted by the widget's state (default: the Graphic on its own
  // object). Tints multiply the graphic's colour when drawn.
  Graphic* targetGraphic() const;
  void setTargetGraphic(Graphic* g) { targetGraphic_ = g; }
  bool pressed() const { return pressCount_ > 0; }
  Color tint() const;
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

  // Pointer handling (the UI's pointer step calls these).
  virtual void pointerDown(Vec2 /*canvasPos*/) {}
  virtual void pointerDrag(Vec2 /*canvasPos*/) {}
  virtual void pointerUp(bool /*clicked*/) {}

 protected:
  friend struct PointerRouter;
  void loadSelectable(FieldReader& r);
  bool interactable_ = true;
  Ref<Graphic> targetGraphic_;
  int pressCount_ = 0;
};

class Button : public Selectable {
 public:
  UiEvent<> onClick, onPointerDown, onPointerUp;

  // Fires onClick as a click would (for code; pointers go through the
  // pointer step).
  void click();
  void pointerDown(Vec2 canvasPos) override;
  void pointerUp(bool clicked) override;
  void load(FieldReader& r) override;
};

class Slider : public Selectable {
 public:
  float value() const { return value_; }
  // Clamps to [minValue, maxValue] (and rounds to a whole number when
  // wholeNumbers is set); fires onValueChanged when the value changes. A
  // value that is not a number is refused with an error in the log.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  // Refused (error logged, range kept) when min > max or either is not a
  // number. The value is clamped into the new range.
  void setRange(float min, float max);
  bool wholeNumbers() const { return whole_; }
  void setWholeNumbers(bool on);
  // 0..1 position of the value in the range.
  float normalizedValue() const;
  void setNormalizedValue(float t);

  // The fill's right edge and the handle follow the value (their anchors are
  // set on every change); dragging maps the pointer over the handle's parent
  // (else the fill's parent, else the slider itself) from left to right.
  Ref<RectTransform> fillRect, handleRect;
  UiEvent<float> onValueChanged;

  // Sets the fill's and the handle's anchors from the value (every change
  // does; call it after assigning fillRect or handleRect).
  void updateVisuals();

  void pointerDown(Vec2 canvasPos) override;
  void pointerDrag(Vec2 canvasPos) override;
  void awake() override { updateVisuals(); }
  void load(FieldReader& r) override;

 private:
  float sanitize(float v) const;
  void set(float v, bool notify);
  void dragTo(Vec2 canvasPos);
  float min_ = 0, max_ = 1, value_ = 0;
  bool whole_ = false;
};

class Toggle : public Selectable {
 public:
  bool isOn() const { return isOn_; }
  void setIsOn(bool on);
  void setIsOnWithoutNotify(bool on);
  // Shown while on.
  Ref<Object> graphic;
  UiEvent<bool> onValueChanged;

  void pointerUp(bool clicked) override;
  void awake() override;
  void load(FieldReader& r) override;

 private:
  bool isOn_ = true;
};

// ---------------------------------------------------------------- module

namespace ui {

// Registers the component types (Canvas, RectTransform, Image, Text, Button,
// Slider, Toggle) with their named methods.
void registerComponents();

// Everything the app needs: registerComponents(), input::install(), the
// pointer step after input's beginFrame, and the automation hooks press,
// hold, release and textOf. Safe to call more than once. With a GL context
// attached it also calls prepareText().
void install();
// Starts making the glyphs of printable text (both faces) on worker threads,
// once, so that the first frame's text finds them made: call it as soon as a
// run is known to draw (before the GL context's slow start-up).
void prepareText();

// Draws every canvas into the current GL framebuffer of `width` x `height`
// pixels (the render overlay calls this after the 3D pass). Needs a current
// GLES 3.0 context.
void drawOverlay(int width, int height);
// Frees the UI's GL objects now; render::detachContext() does it by itself
// before a context goes, and the next draw makes them again.
void releaseGl();

// The canvas area on a screen of `screen` pixels (the whole screen). x, y,
// width, height in pixels.
Rect canvasViewport(Vec2 screen);
// The root canvases' size in canvas units on the current screen size.
Vec2 canvasSize();
// Canvas units to screen pixels and back, on the current screen size.
Vec2 canvasToScreen(Vec2 canvasPos);
Vec2 screenToCanvas(Vec2 screenPos);

// The element's rectangle in canvas units (an object without RectTransform
// fills its parent; outside any canvas the parent is the root rectangle).
Rect worldRectOf(const Object* o);
// The canvas an object draws in: the nearest ancestor (or itself) with an
// enabled Canvas; nullptr when none.
Canvas* canvasOf(const Object* o);

// The widget a pointer at `canvasPos` would reach, and the top-most raycast
// target under it (what covers a covered widget). Either may be null.
struct Hit {
  Selectable* widget = nullptr;  // null when blocked or nothing is there
  Object* top = nullptr;         // the top-most raycast target
};
Hit hitTest(Vec2 canvasPos);

// The pointer step: routes this frame's pointer events (Input::pointerEvents)
// to widgets. install() runs it after every input beginFrame.
void processPointers();
// Drops every pointer's pressed widget and every hold of the automation
// `hold` command (tests, engine reset).
void resetPointers();

// Sprites by name (RGBA8, rows bottom to top not required: top row first).
void registerSprite(const std::string& name, int width, int height, std::vector<uint8_t> rgba);
bool hasSprite(const std::string& name);

// The font files: regular and bold, content paths read through the file
// layer (DejaVu Sans, "Fonts/DejaVuSans.ttf" and "Fonts/DejaVuSans-Bold.ttf",
// by default).
void setFontFiles(std::string regular, std::string bold);

// ---- building UI in code ----
// A root object with a Canvas.
Object* makeCanvas(const std::string& name, int sortOrder = 0, Object* parent = nullptr);
// An element with a RectTransform anchored at one point (anchorMin = anchorMax
// = anchor, pivot in the centre) at `position` from the anchor, of `size`.
Object* makeRect(Object* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size);
// An element stretched over its parent, inset by `inset` canvas units on every side.
Object* makeStretch(Object* parent, const std::string& name, float inset = 0);
// A full-screen (stretched) panel with an Image of `color`.
Image* makePanel(Object* parent, const std::string& name, Color color);
Image* makeImage(Object* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size, Color color,
                 Shape shape = Shape::Rect);
Text* makeText(Object* parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 position,
               Vec2 size, float fontSize = 32, Color color = Color::white(),
               TextAnchor alignment = TextAnchor::MiddleCenter);
// A button with an Image (rounded) and, when `label` is not empty, a stretched
// child "Text" with the label.
Button* makeButton(Object* parent, const std::string& name, const std::string& label, Vec2 anchor,
                   Vec2 position, Vec2 size, Color color = Color{0.2f, 0.45f, 0.9f, 1});
// A horizontal slider: a background image, "Fill Area/Fill" and
// "Handle Slide Area/Handle".
Slider* makeSlider(Object* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                   float minValue = 0, float maxValue = 1, float value = 0);
Toggle* makeToggle(Object* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                   bool isOn = true);

}  // namespace ui

// ---------------------------------------------------------------- event bodies

namespace ui::detail {
bool checkBinding(const std::string& component, const std::string& method, std::string& error);
void callBinding(const UiBinding& b, Object* owner, const std::string& label, const CallArg& value);
template <class T>
CallArg toArg(const T& v) {
  if constexpr (std::is_same_v<T, bool>)
    return CallArg{v};
  else if constexpr (std::is_same_v<T, float>)
    return CallArg{v};
  else if constexpr (std::is_same_v<T, int>)
    return CallArg{v};
  else
    return CallArg{std::string(v)};
}
void logBindError(const std::string& what);
}  // namespace ui::detail

template <class... A>
bool UiEvent<A...>::bind(Object* target, const std::string& component, const std::string& method,
                         CallArg arg) {
  std::string error;
  if (!target) {
    ui::detail::logBindError("binding " + component + "." + method + ": no target object");
    return false;
  }
  if (!ui::detail::checkBinding(component, method, error)) {
    ui::detail::logBindError("binding on \"" + target->name + "\": " + error);
    return false;
  }
  bindings_.push_back({target, component, method, std::move(arg), false});
  return true;
}

template <class... A>
bool UiEvent<A...>::bindSelf(Object* target, const std::string& component, const std::string& method) {
  if (!bind(target, component, method)) return false;
  bindings_.back().passSelf = true;
  return true;
}

template <class... A>
void UiEvent<A...>::invoke(Object* owner, const std::string& label, A... a) const {
  // Copies: a callback may change the event (or destroy its owner).
  auto callbacks = callbacks_;
  auto bindings = bindings_;
  for (auto& [id, fn] : callbacks) fn(a...);
  CallArg value;
  if constexpr (sizeof...(A) == 1) value = ui::detail::toArg(a...);
  for (const UiBinding& b : bindings) ui::detail::callBinding(b, owner, label, value);
}

}  // namespace rf
