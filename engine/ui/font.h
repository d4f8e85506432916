// Internal to the UI module: fonts (stb_truetype, each checked before use),
// text layout and the glyph atlas of signed-distance glyphs that the GL side
// draws at any size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ui/ui.h"

namespace rf::ui::font {

inline constexpr int kAtlasSize = 1024;  // square, one byte per texel, top row first
inline constexpr float kBakeEm = 48;     // glyphs are baked at this em size in pixels
inline constexpr int kPadding = 6;       // distance-field spread around a glyph, baked pixels

enum FontId { kRegular = 0, kBold = 1 };

// A glyph placed by the layout: its pen position on the baseline, in the
// units and frame of the rectangle it was laid out in.
struct Placed {
  int font = kRegular;
  int glyph = 0;
  float x = 0, y = 0;
};

struct Layout {
  std::vector<Placed> glyphs;
  float scale = 1;  // text units per baked pixel (fontSize / kBakeEm)
  int lines = 0;
  float width = 0;   // widest line
  float height = 0;  // from the first line's ascent to the last line's descent
};

// Empty when stb_truetype can read the font `data` safely, else what is wrong
// with it ("its loca table is too short for its glyphs"). A font is used only
// once it passes: stb_truetype itself trusts every offset in the file.
std::string check(const unsigned char* data, size_t size);

// Lays `text` (UTF-8; "\n" breaks lines) out in `rect`. Empty when the font
// cannot be loaded.
Layout layout(const std::string& text, FontId font, float fontSize, float lineSpacing, bool wrap,
              TextAnchor alignment, const Rect& rect);

// A glyph in the atlas: its box relative to the pen at kBakeEm, y down (as
// stb_truetype gives it), and its texel rectangle.
struct AtlasGlyph {
  bool empty = true;  // nothing to draw (a space)
  int x = 0, y = 0, w = 0, h = 0;
  float xoff = 0, yoff = 0;
};

// Starts making printable ASCII of both faces on worker threads (once; the
// UI calls it when text is going to be drawn).
void bakeAhead();
// Bakes a glyph into the atlas if it is not there yet. nullptr when the atlas
// is full (resetAtlas() and lay out again).
const AtlasGlyph* bake(FontId font, int glyph);
const std::vector<uint8_t>& atlasPixels();
// Grows whenever the atlas pixels change.
uint64_t atlasVersion();
void resetAtlas();

}  // namespace rf::ui::font
