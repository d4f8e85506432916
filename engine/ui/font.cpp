// Fonts: loading, UTF-8 text layout with word wrap, and the glyph atlas.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iterator>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/font.h"

namespace rf::ui {
namespace {

// Content paths: the fonts ship in the content (copied from Debian's
// fonts-dejavu-core when the game is built).
constexpr const char* kDefaultRegular = "Fonts/DejaVuSans.ttf";
constexpr const char* kDefaultBold = "Fonts/DejaVuSans-Bold.ttf";

struct Font {
  std::string file;
  bool tried = false, ok = false;
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, lineGap = 0;
};

struct Fonts {
  Font faces[2];
  std::vector<uint8_t> atlas = std::vector<uint8_t>(font::kAtlasSize * font::kAtlasSize, 0);
  std::unordered_map<uint64_t, font::AtlasGlyph> glyphs;
  int penX = 1, penY = 1, shelf = 0;
  uint64_t version = 1;

  Fonts() {
    faces[0].file = kDefaultRegular;
    faces[1].file = kDefaultBold;
  }
};

// Never destroyed: the threads that bake ahead may outlive main().
Fonts& fonts() {
  static Fonts* f = new Fonts();
  return *f;
}

bool load(Font& f) {
  if (f.tried) return f.ok;
  f.tried = true;
  std::string bytes, why;
  files::tryRead(f.file, bytes, why);
  f.data.assign(bytes.begin(), bytes.end());
  if (f.data.empty() ||
      !stbtt_InitFont(&f.info, f.data.data(), stbtt_GetFontOffsetForIndex(f.data.data(), 0))) {
    if (why.empty()) why = files::pathOf(f.file) + ": not a TrueType font";
    log::error("ui: the font " + why + "; its text is not drawn");
    f.data.clear();
    return false;
  }
  stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.lineGap);
  f.ok = true;
  return true;
}

// The face to use for `id`: bold falls back to regular when missing.
Font* face(font::FontId id) {
  Fonts& fs = fonts();
  if (load(fs.faces[id])) return &fs.faces[id];
  if (id != font::kRegular && load(fs.faces[font::kRegular])) return &fs.faces[font::kRegular];
  return nullptr;
}

// A glyph's signed-distance bitmap at kBakeEm and its box.
struct Sdf {
  std::vector<unsigned char> px;
  int w = 0, h = 0, xoff = 0, yoff = 0;
};

Sdf makeSdf(const Font& f, int glyph) {
  Sdf s;
  const float scale = stbtt_ScaleForMappingEmToPixels(&f.info, font::kBakeEm);
  unsigned char* px = stbtt_GetGlyphSDF(&f.info, scale, glyph, font::kPadding, 128, 128.0f / font::kPadding,
                                        &s.w, &s.h, &s.xoff, &s.yoff);
  if (px && s.w > 0 && s.h > 0) s.px.assign(px, px + static_cast<size_t>(s.w) * static_cast<size_t>(s.h));
  if (px) stbtt_FreeSDF(px, nullptr);
  return s;
}

uint64_t keyOf(font::FontId id, int glyph) {
  return (static_cast<uint64_t>(id) << 32) | static_cast<uint32_t>(glyph);
}

// Printable ASCII in both faces, made ahead on worker threads so that the
// first frame's text does not wait for its glyphs to be made one by one. A
// glyph is made once, by whichever thread claims it first; the main thread
// makes the ones it needs that nobody has started and waits for the others.
struct Ahead {
  struct Slot {
    const Font* font = nullptr;
    int glyph = 0;
    std::atomic<int> state{0};  // 0 free, 1 being made, 2 made
    Sdf sdf;
  };
  std::deque<Slot> slots;                     // fixed before the workers start
  std::unordered_map<uint64_t, Slot*> byKey;  // the same
  std::mutex lock;
  std::condition_variable made;
  bool started = false;

