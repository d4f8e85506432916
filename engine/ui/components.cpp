// Template fields of the UI components, their registration and the module's
// installation.

#include "engine/core/files.h"
#include "engine/core/template.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/ui/font.h"
#include "engine/ui/internal.h"

namespace rf {

// Lets the template loader fill an event's bindings.
struct UiEventAccess {
  // Returns a reference to the event's own vector, so what loadEvent appends lands in the event
  // directly.
  template <class E>
  static std::vector<UiBinding>& bindings(E& e) {
    return e.bindings_;
  }
};

namespace {

// Maps a text field to an enumerator by its position in names, so each name table must list its
// names in the order of the enum's values. With kDirections, "Left" is found at i = 2 and becomes
// static_cast<E>(2). The match is exact, including case. An absent key yields def. Nothing is
// returned after the final fail(), so this relies on fail() not returning.
template <class E, size_t N>
E enumField(FieldReader& r, const std::string& key, const char* const (&names)[N], E def) {
  if (!r.has(key)) return def;
  std::string v = r.string(key);
  for (size_t i = 0; i < N; ++i)
    if (v == names[i]) return static_cast<E>(i);
  // Joins the accepted names for the message; for kDirections it reads "Up, Down, Left, Right".
  std::string all;
  for (size_t i = 0; i < N; ++i) all += (i ? ", " : "") + std::string(names[i]);
  r.fail(key, "unknown value \"" + v + "\" (one of " + all + ")");
}

float nonNegative(FieldReader& r, const std::string& key, float def) {
  float v = r.number(key, def);
  // Written as a negated comparison so that NaN, for which v >= 0 is false, is refused too.
  if (!(v >= 0)) r.fail(key, "must be 0 or more");
  return v;
}

// "onClick": [{"target": "path", "component": "T", "method": "m", "arg": ...}]
template <class E>
void loadEvent(FieldReader& r, const std::string& key, E& event) {
  // An absent key leaves the event as it was. A present one appends to the bindings already there
  // and does not replace them.
  const nlohmann::json* j = r.raw(key);
  if (!j) return;
  if (!j->is_array()) r.fail(key, "expected a list of bindings");
  auto& out = UiEventAccess::bindings(event);
  for (size_t i = 0; i < j->size(); ++i) {
    const nlohmann::json& b = (*j)[i];
    // The place named in errors: the second entry of onClick is "onClick/1", and a bad target in
    // it is "onClick/1/target".
    std::string at = key + "/" + std::to_string(i);
    if (!b.is_object()) r.fail(at, "expected a binding {\"target\", \"component\", \"method\", \"arg\"}");
    // Runs before the checks for required fields, so a misspelt "metod" is reported by its own
    // name and not as a missing "method".
    for (auto& [k, v] : b.items())
      if (k != "target" && k != "component" && k != "method" && k != "arg")
        r.fail(at + "/" + k, "unknown field \"" + k + "\"");
    if (!b.contains("component") || !b["component"].is_string())
      r.fail(at, "needs \"component\": a type name");
    if (!b.contains("method") || !b["method"].is_string()) r.fail(at, "needs \"method\": a method name");
    UiBinding binding;
    binding.component = b["component"].get<std::string>();
    binding.method = b["method"].get<std::string>();
    std::string path = ".";
    if (b.contains("target")) {
      if (!b["target"].is_string()) r.fail(at + "/target", "expected an object path");
      path = b["target"].get<std::string>();
    }
    // Paths start at the root of the template, not at the object that holds the component. A
    // missing target, "." and "" all mean the root itself. The path is resolved once, here, and
    // the binding keeps the resulting pointer.
    Object* root = r.templateRoot();
    Object* target = (path == "." || path.empty()) ? root : root->findChild(path);
    if (!target) r.fail(at + "/target", "no object \"" + path + "\" in this template");
    binding.target = target;
    std::string error;
    // Checked while loading, so a wrong component or method name fails with its place in the
    // template and not when the event fires.
    if (!ui::detail::checkBinding(binding.component, binding.method, error)) r.fail(at, error);
    if (b.contains("arg")) {
      const nlohmann::json& a = b["arg"];
      // The order of the tests matters twice. The text "self" is taken before ordinary strings, so
      // it cannot be passed as plain text. Integers are tested before is_number(), which is true
      // for them as well: 3 is stored as an int, 3.0 as a float. A null counts as no argument.
      if (a.is_string() && a.get<std::string>() == "self")
        binding.passSelf = true;
      else if (a.is_boolean())
        binding.arg = a.get<bool>();
      else if (a.is_number_integer())
        binding.arg = a.get<int>();
      else if (a.is_number())
        binding.arg = a.get<float>();
      else if (a.is_string())
        binding.arg = a.get<std::string>();
      else if (!a.is_null())
        r.fail(at + "/arg", "expected \"self\", a number, a text or true/false");
    }
    out.push_back(std::move(binding));
  }
}

// The tables below are indexed by enumField: a name's position is its enum value, so reordering or
// inserting names must go together with the enum.
constexpr const char* kShapes[] = {"Rect",  "RoundedRect", "Circle", "Ring", "Triangle",
                                   "Cross", "Check",       "Pause",  "Star"};
constexpr const char* kDirections[] = {"Up", "Down", "Left", "Right"};
constexpr const char* kFillMethods[] = {"Horizontal", "Vertical"};
// Row by row from the top, three to a row: "MiddleRight" is 1 * 3 + 2 = 5.
constexpr const char* kAnchors[] = {"UpperLeft",   "UpperCenter", "UpperRight",  "MiddleLeft", "MiddleCenter",
                                    "MiddleRight", "LowerLeft",   "LowerCenter", "LowerRight"};
constexpr const char* kStyles[] = {"Normal", "Bold"};

}  // namespace

// As in the other load() methods, the current value is passed as the default, so a field the
// template omits keeps it.
void Canvas::load(FieldReader& r) {
  sortOrder_ = r.integer("sortOrder", sortOrder_);
}

void RectTransform::load(FieldReader& r) {
  anchorMin_ = r.vec2("anchorMin", anchorMin_);
  anchorMax_ = r.vec2("anchorMax", anchorMax_);
  pivot_ = r.vec2("pivot", pivot_);
  anchoredPosition_ = r.vec2("anchoredPosition", anchoredPosition_);
  sizeDelta_ = r.vec2("sizeDelta", sizeDelta_);
}

void Image::load(FieldReader& r) {
  color_ = r.color("color", color_);
  raycastTarget_ = r.boolean("raycastTarget", raycastTarget_);
  if (r.has("sprite")) {
    std::string s = r.string("sprite");
    // An empty name skips the lookup and is stored, which differs from leaving the field out: that
    // keeps the current sprite.
    if (!s.empty() && !ui::hasSprite(s) && !files::exists(s + ".png"))
      r.fail("sprite", "no sprite \"" + s + "\" (neither registered nor " + files::pathOf(s + ".png") + ")");
    sprite_ = s;
  }
  shape_ = enumField(r, "shape", kShapes, shape_);
  cornerRadius = nonNegative(r, "cornerRadius", cornerRadius);
  thickness = nonNegative(r, "thickness", thickness);
  direction = enumField(r, "direction", kDirections, direction);
  borderWidth = nonNegative(r, "borderWidth", borderWidth);
  borderColor = r.color("borderColor", borderColor);
  if (r.has("fillAmount")) {
    float f = r.number("fillAmount");
    // Values outside the range are refused, not clamped; NaN fails both comparisons and is refused
    // too.
    if (!(f >= 0 && f <= 1)) r.fail("fillAmount", "must be from 0 to 1");
    fillAmount_ = f;
  }
  fillMethod = enumField(r, "fillMethod", kFillMethods, fillMethod);
  fillOrigin = r.integer("fillOrigin", fillOrigin);
  if (fillOrigin != 0 && fillOrigin != 1) r.fail("fillOrigin", "must be 0 (left/bottom) or 1 (right/top)");
  preserveAspect = r.boolean("preserveAspect", preserveAspect);
}

void Text::load(FieldReader& r) {
  text_ = r.string("text", text_);
  color_ = r.color("color", color_);
  if (r.has("fontSize")) {
    fontSize = r.number("fontSize");
    if (!(fontSize > 0)) r.fail("fontSize", "must be above 0");
  }
  alignment = enumField(r, "alignment", kAnchors, alignment);
  fontStyle = enumField(r, "fontStyle", kStyles, fontStyle);
  if (r.has("lineSpacing")) {
    lineSpacing = r.number("lineSpacing");
    if (!(lineSpacing > 0)) r.fail("lineSpacing", "must be above 0");
  }
  wrap = r.boolean("wrap", wrap);
  outlineColor = r.color("outlineColor", outlineColor);
  outlineWidth = nonNegative(r, "outlineWidth", outlineWidth);
  raycastTarget_ = r.boolean("raycastTarget", raycastTarget_);
}

// The part shared by Button, Slider and Toggle, each of which calls it first. Without a
// targetGraphic the current one stays.
void Selectable::loadSelectable(FieldReader& r) {
  interactable_ = r.boolean("interactable", interactable_);
  if (Object* g = r.object("targetGraphic")) {
    Graphic* graphic = g->get<Graphic>();
    if (!graphic) r.fail("targetGraphic", "\"" + g->name + "\" has no Image or Text");
    targetGraphic_ = graphic;
  }
}

void Button::load(FieldReader& r) {
  loadSelectable(r);
  loadEvent(r, "onClick", onClick);
  loadEvent(r, "onPointerDown", onPointerDown);
  loadEvent(r, "onPointerUp", onPointerUp);
}

void Slider::load(FieldReader& r) {
  loadSelectable(r);
  // Both bounds go into locals and are compared before either is stored. A template giving only
  // one is checked against the current other: minValue 5 with a current maximum of 1 fails. Equal
  // bounds are accepted.
  float lo = r.number("minValue", min_), hi = r.number("maxValue", max_);
  if (lo > hi) r.fail("maxValue", "is below minValue (" + std::to_string(lo) + ")");
  min_ = lo;
  max_ = hi;
  whole_ = r.boolean("wholeNumbers", whole_);
  // Must follow the three assignments above, so that sanitize() runs with this template's range
  // and wholeNumbers already in place. The member is set directly, so no onValueChanged call is
  // made here.
  value_ = sanitize(r.number("value", value_));
  // Returns null when the field names no object, so unlike targetGraphic_, fillRect and handleRect
  // are overwritten even then.
  auto rectField = [&](const char* key) -> RectTransform* {
    Object* o = r.object(key);
    if (!o) return nullptr;
    RectTransform* rt = o->get<RectTransform>();
    if (!rt) r.fail(key, "\"" + o->name + "\" has no RectTransform");
    return rt;
  };
  fillRect = rectField("fillRect");
  handleRect = rectField("handleRect");
  loadEvent(r, "onValueChanged", onValueChanged);
}

void Toggle::load(FieldReader& r) {
  loadSelectable(r);
  isOn_ = r.boolean("isOn", isOn_);
  graphic = r.object("graphic");
  loadEvent(r, "onValueChanged", onValueChanged);
}

namespace ui {

void registerComponents() {
  Registry::add<Canvas>("Canvas");
  Registry::add<RectTransform>("RectTransform");
  Registry::add<Image>("Image").method<&Image::setFillAmount>();
  Registry::add<Text>("Text").method<&Text::setText>();
  Registry::add<Button>("Button").method<&Button::click>().method<&Button::setInteractable>();
  Registry::add<Slider>("Slider").method<&Slider::setValue>().method<&Slider::setInteractable>();
  Registry::add<Toggle>("Toggle").method<&Toggle::setIsOn>().method<&Toggle::setInteractable>();
}

void installAutomation();  // automation.cpp

// Registration and input::install() run on every call; the rest runs only on the first. Without
// the flag, a second call would add another listener and processPointers() would run twice per
// frame.
void install() {
  registerComponents();
  input::install();
  static bool installed = false;
  if (installed) return;
  installed = true;
  input::addFrameListener([] { processPointers(); });
  installAutomation();
  // Tested only on the first call. If no render context exists by then, a later install() does not
  // make up for it, and prepareText() has to be called separately.
  if (render::hasContext()) prepareText();
}

void prepareText() {
  font::bakeAhead();
}

}  // namespace ui
}  // namespace rf
