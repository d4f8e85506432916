// Composes level overviews into one contact sheet: a grid of strips, each
// scaled to the cell width by area averaging, with its label above it.
//
// usage: contact_sheet OUT.png COLUMNS CELL_WIDTH FONT.ttf LABEL IMAGE.png [LABEL IMAGE.png ...]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace {

// Rows run top to bottom without padding, so pixel (x, y) starts at byte (y * w + x) * 3 and px
// must hold w * h * 3 bytes.
struct Image {
  int w = 0, h = 0;
  std::vector<unsigned char> px;  // RGB
  void fill(unsigned char r, unsigned char g, unsigned char b) {
    for (size_t i = 0; i < px.size(); i += 3) px[i] = r, px[i + 1] = g, px[i + 2] = b;
  }
};

// Scales src to width `w` (height in proportion), each output pixel the
// average of the source pixels it covers.
Image shrink(const unsigned char* src, int sw, int sh, int w) {
  Image out;
  out.w = w;
  // Rounded to the nearest row, and at least 1 so that a very flat strip does not vanish: 2000 x 3
  // at width 300 gives 0.45, hence 1.
  out.h = std::max(1, static_cast<int>(std::lround(static_cast<double>(sh) * w / sw)));
  out.px.assign(static_cast<size_t>(out.w) * out.h * 3, 0);
  const double fx = static_cast<double>(sw) / out.w, fy = static_cast<double>(sh) / out.h;
  for (int y = 0; y < out.h; ++y) {
    // Neighbouring boxes share their edge, so shrinking neither skips nor repeats a source row.
    // When enlarging, the step is below 1 and the + 1 keeps the box from being empty. The columns
    // work alike: 1000 wide to 300 steps by 3.33, so x = 1 averages source columns 3 to 5.
    const int y0 = static_cast<int>(y * fy), y1 = std::max(y0 + 1, static_cast<int>((y + 1) * fy));
    for (int x = 0; x < out.w; ++x) {
      const int x0 = static_cast<int>(x * fx), x1 = std::max(x0 + 1, static_cast<int>((x + 1) * fx));
      double acc[3] = {0, 0, 0};
      int n = 0;
      for (int yy = y0; yy < std::min(y1, sh); ++yy)
        for (int xx = x0; xx < std::min(x1, sw); ++xx, ++n)
          for (int c = 0; c < 3; ++c) acc[c] += src[(static_cast<size_t>(yy) * sw + xx) * 3 + c];
      for (int c = 0; c < 3; ++c)
        out.px[(static_cast<size_t>(y) * out.w + x) * 3 + c] =
            static_cast<unsigned char>(acc[c] / std::max(n, 1));
    }
  }
  return out;
}

void blit(Image& dst, const Image& src, int ox, int oy) {
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x) {
      const int dx = ox + x, dy = oy + y;
      // Clipped pixel by pixel, so an image partly outside the sheet loses only that part.
      if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h) continue;
      for (int c = 0; c < 3; ++c)
        dst.px[(static_cast<size_t>(dy) * dst.w + dx) * 3 + c] =
            src.px[(static_cast<size_t>(y) * src.w + x) * 3 + c];
    }
}

