// The front end's shared building blocks (see look.h).
#include "game/frontend/look.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace rf::game::look {

using namespace rf::ui;

// Builds the pieces the front-end screens are put together from, such as backdrops, cards, titles,
// buttons and medals. The builders create objects under a given parent, style them and return the
// object or widget for further changes; decorations on top of buttons or scenery ignore raycasts,
// so they do not take presses. medalIcon builds a badge and setMedal colours it, so a badge can
// change medal without being rebuilt. BackdropSun works per frame instead: it shows the sun only
// while the main panel is visible and no overlay is, and touches the object only on a change.
void BackdropSun::lateUpdate() {
  bool show = mainPanel && mainPanel->activeInHierarchy();
  for (Object* o : overlays) show = show && !(o && o->activeInHierarchy());
  if (sun && sun->activeSelf() != show) sun->setActive(show);
}

Object* scenery(Object* parent, const std::string& name, float sunX, float sunHeight, float sunSize) {
  Object* root = makeStretch(parent, name);
  root->add<Image>()->setColor(kNight);
  // The sky brightens towards the horizon in soft bands, behind a low sun.
  constexpr int kBands = 8;
  constexpr float kBand = 55;
  for (int i = 0; i < kBands; ++i) {
    // Runs from 1 in the lowest band, which is pure kDusk, to 0.125 in the eighth, which is nearly
    // kNight.
    float t = 1 - static_cast<float>(i) / kBands;
    Color c{kNight.r + (kDusk.r - kNight.r) * t, kNight.g + (kDusk.g - kNight.g) * t,
            kNight.b + (kDusk.b - kNight.b) * t, 1};
    Image* band =
        makeImage(root, "Sky" + std::to_string(i), {0.5f, 0}, {0, kBand * (i + 0.5f)}, {0, kBand}, c);
    // The anchors span the parent's width, which is why the band is made with a width of 0.
    band->object().get<RectTransform>()->setAnchors({0, 0}, {1, 0});
    band->setRaycastTarget(false);
  }
  // Whole, just above the ridge: a hill of nearly the sky's colour cutting it
  // reads as a broken sun.
  Image* sun = makeImage(root, "Sun", {sunX, 0}, {0, sunHeight}, {sunSize, sunSize},
                         {0.95f, 0.5f, 0.22f, 0.75f}, Shape::Circle);
  sun->setRaycastTarget(false);
  struct Hill {
    float x, w, h;
    Color c;
  };
  const Hill hills[] = {
      {0.08f, 520, 230, {0.1f, 0.13f, 0.22f, 1}}, {0.35f, 640, 300, {0.09f, 0.11f, 0.2f, 1}},
      {0.66f, 560, 250, {0.1f, 0.13f, 0.22f, 1}}, {0.93f, 520, 280, {0.09f, 0.11f, 0.2f, 1}},
      {0.2f, 420, 150, {0.07f, 0.09f, 0.16f, 1}}, {0.55f, 480, 170, {0.07f, 0.09f, 0.16f, 1}},
      {0.85f, 440, 140, {0.07f, 0.09f, 0.16f, 1}}};
  int i = 0;
  for (const Hill& h : hills) {
    // Centred at half its height, so the base rests on the bottom edge: a hill 230 high sits at
    // 115. The x is a fraction of the parent's width.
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
    // Only limits the size; a smaller label stays as it is.
    t->fontSize = std::min(t->fontSize, 30.0f);
    t->outlineWidth = 1.5f;
    t->outlineColor = {0, 0, 0, 0.45f};
  }
  // The target is bound by component and method name, so both must match the names given to the
  // registry.
  b->onClick.bind(target, component, method, std::move(arg));
  return b;
}

Button* promoTile(Object* parent, const std::string& name, const std::string& caption, Vec2 anchor,
                  Vec2 position, float size, Color color, Object* target, const std::string& component,
                  const std::string& method) {
  Button* b = makeButton(parent, name, "", anchor, position, {size, size}, color);
  Object* o = &b->object();
  // All measures but the small shift of 4 scale with the tile: at size 100 the mark is 38 wide and
  // 10 above the centre.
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

Color medalColor(int medal) {
  // Out-of-range medals take the nearest colour, so 0 reads as 1 and 5 as 3, and the index stays
  // within the table.
  return kMedalColors[std::clamp(medal, 1, 3) - 1];
}

namespace {
Color shade(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}
// Moves each channel the fraction k of its way to white and keeps alpha: 0.5 with k 0.45 becomes
// 0.725.
Color lighten(Color c, float k) {
  return {c.r + (1 - c.r) * k, c.g + (1 - c.g) * k, c.b + (1 - c.b) * k, c.a};
}
}  // namespace

Image* medalIcon(Object* parent, const std::string& name, Vec2 anchor, Vec2 position, float size, int medal) {
  // The disc in the upper part of the square, the ribbon's two tails below
  // it (a white and a red one, pointing down, clear of the disc's rim).
  const float d = size * 0.72f;
  Image* disc = makeImage(parent, name, anchor, position + Vec2{0, size * 0.14f}, {d, d}, medalColor(medal),
                          Shape::Circle);
  // At size 40 the disc is 28.8 across and its rim about 2.6; the minimum of 1.5 keeps the rim
  // visible on tiny icons.
  disc->borderWidth = std::max(1.5f, d * 0.09f);
  disc->setRaycastTarget(false);
  const Color tails[2] = {{0.94f, 0.95f, 0.98f, 1}, {0.88f, 0.24f, 0.26f, 1}};
  for (int i = 0; i < 2; ++i) {
    Image* t = makeImage(&disc->object(), i == 0 ? "TailLeft" : "TailRight", kBottom,
                         {(i == 0 ? -1.0f : 1.0f) * d * 0.2f, -d * 0.22f}, {d * 0.34f, d * 0.5f}, tails[i],
                         Shape::Triangle);
    t->direction = Direction::Down;
    t->setRaycastTarget(false);
  }
  Image* star = makeImage(&disc->object(), "Star", kCenter, {0, 0}, {d * 0.58f, d * 0.58f}, Color::white(),
                          Shape::Star);
  star->setRaycastTarget(false);
  // Must come after the star is made, because setMedal finds it by name. The tails and star are
  // children of the returned disc, so hiding the disc hides the whole medal.
  setMedal(disc, medal);
  return disc;
}

void setMedal(Image* icon, int medal) {
  if (!icon) return;
  const Color c = medalColor(medal);
  icon->setColor(c);
  icon->borderColor = shade(c, 0.62f);
  // The star takes a lighter shade of the medal's colour; the ribbon tails keep theirs.
  if (Object* s = icon->object().findChild("Star"))
    if (Image* star = s->get<Image>()) star->setColor(lighten(c, 0.45f));
}

Text* labelOf(Button* b) {
  // Relies on the button's label being a child named "Text"; callers must allow for null.
  Object* t = b->object().findChild("Text");
  return t ? t->get<Text>() : nullptr;
}

}  // namespace rf::game::look
