// Widgets: buttons, sliders and toggles, and the event bindings they fire.
#include <cmath>

#include "engine/core/log.h"
#include "engine/ui/internal.h"

namespace rf {
namespace ui::detail {

// Checks a binding by names alone, without an instance, so a misspelt component or method can be
// reported before the event fires. `error` is written only when the result is false; on success it
// keeps whatever the caller had in it.
bool checkBinding(const std::string& component, const std::string& method, std::string& error) {
  const ComponentType* t = Registry::find(component);
  if (!t) {
    error = "no component type \"" + component + "\"";
    return false;
  }
  if (!t->methods.contains(method)) {
    error = component + " has no method \"" + method + "\"";
    return false;
  }
  return true;
}

// Resolves the target object and its component each time the event fires, because either may have
// gone since the binding was made. A failure is logged with the label and the binding's names, and
// the call is dropped; nothing is reported back to the widget.
void callBinding(const UiBinding& b, Object* owner, const std::string& label, const CallArg& value) {
  Object* target = b.target.get();
  std::string what = label + " -> " + b.component + "." + b.method;
  if (!target) {
    log::error(what + ": the target object is gone");
    return;
  }
  Component* c = target->getByTypeName(b.component);
  if (!c) {
    log::error(what + ": no " + b.component + " on \"" + target->name + "\"");
    return;
  }
  // Works on a copy so that choosing an argument for this call leaves the binding's stored one
  // untouched. The owner wins when passSelf is set, then a stored argument, then the event's
  // value: a slider at 0.5 passes 0.5 to a binding with no argument, but 3 to one that stores 3.
  CallArg arg = b.arg;
  if (b.passSelf)
    arg = owner;
  else if (std::holds_alternative<std::monostate>(arg))
    arg = value;
  std::string error;
  if (!Registry::call(*c, b.method, arg, error)) log::error(what + ": " + error);
}

void logBindError(const std::string& what) {
  log::error("ui: " + what);
}

}  // namespace ui::detail

namespace {
std::string label(const char* event, const Component& c) {
  return std::string(event) + " of \"" + c.object().name + "\"";
}
}  // namespace

// ---------------- Selectable ----------------

Graphic* Selectable::targetGraphic() const {
  // An explicitly assigned graphic takes precedence; without one, or once it is gone, the Graphic
  // on the widget's own object is used, which may be null.
  if (Graphic* g = targetGraphic_.get()) return g;
  return object().get<Graphic>();
}

Color Selectable::tint() const {
  // Tested before the press count, so a widget disabled while held shows the disabled colour.
  if (!interactable_) return disabledColor;
  if (pressCount_ > 0) return pressedColor;
  return Color::white();
}

// ---------------- Button ----------------

void Button::click() {
  onClick.invoke(&object(), label("onClick", *this));
}

void Button::pointerDown(Vec2) {
  // Fires for the first pointer only: the count must already include this press, and a second
  // finger makes it 2.
  if (pressCount_ == 1) onPointerDown.invoke(&object(), label("onPointerDown", *this));
}

void Button::pointerUp(bool clicked) {
  if (pressCount_ != 0) return;
  // An onPointerUp handler may destroy this button, so the reference is checked before click()
  // touches the object again.
  Ref<Component> self(this);
  onPointerUp.invoke(&object(), label("onPointerUp", *this));
  if (clicked && self) click();
}

// ---------------- Slider ----------------

float Slider::sanitize(float v) const {
  v = clampf(v, min_, max_);
  // Rounding can leave the range, so the result is clamped to the whole numbers inside it. With a
  // range of 0.5 to 3.7, a value of 3.7 rounds to 4 and comes back as 3, while 0.5 rounds to 0 and
  // becomes 1.
  if (whole_) v = clampf(std::nearbyint(v), std::ceil(min_), std::floor(max_));
  return v;
}

void Slider::set(float v, bool notify) {
  if (std::isnan(v)) {
    log::error("ui: slider \"" + object().name + "\": refused a value that is not a number; keeps " +
               std::to_string(value_));
    return;
  }
  float next = sanitize(v);
  // An unchanged value raises no event, so a listener that writes the same value back does not
  // start a loop.
  if (next == value_) return;
  // Stored and drawn before the event, so listeners that read the slider see the new state.
  value_ = next;
  updateVisuals();
  if (notify) onValueChanged.invoke(&object(), label("onValueChanged", *this), value_);
}

void Slider::setValue(float v) {
  set(v, true);
}
void Slider::setValueWithoutNotify(float v) {
  set(v, false);
}

void Slider::setRange(float min, float max) {
  if (std::isnan(min) || std::isnan(max) || min > max) {
    log::error("ui: slider \"" + object().name + "\": refused the range " + std::to_string(min) + " .. " +
               std::to_string(max) + "; keeps " + std::to_string(min_) + " .. " + std::to_string(max_));
    return;
  }
  min_ = min;
  max_ = max;
  set(value_, true);
  // Needed even when set() returned early, since the same value is a different fraction of a new
  // range: 5 sits at 0.5 in 0 to 10 but at 0.25 in 0 to 20.
  updateVisuals();
}

void Slider::setWholeNumbers(bool on) {
  whole_ = on;
  set(value_, true);
}

float Slider::normalizedValue() const {
  // A range whose ends are equal gives 0 instead of dividing by zero.
  return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f;
}

void Slider::setNormalizedValue(float t) {
  // Passes NaN straight to set(), which logs and refuses it, instead of sending it through the
  // clamp.
  if (std::isnan(t)) return set(t, true);
  setValue(lerpf(min_, max_, clampf(t, 0, 1)));
}

// Places both parts through their horizontal anchors and keeps their vertical ones. At 2.5 in a
// range of 0 to 10, the fill spans 0 to 0.25 of its parent and the handle's two anchors both sit
// at 0.25.
void Slider::updateVisuals() {
  float t = normalizedValue();
  if (RectTransform* f = fillRect.get()) {
    f->setAnchorMin({0, f->anchorMin().y});
    f->setAnchorMax({t, f->anchorMax().y});
  }
  if (RectTransform* h = handleRect.get()) {
    h->setAnchorMin({t, h->anchorMin().y});
    h->setAnchorMax({t, h->anchorMax().y});
  }
}

// Measures the pointer against the area the handle moves in: the handle's parent, else the fill's
// parent, else the slider's own object. With the area starting at x 100 and 200 wide, a pointer at
// 150 gives 0.25; positions beyond either end are clamped by setNormalizedValue().
void Slider::dragTo(Vec2 p) {
  const Object* area = &object();
  if (RectTransform* h = handleRect.get(); h && h->object().parent())
    area = h->object().parent();
  else if (RectTransform* f = fillRect.get(); f && f->object().parent())
    area = f->object().parent();
  Rect r = ui::worldRectOf(area);
  if (r.width <= 0) return;
  setNormalizedValue((p.x - r.x) / r.width);
}

void Slider::pointerDown(Vec2 p) {
  dragTo(p);
}
void Slider::pointerDrag(Vec2 p) {
  dragTo(p);
}

// ---------------- Toggle ----------------

void Toggle::awake() {
  // Brings the graphic in line with the initial state without raising onValueChanged.
  if (Object* g = graphic.get()) g->setActive(isOn_);
}

void Toggle::setIsOnWithoutNotify(bool on) {
  isOn_ = on;
  if (Object* g = graphic.get()) g->setActive(on);
}

void Toggle::setIsOn(bool on) {
  // Setting the current state again raises no event; otherwise the state and the graphic are both
  // updated before listeners run.
  if (on == isOn_) return;
  setIsOnWithoutNotify(on);
  onValueChanged.invoke(&object(), label("onValueChanged", *this), on);
}

void Toggle::pointerUp(bool clicked) {
  // With several fingers down, only the release of the last one can flip the toggle.
  if (pressCount_ == 0 && clicked) setIsOn(!isOn_);
}

}  // namespace rf
