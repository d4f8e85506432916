// Helpers that build common UI elements in code.
#include <algorithm>

#include "engine/core/engine.h"
#include "engine/ui/ui.h"

namespace rf::ui {

// Builds objects with their UI components already set up and returns the part a caller is likely
// to adjust. Two layouts carry the rest: makeRect places a fixed-size element around one anchor
// point, and makeStretch makes one that follows its parent's edges. The widget helpers create
// their graphics from these first, then add the widget component and point it at them. Starting
// values are set without notifying, so building a slider or toggle raises no change event.
Object* makeCanvas(const std::string& name, int sortOrder, Object* parent) {
  Object* o = Engine::get().create(name, parent);
  o->add<Canvas>()->setSortOrder(sortOrder);
  return o;
}

Object* makeRect(Object* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size) {
  Object* o = Engine::get().create(name, parent);
  RectTransform* rt = o->add<RectTransform>();
  // With both anchors on one point the anchor span is zero, so the size delta set below is the
  // whole size.
  rt->setAnchors(anchor, anchor);
  rt->setPivot({0.5f, 0.5f});
  rt->setAnchoredPosition(position);
  rt->setSizeDelta(size);
  return o;
}

Object* makeStretch(Object* parent, const std::string& name, float inset) {
  Object* o = Engine::get().create(name, parent);
  RectTransform* rt = o->add<RectTransform>();
  rt->setAnchors({0, 0}, {1, 1});
  rt->setAnchoredPosition({0, 0});
  // The size delta is added to the anchor span, here the parent's size. An inset of 4 gives -8 per
  // axis, so a 200 x 60 parent leaves 192 x 52.
  rt->setSizeDelta({-2 * inset, -2 * inset});
  return o;
}

Image* makePanel(Object* parent, const std::string& name, Color color) {
  Image* img = makeStretch(parent, name)->add<Image>();
  img->setColor(color);
  return img;
}

Image* makeImage(Object* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size, Color color,
                 Shape shape) {
  Image* img = makeRect(parent, name, anchor, position, size)->add<Image>();
  img->setColor(color);
  img->setShape(shape);
  return img;
}

Text* makeText(Object* parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 position,
               Vec2 size, float fontSize, Color color, TextAnchor alignment) {
  Text* t = makeRect(parent, name, anchor, position, size)->add<Text>();
  t->setText(text);
  t->fontSize = fontSize;
  t->setColor(color);
  t->alignment = alignment;
  return t;
}

Button* makeButton(Object* parent, const std::string& name, const std::string& label, Vec2 anchor,
                   Vec2 position, Vec2 size, Color color) {
  Image* img = makeImage(parent, name, anchor, position, size, color, Shape::RoundedRect);
  // A quarter of the shorter side, at most 14: a 100 x 40 button gets 10, a 200 x 80 one gets 14
  // instead of 20.
  img->cornerRadius = std::min(14.0f, std::min(size.x, size.y) * 0.25f);
  Object* o = &img->object();
  Button* b = o->add<Button>();
  // An empty label creates no Text child at all, so code that looks one up must expect none.
  if (!label.empty()) {
    Text* t = makeStretch(o, "Text", 4)->add<Text>();
    t->setText(label);
    // A height of 60 gives 25.2; a height of 20 would give 8.4 and is raised to 12.
    t->fontSize = std::clamp(size.y * 0.42f, 12.0f, 48.0f);
    t->fontStyle = FontStyle::Bold;
  }
  return b;
}

Slider* makeSlider(Object* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                   float minValue, float maxValue, float value) {
  Object* o = makeRect(parent, name, anchor, position, size);
  float knob = size.y;
  // A strip over the middle 40% of the height, shortened by one knob width: 160 x 16 for a 200 x
  // 40 slider. The corner radius used on it, a fifth of the slider's height, is half the strip's,
  // so its ends are round.
  auto band = [&](const std::string& n) {
    Object* b = makeStretch(o, n);
    RectTransform* rt = b->get<RectTransform>();
    rt->setAnchors({0, 0.3f}, {1, 0.7f});
    rt->setSizeDelta({-knob, 0});
    return b;
  };
  Image* bg = band("Background")->add<Image>();
  bg->setColor({0.25f, 0.27f, 0.32f, 1});
  bg->setShape(Shape::RoundedRect);
  bg->cornerRadius = size.y * 0.2f;

  Object* fillArea = band("Fill Area");
  Image* fill = makeStretch(fillArea, "Fill")->add<Image>();
  fill->setColor({0.25f, 0.7f, 1, 1});
  fill->setShape(Shape::RoundedRect);
  fill->cornerRadius = size.y * 0.2f;

  Object* handleArea = makeStretch(o, "Handle Slide Area");
  // Half a knob is left free at each end, so a knob centred on either end of this area stays
  // inside the slider.
  handleArea->get<RectTransform>()->setSizeDelta({-knob, 0});
  Object* handle = makeStretch(handleArea, "Handle");
  handle->get<RectTransform>()->setSizeDelta({knob, 0});
  Image* knobImage = handle->add<Image>();
  knobImage->setShape(Shape::Circle);
  knobImage->borderWidth = 2;
  knobImage->borderColor = {0.1f, 0.3f, 0.5f, 1};

  Slider* s = o->add<Slider>();
  s->fillRect = fill->object().get<RectTransform>();
  s->handleRect = handle->get<RectTransform>();
  // Rects and range are in place before the value, and updateVisuals comes last so that it works
  // from all of them.
  s->setRange(minValue, maxValue);
  s->setValueWithoutNotify(value);
  s->updateVisuals();
  return s;
}

Toggle* makeToggle(Object* parent, const std::string& name, Vec2 anchor, Vec2 position, Vec2 size,
                   bool isOn) {
  Image* box = makeImage(parent, name, anchor, position, size, Color::white(), Shape::RoundedRect);
  box->cornerRadius = std::min(size.x, size.y) * 0.2f;
  Object* o = &box->object();
  // The inset is 15% of the shorter side: 6 on each edge of a 40 x 40 box, leaving a 28 x 28 mark.
  Image* mark = makeStretch(o, "Checkmark", std::min(size.x, size.y) * 0.15f)->add<Image>();
  mark->setShape(Shape::Check);
  mark->setColor({0.1f, 0.55f, 0.2f, 1});
  mark->thickness = std::max(3.0f, std::min(size.x, size.y) * 0.12f);
  Toggle* t = o->add<Toggle>();
  t->graphic = &mark->object();
  t->setIsOnWithoutNotify(isOn);
  return t;
}

}  // namespace rf::ui