  // Makes the slot's bitmap unless another thread has claimed it.
  bool claim(Slot& s) {
    int free = 0;
    if (!s.state.compare_exchange_strong(free, 1)) return false;
    Sdf sdf = makeSdf(*s.font, s.glyph);
    {
      std::lock_guard<std::mutex> l(lock);
      s.sdf = std::move(sdf);
      s.state.store(2);
    }
    made.notify_all();
    return true;
  }
  const Sdf& take(Slot& s) {
    if (!claim(s)) {
      std::unique_lock<std::mutex> l(lock);
      made.wait(l, [&] { return s.state.load() == 2; });
    }
    return s.sdf;
  }
};

Ahead& ahead() {
  static Ahead* a = new Ahead();
  return *a;
}

// UTF-8 to code points; a malformed byte reads as U+FFFD.
std::vector<uint32_t> decode(const std::string& s) {
  std::vector<uint32_t> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    bool truncated = extra > 0 && i + static_cast<size_t>(extra) >= s.size();
    if (extra < 0 || truncated) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace

void setFontFiles(std::string regular, std::string bold) {
  Fonts& fs = fonts();
  fs.faces[0] = Font{};
  fs.faces[1] = Font{};
  fs.faces[0].file = std::move(regular);
  fs.faces[1].file = std::move(bold);
  font::resetAtlas();
}

namespace font {

Layout layout(const std::string& text, FontId id, float fontSize, float lineSpacing, bool wrap,
              TextAnchor alignment, const Rect& rect) {
  Layout out;
  Font* f = face(id);
  if (!f || text.empty() || !(fontSize > 0)) return out;
  int used = f == &fonts().faces[kBold] ? kBold : kRegular;
  float s = stbtt_ScaleForMappingEmToPixels(&f->info, fontSize);
  out.scale = fontSize / kBakeEm;
  float lineH = static_cast<float>(f->ascent - f->descent + f->lineGap) * s * lineSpacing;
  float maxW = wrap ? rect.width : 1e30f;

  struct G {
    int glyph;
    float x;
  };
  struct Line {
    std::vector<G> glyphs;
    float width = 0;
  };
  std::vector<Line> lines(1);
  auto advance = [&](int g) {
    int adv, lsb;
    stbtt_GetGlyphHMetrics(&f->info, g, &adv, &lsb);
    return static_cast<float>(adv) * s;
  };
  auto kern = [&](int a, int b) { return static_cast<float>(stbtt_GetGlyphKernAdvance(&f->info, a, b)) * s; };

  std::vector<uint32_t> cps = decode(text);
  float pen = 0;  // pen position on the current line
  float pendingSpace = 0;
  int prev = -1;
  auto newLine = [&] {
    lines.emplace_back();
    pen = 0;
    pendingSpace = 0;
    prev = -1;
  };
  for (size_t i = 0; i < cps.size();) {
    uint32_t c = cps[i];
    if (c == '\n') {
      newLine();
      ++i;
      continue;
    }
    if (c == ' ' || c == '\t') {
      pendingSpace += advance(stbtt_FindGlyphIndex(&f->info, ' ')) * (c == '\t' ? 4.0f : 1.0f);
      prev = -1;
      ++i;
      continue;
    }
    // One word: up to the next space or line break.
    size_t end = i;
    while (end < cps.size() && cps[end] != ' ' && cps[end] != '\t' && cps[end] != '\n') ++end;
    std::vector<int> word;
    float wordW = 0;
    for (size_t k = i; k < end; ++k) {
      int g = stbtt_FindGlyphIndex(&f->info, static_cast<int>(cps[k]));
      if (!word.empty()) wordW += kern(word.back(), g);
      wordW += advance(g);
      word.push_back(g);
    }
    // A wrap drops the spaces before the word; a line's leading spaces stay.
    if (!lines.back().glyphs.empty() && pen + pendingSpace + wordW > maxW) newLine();
    pen += pendingSpace;
    pendingSpace = 0;
    for (int g : word) {
      if (prev >= 0) pen += kern(prev, g);
      float a = advance(g);
      // A word wider than the line breaks between letters.
      if (pen + a > maxW && !lines.back().glyphs.empty()) {
        newLine();
      }
      lines.back().glyphs.push_back({g, pen});
      pen += a;
      lines.back().width = pen;
      prev = g;
    }
    i = end;
  }

  out.lines = static_cast<int>(lines.size());
  float ascent = static_cast<float>(f->ascent) * s, descent = static_cast<float>(-f->descent) * s;
  out.height = ascent + descent + lineH * static_cast<float>(out.lines - 1);
  int row = static_cast<int>(alignment) / 3, col = static_cast<int>(alignment) % 3;
  float top = row == 0   ? rect.yMax()
              : row == 1 ? rect.y + rect.height * 0.5f + out.height * 0.5f
                         : rect.y + out.height;
  float baseline = top - ascent;
  for (const Line& l : lines) {
    out.width = std::max(out.width, l.width);
    float x0 = col == 0 ? rect.x : col == 1 ? rect.x + (rect.width - l.width) * 0.5f : rect.xMax() - l.width;
    for (const G& g : l.glyphs) out.glyphs.push_back({used, g.glyph, x0 + g.x, baseline});
    baseline -= lineH;
  }
  return out;
}

void bakeAhead() {
  Ahead& a = ahead();
  if (a.started) return;
  a.started = true;
  for (FontId id : {kRegular, kBold}) {
    const Font* f = face(id);  // loaded here, before any worker reads it
    if (!f) continue;
    for (int c = 0x20; c < 0x7f; ++c) {
      const int glyph = stbtt_FindGlyphIndex(&f->info, c);
      if (a.byKey.count(keyOf(id, glyph))) continue;
      Ahead::Slot& s = a.slots.emplace_back();
      s.font = f;
      s.glyph = glyph;
      a.byKey[keyOf(id, glyph)] = &s;
    }
  }
  const unsigned cores = std::thread::hardware_concurrency();
  const unsigned workers = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 3u);
  for (unsigned w = 0; w < workers; ++w)
    std::thread([&a] {
      for (Ahead::Slot& s : a.slots) a.claim(s);
    }).detach();
}

const AtlasGlyph* bake(FontId id, int glyph) {
  Fonts& fs = fonts();
  const uint64_t key = keyOf(id, glyph);
  if (auto it = fs.glyphs.find(key); it != fs.glyphs.end()) return &it->second;
  Font* f = face(id);
  if (!f) return nullptr;
  Sdf own;
  const Sdf* sdf = &own;
  Ahead& a = ahead();
  if (auto it = a.byKey.find(key); it != a.byKey.end())
    sdf = &a.take(*it->second);
  else
    own = makeSdf(*f, glyph);
  AtlasGlyph g;
  const int w = sdf->w, h = sdf->h;
  if (!sdf->px.empty()) {
    if (fs.penX + w + 1 > kAtlasSize) {
      fs.penX = 1;
      fs.penY += fs.shelf + 1;
      fs.shelf = 0;
    }
    if (fs.penY + h + 1 > kAtlasSize) return nullptr;
    for (int row = 0; row < h; ++row)
      std::copy(sdf->px.begin() + row * w, sdf->px.begin() + row * w + w,
                fs.atlas.begin() + static_cast<long>((fs.penY + row) * kAtlasSize + fs.penX));
    g = {false, fs.penX, fs.penY, w, h, static_cast<float>(sdf->xoff), static_cast<float>(sdf->yoff)};
    fs.penX += w + 1;
    fs.shelf = std::max(fs.shelf, h);
    ++fs.version;
  }
  return &(fs.glyphs[key] = g);
}

const std::vector<uint8_t>& atlasPixels() {
  return fonts().atlas;
}
uint64_t atlasVersion() {
  return fonts().version;
}

void resetAtlas() {
  Fonts& fs = fonts();
  std::fill(fs.atlas.begin(), fs.atlas.end(), 0);
  fs.glyphs.clear();
  fs.penX = fs.penY = 1;
  fs.shelf = 0;
  ++fs.version;
}

}  // namespace font
}  // namespace rf::ui
