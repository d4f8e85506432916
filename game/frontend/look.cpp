// The front end's shared building blocks (see look.h).
#include "game/frontend/look.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace rf::game::look {

using namespace rf::ui;

// Builds the front end's shared pieces as children of the parent passed in, and returns the new
// object or widget for the caller to adjust. Scenery is laid down from back to front: night
// colour, sky bands, sun, then hills, all with fixed names under one stretched root. The two
// button builders also bind the click, by component and method name, to a target object.
Object* scenery(Object* parent, const std::string& name) {
  Object* root = makeStretch(parent, name);
  root->add<Image>()->setColor(kNight);
  // The sky brightens towards the horizon in soft bands, behind a low sun.
  constexpr int kBands = 8;
  constexpr float kBand = 55;
  for (int i = 0; i < kBands; ++i) {
    // t falls from 1 at the lowest band to 1/8 at the highest, mixing kNight towards kDusk: band 0
    // is pure kDusk, and band 4 has t = 0.5 and red 0.06 + 0.07 * 0.5 = 0.095.
    float t = 1 - static_cast<float>(i) / kBands;
    Color c{kNight.r + (kDusk.r - kNight.r) * t, kNight.g + (kDusk.g - kNight.g) * t,
            kNight.b + (kDusk.b - kNight.b) * t, 1};
    Image* band =
        makeImage(root, "Sky" + std::to_string(i), {0.5f, 0}, {0, kBand * (i + 0.5f)}, {0, kBand}, c);
    // Anchored to both sides, the band takes its width from the root, and the size of 0 given
    // above means no extra width.
    band->object().get<RectTransform>()->setAnchors({0, 0}, {1, 0});
    band->setRaycastTarget(false);
  }
  // Whole, just above the ridge: a hill of nearly the sky's colour cutting it
  // reads as a broken sun.
  Image* sun =
      makeImage(root, "Sun", {0.74f, 0}, {0, 345}, {170, 170}, {0.95f, 0.5f, 0.22f, 0.75f}, Shape::Circle);
  sun->setRaycastTarget(false);
  struct Hill {
    float x, w, h;
    Color c;
  };
  // x is a fraction of the width, w and h are canvas units. The first four are the tall far hills,
  // the last three the lower, darker near ones, so the order matters.
  const Hill hills[] = {
      {0.08f, 520, 230, {0.1f, 0.13f, 0.22f, 1}}, {0.35f, 640, 300, {0.09f, 0.11f, 0.2f, 1}},
      {0.66f, 560, 250, {0.1f, 0.13f, 0.22f, 1}}, {0.93f, 520, 280, {0.09f, 0.11f, 0.2f, 1}},
      {0.2f, 420, 150, {0.07f, 0.09f, 0.16f, 1}}, {0.55f, 480, 170, {0.07f, 0.09f, 0.16f, 1}},
      {0.85f, 440, 140, {0.07f, 0.09f, 0.16f, 1}}};
  int i = 0;
  for (const Hill& h : hills) {
    // Centring at half the height rests the base on the bottom edge: a hill 230 high sits at 115
    // and spans 0 to 230.
    Image* hill = makeImage(root, "Hill" + std::to_string(++i), {h.x, 0}, {0, h.h / 2}, {h.w, h.h}, h.c,
                            Shape::Triangle);
    hill->direction = Direction::Up;
    hill->setRaycastTarget(false);
  }
  return root;
}

Object* dimmer(Object* parent, const std::string& name) {
  return &makePanel(parent, name, kDim)->object();
}

Object* card(Object* parent, const std::string& name, Vec2 size, Vec2 position) {
  Image* c = makeImage(parent, name, kCenter, position, size, kCard, Shape::RoundedRect);
  c->cornerRadius = 24;
  c->borderWidth = 3;
  c->borderColor = kCardBorder;
  return &c->object();
}

Text* title(Object* parent, const std::string& text, float fromTop, float fontSize, Color color) {
  // The offset is negated because y grows upwards from the top anchor. The box is 1.4 times the
  // font size high, 67.2 for the default 48.
  Text* t = makeText(parent, "Title", text, kTop, {0, -fromTop}, {1000, fontSize * 1.4f}, fontSize, color);
  t->fontStyle = FontStyle::Bold;
  t->wrap = false;
  return t;
}

Text* body(Object* parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 position,
           Vec2 size, float fontSize) {
  Text* t = makeText(parent, name, text, anchor, position, size, fontSize, kSoftText);
  t->lineSpacing = 1.15f;
  return t;
}

Button* button(Object* parent, const std::string& name, const std::string& label, Vec2 anchor, Vec2 position,
               Vec2 size, Color color, Object* target, const std::string& component,
               const std::string& method, CallArg arg) {
  Button* b = makeButton(parent, name, label, anchor, position, size, color);
  if (Text* t = labelOf(b)) {
    // This only ever shrinks the label: a size of 36 becomes 30, while 24 stays 24.
    t->fontSize = std::min(t->fontSize, 30.0f);
    t->outlineWidth = 1.5f;
    t->outlineColor = {0, 0, 0, 0.45f};
  }
  b->onClick.bind(target, component, method, std::move(arg));
  return b;
}

// All proportions follow size. For a tile of 100 the mark is 38 high, centred 10 above the middle,
// so it spans 41 to 79 from the bottom; the caption box is 26 high, centred at 17, and spans 4 to
// 30, clear of the mark.
Button* promoTile(Object* parent, const std::string& name, const std::string& caption, Vec2 anchor,
                  Vec2 position, float size, Color color, Object* target, const std::string& component,
                  const std::string& method) {
  Button* b = makeButton(parent, name, "", anchor, position, {size, size}, color);
  Object* o = &b->object();
  Image* mark = makeImage(o, "Play", kCenter, {4, size * 0.1f}, {size * 0.38f, size * 0.38f},
                          {1, 1, 1, 0.92f}, Shape::Triangle);
  mark->direction = Direction::Right;
  mark->setRaycastTarget(false);
  Text* t = makeText(o, "Caption", caption, {0.5f, 0}, {0, size * 0.17f}, {size - 8, size * 0.26f},
                     size * 0.17f, Color::white());
  t->fontStyle = FontStyle::Bold;
  t->wrap = false;
  b->onClick.bind(target, component, method);
  return b;
}

// Depends on the label child being named "Text" and gives null when there is none, so callers test
// the result. b itself must not be null.
Text* labelOf(Button* b) {
  Object* t = b->object().findChild("Text");
  return t ? t->get<Text>() : nullptr;
}

}  // namespace rf::game::look
