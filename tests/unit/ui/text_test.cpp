// Text layout with DejaVu Sans: wrapping, line breaks and alignment.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/ui/font.h"

namespace rf::ui::font {
namespace {

// Lays out short strings at size 32 and checks line counts, glyph positions and the glyph atlas.
// lay fixes the font and size so that a test varies just the text, rectangle, anchor and wrapping,
// and baselines reduces a layout to one y for each line that has glyphs. The expected widths and
// line height hold for DejaVu Sans, so SetUp skips the tests where that font file is absent. The
// atlas is shared state, and the last test resets it before each of its two passes.
class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
      GTEST_SKIP() << "DejaVu Sans is not installed";
  }
  static Layout lay(const std::string& text, Rect r, TextAnchor a = TextAnchor::UpperLeft, bool wrap = true) {
    return layout(text, kRegular, 32, 1, wrap, a, r);
  }
  // Distinct baselines, top to bottom.
  static std::vector<float> baselines(const Layout& l) {
    // Compares with the last entry only, so it relies on glyphs being stored line by line. A blank
    // line has no glyphs and leaves no entry here, though Layout::lines counts it.
    std::vector<float> out;
    for (const Placed& g : l.glyphs)
      if (out.empty() || out.back() != g.y) out.push_back(g.y);
    return out;
  }
};

TEST_F(TextLayout, WrapsAtSpacesAndBreaksOnlyWordsTooLongForALine) {
  struct Case {
    const char* text;
    float width;
    bool wrap;
    int lines;
  };
  // "a\n\nb" counts its empty middle line, while an empty string has no lines at all. Without
  // wrapping, a narrow rectangle does not add lines.
  const Case cases[] = {
      {"Hello world", 1000, true, 1},
      {"Hello world", 120, true, 2},
      {"Hello world", 120, false, 1},
      {"one\ntwo", 1000, true, 2},
      {"a\n\nb", 1000, true, 3},
      {"WWWWWWWWWWWW", 100, true, 4},  // ~32 units a letter: three to a line
      {"", 100, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Layout l = lay(c.text, {0, 0, c.width, 400}, TextAnchor::UpperLeft, c.wrap);
    EXPECT_EQ(l.lines, c.lines);
    if (c.wrap) {
      // Tests where a glyph starts, not where it ends.
      for (const Placed& g : l.glyphs) EXPECT_LT(g.x, c.width);
    }
  }
  Layout two = lay("Hello world", {10, 0, 120, 400});
  std::vector<float> b = baselines(two);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(two.glyphs.front().x, 10) << "lines start at the left edge";
  // Blanks make no glyphs, so 0 to 4 are "Hello" and 5 is the "w". Were the space kept at the
  // start of the line, x would be above 10.
  EXPECT_EQ(two.glyphs[5].x, 10) << "the wrapped line drops its space";
  // y grows upward, so the first baseline is the larger; the gap is about 37.25.
  EXPECT_NEAR(b[0] - b[1], 32 * 1.164f, 0.5f) << "DejaVu's line height";
}

TEST_F(TextLayout, AlignsLinesAndTheBlockInItsRect) {
  const Rect r{100, 100, 400, 200};
  Layout left = lay("LEVEL  30", r, TextAnchor::UpperLeft);
  Layout right = lay("LEVEL  30", r, TextAnchor::LowerRight);
  Layout centre = lay("LEVEL  30", r, TextAnchor::MiddleCenter);
  ASSERT_EQ(left.glyphs.size(), 7u) << "the two blanks stay, as space";
  EXPECT_EQ(left.glyphs.front().x, r.x);
  EXPECT_NEAR(right.glyphs.front().x, r.xMax() - right.width, 1e-3);
  EXPECT_NEAR(centre.glyphs.front().x, r.x + (r.width - centre.width) / 2, 1e-3);
  // Upper: the ascent touches the top; lower: the descent touches the bottom.
  float ascent = left.height - (right.glyphs.front().y - r.y);
  EXPECT_NEAR(left.glyphs.front().y + ascent, r.yMax(), 1e-3);
  // Middle alignment halves the free height, which puts its baseline midway between the upper and
  // lower ones.
  EXPECT_NEAR(centre.glyphs.front().y, (left.glyphs.front().y + right.glyphs.front().y) / 2, 1e-3);
}

// Glyphs made ahead on worker threads fill the atlas exactly as glyphs made
// on demand: the same bitmaps, boxes and places.
TEST_F(TextLayout, GlyphsMadeAheadMatchGlyphsMadeOnDemand) {
  // Walks both fonts in a fixed order, so that two runs can be compared index by index. A glyph
  // for which bake returns null is left out.
  auto bakeAll = [] {
    std::vector<AtlasGlyph> out;
    for (FontId id : {kRegular, kBold})
      for (const Placed& p :
           layout("Hello, World! 0123 ~{}", id, 32, 1, false, TextAnchor::UpperLeft, {0, 0, 2000, 100})
               .glyphs)
        if (const AtlasGlyph* a = bake(id, p.glyph)) out.push_back(*a);
    return out;
  };
  resetAtlas();
  const std::vector<AtlasGlyph> onDemand = bakeAll();
  // Kept as a separate copy, since the reset below starts the atlas over.
  const std::vector<uint8_t> pixels = atlasPixels();
  resetAtlas();
  bakeAhead();
  const std::vector<AtlasGlyph> ahead = bakeAll();
  // Has to stop the test on a mismatch, because the loop uses one index for both lists.
  ASSERT_EQ(ahead.size(), onDemand.size());
  for (size_t i = 0; i < ahead.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ahead[i].empty, onDemand[i].empty);
    EXPECT_EQ(ahead[i].x, onDemand[i].x);
    EXPECT_EQ(ahead[i].y, onDemand[i].y);
    EXPECT_EQ(ahead[i].w, onDemand[i].w);
    EXPECT_EQ(ahead[i].h, onDemand[i].h);
    EXPECT_EQ(ahead[i].xoff, onDemand[i].xoff);
    EXPECT_EQ(ahead[i].yoff, onDemand[i].yoff);
  }
  // Compares the whole atlas, so bitmaps beyond those of the sample text would fail it too.
  EXPECT_TRUE(atlasPixels() == pixels);
}

}  // namespace
}  // namespace rf::ui::font
