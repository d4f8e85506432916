// Building the frame's UI quads: images (shapes, sprites, fills) and texts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <algorithm>
#include <unordered_map>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/ui/draw.h"
#include "engine/ui/font.h"
#include "engine/ui/internal.h"

namespace rf::ui {
namespace draw {
namespace {

// A sprite's position in this vector is its index. Entries are only ever appended or changed in
// place, so an index stays valid, but a reference into the vector may dangle once another sprite
// is added.
std::vector<Sprite>& sprites() {
  static std::vector<Sprite> s;
  return s;
}

// Clamping first keeps each product within 0..255, and adding 0.5 makes the cast round to nearest:
// 0.5 becomes 127.5, then 128.
void toBytes(Color c, uint8_t out[4]) {
  out[0] = static_cast<uint8_t>(clampf(c.r, 0, 1) * 255.0f + 0.5f);
  out[1] = static_cast<uint8_t>(clampf(c.g, 0, 1) * 255.0f + 0.5f);
  out[2] = static_cast<uint8_t>(clampf(c.b, 0, 1) * 255.0f + 0.5f);
  out[3] = static_cast<uint8_t>(clampf(c.a, 0, 1) * 255.0f + 0.5f);
}

Color times(Color a, Color b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

// Layouts are kept while a text, its style and its rect stay the same, so a
// still HUD costs no layout work per frame.
struct CachedLayout {
  // The map is keyed by address, which a later Text could reuse; comparing the owner with the key
  // tells the two apart.
  Ref<Text> owner;
  std::string text;
  float fontSize = 0, lineSpacing = 0;
  FontStyle style = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::MiddleCenter;
  bool wrap = true;
  Rect rect;
  font::Layout layout;
};

std::unordered_map<const Text*, CachedLayout>& layoutCache() {
  static std::unordered_map<const Text*, CachedLayout> cache;
  return cache;
}

// Every input to font::layout takes part in the comparison, so a new one must be added there too.
// Colours are left out because they do not move glyphs. The reference points into the cache and is
// overwritten when the same text is laid out again.
const font::Layout& layoutOf(const Text& t, const Rect& rect) {
  CachedLayout& c = layoutCache()[&t];
  if (c.owner.get() == &t && c.text == t.text() && c.fontSize == t.fontSize &&
      c.lineSpacing == t.lineSpacing && c.style == t.fontStyle && c.alignment == t.alignment &&
      c.wrap == t.wrap && c.rect == rect)
    return c.layout;
  c.owner = const_cast<Text*>(&t);
  c.text = t.text();
  c.fontSize = t.fontSize;
  c.lineSpacing = t.lineSpacing;
  c.style = t.fontStyle;
  c.alignment = t.alignment;
  c.wrap = t.wrap;
  c.rect = rect;
  font::FontId id = t.fontStyle == FontStyle::Bold ? font::kBold : font::kRegular;
  c.layout = font::layout(t.text(), id, t.fontSize, t.lineSpacing, t.wrap, t.alignment, rect);
  return c.layout;
}

struct Builder {
  List& out;
  internal::Viewport vp;
  bool atlasFull = false;

  Vec2 toScreen(const internal::Element& e, Vec2 p) const {
    Vec2 c = e.xform.apply(p);
    return {vp.x + c.x * vp.scale, vp.y + c.y * vp.scale};
  }
  // Canvas units of the element's frame to pixels (the smaller axis scale).
  float pixels(const internal::Element& e, float units) const {
    // The absolute values keep widths positive on mirrored elements. With a scale of (2, -0.5) and
    // a viewport scale of 1.5, 4 units become 4 * 1.5 * 0.5 = 3 pixels.
    return units * vp.scale * std::min(std::fabs(e.xform.scale.x), std::fabs(e.xform.scale.y));
  }

  // Quads without a sprite (-1) join whatever batch is open, and a batch takes the first sprite it
  // meets; only a different sprite starts a new one. A shape, sprite 3, a glyph, sprite 3 and
  // sprite 5 give two batches: 24 indices with sprite 3, then 6 with sprite 5. Drawing order is
  // unchanged.
  void useSprite(int sprite) {
    if (out.batches.empty() ||
        (sprite >= 0 && out.batches.back().sprite >= 0 && out.batches.back().sprite != sprite))
      out.batches.push_back({-1, static_cast<uint32_t>(out.indices.size()), 0});
    if (sprite >= 0) out.batches.back().sprite = sprite;
  }

  // One quad from screen corners (x0, y0)-(x1, y1) with per-corner (u, v).
  void quad(Vertex base, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
            int sprite) {
    // Must run before the indices are added: a new batch records the current index count as its
    // start, and the count below is added to the last batch.
    useSprite(sprite);
    uint32_t first = static_cast<uint32_t>(out.vertices.size());
    Vertex a = base, b = base, c = base, d = base;
    a.x = x0, a.y = y0, a.u = u0, a.v = v0;
    b.x = x1, b.y = y0, b.u = u1, b.v = v0;
    c.x = x1, c.y = y1, c.u = u1, c.v = v1;
    d.x = x0, d.y = y1, d.u = u0, d.v = v1;
    out.vertices.insert(out.vertices.end(), {a, b, c, d});
    out.indices.insert(out.indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    out.batches.back().count += 6;
  }

  void image(const Image& img, const internal::Element& e, Color tint) {
    Vec2 p0 = toScreen(e, {e.local.x, e.local.y}), p1 = toScreen(e, {e.local.xMax(), e.local.yMax()});
    // A negative scale swaps the corners, so they are sorted again; the size stays positive and
    // the picture is not mirrored.
    float x0 = std::min(p0.x, p1.x), x1 = std::max(p0.x, p1.x), y0 = std::min(p0.y, p1.y),
          y1 = std::max(p0.y, p1.y);
    // Also keeps the divisions by width and height below away from zero.
    if (x1 - x0 <= 0 || y1 - y0 <= 0) return;
    Vertex base{};
    toBytes(times(img.color(), tint), base.color);
    Color border = img.borderColor;
    // Only the tint's alpha reaches the border; its colour and the image's own alpha do not affect
    // it.
    border.a *= tint.a;
    toBytes(border, base.color2);
    base.hw = (x1 - x0) * 0.5f;
    base.hh = (y1 - y0) * 0.5f;
    base.border = pixels(e, img.borderWidth);

    int sprite = -1;
    if (!img.sprite().empty()) {
      sprite = spriteIndex(img.sprite());
      if (sprite < 0) return;
      const Sprite& s = draw::sprite(sprite);
      if (img.preserveAspect && s.width > 0 && s.height > 0) {
        float want = static_cast<float>(s.width) / static_cast<float>(s.height);
        float w = x1 - x0, h = y1 - y0;
        // The sprite is fitted inside the box and centred. A square sprite in a 200 x 100 box has
        // want = 1 and w / h = 2, so it becomes 100 wide and x0 moves right by 50.
        if (w / h > want) {
          float nw = h * want;
          x0 += (w - nw) * 0.5f, x1 = x0 + nw;
        } else {
          float nh = w / want;
          y0 += (h - nh) * 0.5f, y1 = y0 + nh;
        }
      }
      base.kind = kSprite;
    } else {
      switch (img.shape()) {
        case Shape::Rect:
          base.kind = kRoundRect;
          break;
        case Shape::RoundedRect:
          base.kind = kRoundRect;
          // Capped at half the shorter side: a 40 x 20 pixel box gets a radius of at most 10.
          base.radius = std::min(pixels(e, img.cornerRadius), std::min(base.hw, base.hh));
          break;
        case Shape::Circle:
          base.kind = kCircle;
          break;
        case Shape::Ring:
          base.kind = kRing, base.radius = pixels(e, img.thickness);
          break;
        case Shape::Triangle:
          base.kind = kTriangle, base.extra = static_cast<float>(img.direction);
          break;
        case Shape::Cross:
          base.kind = kCross, base.radius = pixels(e, img.thickness);
          break;
        case Shape::Check:
          base.kind = kCheck, base.radius = pixels(e, img.thickness);
          break;
        case Shape::Pause:
          base.kind = kPause;
          break;
        case Shape::Star:
          base.kind = kStar;
          break;
      }
    }

    // The filled part: the quad shrinks, its coordinates keep the full shape.
    float f = img.fillAmount();
    if (f <= 0) return;
    float fx0 = x0, fx1 = x1, fy0 = y0, fy1 = y1;
    if (f < 1) {
      // Origin 0 grows from the left or bottom edge, any other value from the right or top. With x
      // from 100 to 300 and f = 0.25, that is 100..150 or 250..300.
      if (img.fillMethod == FillMethod::Horizontal) {
        if (img.fillOrigin == 0)
          fx1 = x0 + (x1 - x0) * f;
        else
          fx0 = x1 - (x1 - x0) * f;
      } else {
        if (img.fillOrigin == 0)
          fy1 = y0 + (y1 - y0) * f;
        else
          fy0 = y1 - (y1 - y0) * f;
      }
    }
    if (sprite >= 0) {
      // Sprite rows are top first: v = 0 at the top edge.
      auto u = [&](float x) { return (x - x0) / (x1 - x0); };
      auto v = [&](float y) { return (y1 - y) / (y1 - y0); };
      // Since u and v are measured against the whole box, a partial fill crops the sprite instead
      // of squeezing it: a quarter filled from the left samples u from 0 to 0.25.
      quad(base, fx0, fy0, fx1, fy1, u(fx0), v(fy0), u(fx1), v(fy1), sprite);
    } else {
      float cx = (x0 + x1) * 0.5f, cy = (y0 + y1) * 0.5f;
      quad(base, fx0, fy0, fx1, fy1, fx0 - cx, fy0 - cy, fx1 - cx, fy1 - cy, -1);
    }
  }

  void text(const Text& t, const internal::Element& e, Color tint) {
    if (t.text().empty()) return;
    // The layout is in the element's local units, so moving or scaling the element alone does not
    // cause a new one.
    const font::Layout& l = layoutOf(t, e.local);
    if (l.glyphs.empty()) return;
    Vertex base{};
    base.kind = kGlyph;
    toBytes(times(t.color(), tint), base.color);
    Color outline = t.outlineColor;
    // Unlike an image's border, the outline also follows the text's own alpha, so both fade
    // together.
    outline.a *= t.color().a * tint.a;
    toBytes(outline, base.color2);
    // Outline width in distance-field units (0.5 is the glyph's edge).
    float bakedPx = t.outlineWidth / l.scale;
    // The baked field changes by 128 / kPadding out of 255 per baked pixel. An outline of kPadding
    // baked pixels would give 128 / 255, about 0.502, and is cut to 0.45 to stay short of the
    // field's zero end.
    base.radius = std::min(0.45f, bakedPx * (128.0f / font::kPadding) / 255.0f);
    const float inv = 1.0f / font::kAtlasSize;
    for (const font::Placed& g : l.glyphs) {
      const font::AtlasGlyph* a = font::bake(static_cast<font::FontId>(g.font), g.glyph);
      if (!a) {
        // A missing font cannot lead here, because its layout has no glyphs; null means the atlas
        // has no room left.
        atlasFull = true;
        return;
      }
      if (a->empty) continue;
      // yoff counts downwards from the baseline while y grows upwards. With a baseline of 100,
      // yoff -30, height 40 and scale 0.5, top is 115 and bottom is 95.
      float left = g.x + a->xoff * l.scale, top = g.y - a->yoff * l.scale;
      float right = left + static_cast<float>(a->w) * l.scale,
            bottom = top - static_cast<float>(a->h) * l.scale;
      Vec2 s0 = toScreen(e, {left, bottom}), s1 = toScreen(e, {right, top});
      float u0 = static_cast<float>(a->x) * inv, u1 = static_cast<float>(a->x + a->w) * inv;
      float vTop = static_cast<float>(a->y) * inv, vBottom = static_cast<float>(a->y + a->h) * inv;
      // The quad's first corner is the bottom one, and atlas rows run downwards, so vBottom goes
      // first.
      quad(base, s0.x, s0.y, s1.x, s1.y, u0, vBottom, u1, vTop, -1);
    }
  }
};

}  // namespace

// A failed name keeps its entry, so later calls return -1 without reading the file again.
// registerSprite can still fill that entry in.
int spriteIndex(const std::string& name) {
  auto& list = sprites();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].name == name) return list[i].failed ? -1 : static_cast<int>(i);
  Sprite s;
  s.name = name;
  std::string bytes, why;
  int w = 0, h = 0, n = 0;
  unsigned char* px = nullptr;
  if (files::tryRead(name + ".png", bytes, why)) {
    // Asking for 4 channels makes the pixels RGBA whatever the file holds; n receives the file's
    // own channel count and is not used.
    px = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                               &w, &h, &n, 4);
    if (!px) why = files::pathOf(name + ".png") + ": " + stbi_failure_reason();
  }
  if (!px) {
    log::error("ui: no sprite \"" + name + "\" (" + why + ")");
    s.failed = true;
    list.push_back(std::move(s));
    return -1;
  }
  s.width = w;
  s.height = h;
  s.rgba.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(px);
  list.push_back(std::move(s));
  return static_cast<int>(list.size() - 1);
}

// The index must be one that spriteIndex returned, not -1; there is no range check.
const Sprite& sprite(int index) {
  return sprites()[static_cast<size_t>(index)];
}

void build(List& out, Vec2 screen) {
  // Drops the layouts of texts that are gone, so the cache does not keep growing.
  std::erase_if(layoutCache(), [](const auto& kv) { return kv.second.owner.get() != kv.first; });
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Quads from an abandoned attempt point at atlas places that the reset has given up, so the
    // list is rebuilt from nothing.
    out.clear();
    Builder b{out, internal::viewportFor(screen)};
    // Widgets tint their target graphics by their state.
    std::vector<std::pair<const Graphic*, Color>> tints;
    // Tints are gathered in a pass of their own because a widget's target may belong to an element
    // visited before the widget.
    internal::forEachElement([&](const internal::Element& e) {
      internal::eachComponent<Selectable>(e.object, [&](Selectable* s) {
        if (!s->enabled()) return;
        if (Graphic* g = s->targetGraphic()) tints.emplace_back(g, s->tint());
      });
    });
    // The first enabled widget that targets a graphic decides its tint; white leaves the colours
    // unchanged when multiplied.
    auto tintOf = [&](const Graphic* g) {
      for (auto& [graphic, c] : tints)
        if (graphic == g) return c;
      return Color::white();
    };
    internal::forEachElement([&](const internal::Element& e) {
      internal::eachComponent<Graphic>(e.object, [&](Graphic* g) {
        if (!g->enabled() || b.atlasFull) return;
        if (auto* img = dynamic_cast<Image*>(g))
          b.image(*img, e, tintOf(g));
        else if (auto* t = dynamic_cast<Text*>(g))
          b.text(*t, e, tintOf(g));
      });
    });
    if (!b.atlasFull) return;
    font::resetAtlas();  // full: start over with only this frame's glyphs
  }
}

}  // namespace draw

void registerSprite(const std::string& name, int width, int height, std::vector<uint8_t> rgba) {
  // The sign tests come first, since a negative size cast to size_t would become huge. A 2 x 2
  // sprite needs exactly 16 bytes.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    log::error("ui: sprite \"" + name + "\": " + std::to_string(rgba.size()) + " bytes do not make " +
               std::to_string(width) + " x " + std::to_string(height) + " RGBA pixels; not registered");
    return;
  }
  auto& list = draw::sprites();
  for (draw::Sprite& s : list)
    if (s.name == name) {
      // Replacing in place keeps the index, and clearing failed makes a name usable that could not
      // be loaded earlier.
      s.width = width, s.height = height, s.rgba = std::move(rgba), s.failed = false;
      ++s.version;
      return;
    }
  draw::Sprite s;
  s.name = name;
  s.width = width;
  s.height = height;
  s.rgba = std::move(rgba);
  list.push_back(std::move(s));
}

// Looks only at sprites already loaded or registered; it does not try the content file, so a PNG
// not yet used gives false.
bool hasSprite(const std::string& name) {
  for (const draw::Sprite& s : draw::sprites())
    if (s.name == name && !s.failed) return true;
  return false;
}

}  // namespace rf::ui