// Draws s in white with its baseline at the given row. The pen position x stays a float, so
// fractions of a pixel add up across the label instead of being lost at each glyph.
void text(Image& dst, const stbtt_fontinfo& font, float size, int ox, int baseline, const std::string& s) {
  const float scale = stbtt_ScaleForPixelHeight(&font, size);
  float x = static_cast<float>(ox);
  for (size_t i = 0; i < s.size(); ++i) {
    // The cast keeps bytes above 127 from becoming negative code points.
    const int ch = static_cast<unsigned char>(s[i]);
    int adv, lsb, w, h, xoff, yoff;
    stbtt_GetCodepointHMetrics(&font, ch, &adv, &lsb);
    unsigned char* bm = stbtt_GetCodepointBitmap(&font, scale, scale, ch, &w, &h, &xoff, &yoff);
    for (int y = 0; y < h; ++y)
      for (int xx = 0; xx < w; ++xx) {
        // yoff counts from the baseline and is negative for rows above it: baseline 34 with yoff
        // -16 puts the glyph's top row at 34 - 16 = 18.
        const int dx = static_cast<int>(x) + xoff + xx, dy = baseline + yoff + y;
        if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h) continue;
        const int a = bm[y * w + xx];
        for (int c = 0; c < 3; ++c) {
          unsigned char& p = dst.px[(static_cast<size_t>(dy) * dst.w + dx) * 3 + c];
          // Coverage a mixes the background towards white: 0 leaves p alone, 255 gives 255, and p
          // = 34 with a = 128 gives 36958 / 255 = 144.
          p = static_cast<unsigned char>((p * (255 - a) + 255 * a) / 255);
        }
      }
    stbtt_FreeBitmap(bm, nullptr);
    // Advance and kerning come in font units, hence the scaling; kerning needs a following
    // character.
    x += adv * scale;
    if (i + 1 < s.size())
      x += scale * stbtt_GetCodepointKernAdvance(&font, ch, static_cast<unsigned char>(s[i + 1]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program name and four settings make 5, then come whole pairs: 7 or 9 arguments pass, 8
  // leaves a label without its image.
  if (argc < 7 || (argc - 5) % 2 != 0) {
    std::fprintf(stderr,
                 "usage: %s OUT.png COLUMNS CELL_WIDTH FONT.ttf LABEL IMAGE.png [LABEL IMAGE.png ...]\n",
                 argv[0]);
    return 2;
  }
  const std::string out = argv[1];
  const int columns = std::atoi(argv[2]), cellW = std::atoi(argv[3]);
  // atoi yields 0 for text that is no number, so this check rejects that too.
  if (columns < 1 || cellW < 16) {
    std::fprintf(stderr, "contact_sheet: bad COLUMNS %s or CELL_WIDTH %s\n", argv[2], argv[3]);
    return 2;
  }
  std::vector<unsigned char> fontData;
  if (FILE* f = std::fopen(argv[4], "rb")) {
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) fontData.insert(fontData.end(), buf, buf + n);
    std::fclose(f);
  }
  stbtt_fontinfo font;
  // The font info points into fontData rather than copying it, so the vector must stay unchanged
  // until the last text() call. A file that could not be opened leaves it empty and ends here as
  // well.
  if (fontData.empty() || !stbtt_InitFont(&font, fontData.data(), 0)) {
    std::fprintf(stderr, "contact_sheet: cannot read the font %s\n", argv[4]);
    return 1;
  }

  std::vector<std::string> labels;
  std::vector<Image> strips;
  for (int i = 5; i + 1 < argc; i += 2) {
    int w, h, n;
    // The final 3 forces RGB whatever the file holds, which shrink() relies on; n only receives
    // the file's own channel count.
    unsigned char* px = stbi_load(argv[i + 1], &w, &h, &n, 3);
    if (!px) {
      std::fprintf(stderr, "contact_sheet: cannot read %s: %s\n", argv[i + 1], stbi_failure_reason());
      return 1;
    }
    // The full-size pixels are released at once, so only the reduced strips stay in memory
    // together.
    strips.push_back(shrink(px, w, h, cellW));
    stbi_image_free(px);
    labels.emplace_back(argv[i]);
  }

  const int pad = 12, labelH = 30;
  // Division rounded up: 7 strips in 3 columns give (7 + 2) / 3 = 3 rows.
  const int rows = (static_cast<int>(strips.size()) + columns - 1) / columns;
  std::vector<int> rowH(rows, 0);
  // Each row is as tall as its tallest strip; shorter ones leave background below them.
  for (size_t k = 0; k < strips.size(); ++k) rowH[k / columns] = std::max(rowH[k / columns], strips[k].h);
  Image sheet;
  // One pad on the left and one after each cell: 3 columns of 400 make 12 + 3 * 412 = 1248.
  sheet.w = pad + columns * (cellW + pad);
  sheet.h = pad;
  for (int r : rowH) sheet.h += labelH + r + pad;
  sheet.px.assign(static_cast<size_t>(sheet.w) * sheet.h * 3, 0);
  sheet.fill(34, 38, 46);

  int y = pad;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const size_t k = static_cast<size_t>(r) * columns + c;
      // The last row may be only partly filled.
      if (k >= strips.size()) break;
      const int x = pad + c * (cellW + pad);
      // The baseline lies 22 pixels down in the 30-pixel label band, leaving 8 for descenders
      // above the strip.
      text(sheet, font, 22, x + 2, y + 22, labels[k]);
      blit(sheet, strips[k], x, y + labelH);
    }
    y += labelH + rowH[r] + pad;
  }
  if (!stbi_write_png(out.c_str(), sheet.w, sheet.h, 3, sheet.px.data(), sheet.w * 3)) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", out.c_str());
    return 1;
  }
  std::printf("%s: %d x %d, %zu levels\n", out.c_str(), sheet.w, sheet.h, strips.size());
  return 0;
}
