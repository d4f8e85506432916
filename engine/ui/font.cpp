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

// ---- Checking a font before stb_truetype reads it --------------------------
//
// stb_truetype trusts every offset and count in the file, so a cut or garbled
// font would make it read outside the bytes (or recurse for ever). check()
// walks every structure the calls made here read, exactly as stb_truetype
// walks them, and refuses the font unless each read stays inside the file:
// the table directory; head, hhea, maxp, hmtx, loca; the Unicode character
// map stb_truetype picks; every glyph's outline (simple or composite, with
// no component loops and a bounded number of points); the kern table; the
// GPOS pair-kerning lookups. Glyph indices the character map returns beyond
// the font's glyphs are replaced by glyph 0 (glyphIndex below), so nothing
// else needs to hold for them.
namespace {

class Bytes {
 public:
  Bytes(const unsigned char* p, size_t n) : p_(p), n_(n) {}
  bool has(size_t at, size_t len) const { return at <= n_ && len <= n_ - at; }
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(p_[at] << 8 | p_[at + 1]); }
  int16_t s16(size_t at) const { return static_cast<int16_t>(u16(at)); }
  uint32_t u32(size_t at) const { return static_cast<uint32_t>(u16(at)) << 16 | u16(at + 2); }
  uint8_t u8(size_t at) const { return p_[at]; }
  size_t size() const { return n_; }

 private:
  const unsigned char* p_;
  size_t n_;
};

struct Table {
  size_t at = 0, len = 0;
  bool found = false;
};

// Fails the check with a reason (thrown inside check() only).
struct Bad {
  std::string why;
};
[[noreturn]] void bad(std::string why) {
  throw Bad{std::move(why)};
}
void need(const Bytes& b, size_t at, size_t len, const char* what) {
  if (!b.has(at, len)) bad(std::string(what) + " runs past the end of the file");
}

// The first table of the directory with `tag`, as stb_truetype finds it.
Table findTable(const Bytes& b, const char* tag) {
  const size_t count = b.u16(4);
  for (size_t i = 0; i < count; ++i) {
    const size_t loc = 12 + 16 * i;
    if (b.u8(loc) == static_cast<uint8_t>(tag[0]) && b.u8(loc + 1) == static_cast<uint8_t>(tag[1]) &&
        b.u8(loc + 2) == static_cast<uint8_t>(tag[2]) && b.u8(loc + 3) == static_cast<uint8_t>(tag[3])) {
      Table t{b.u32(loc + 8), b.u32(loc + 12), true};
      if (!b.has(t.at, t.len)) bad(std::string("its ") + tag + " table runs past the end of the file");
      return t;
    }
  }
  return {};
}

Table required(const Bytes& b, const char* tag, size_t minLen) {
  Table t = findTable(b, tag);
  if (!t.found) bad(std::string("it has no ") + tag + " table");
  if (t.len < minLen) bad(std::string("its ") + tag + " table is too short");
  return t;
}

// The largest value a coverage table can return, or -1 when it returns none.
long coverage(const Bytes& b, size_t at) {
  need(b, at, 2, "a GPOS coverage table");
  const uint16_t format = b.u16(at);
  if (format == 1) {
    need(b, at, 4, "a GPOS coverage table");
    const size_t count = b.u16(at + 2);
    need(b, at + 4, 2 * count, "a GPOS coverage table");
    return static_cast<long>(count) - 1;
  }
  if (format == 2) {
    need(b, at, 4, "a GPOS coverage table");
    const size_t count = b.u16(at + 2);
    need(b, at + 4, 6 * count, "a GPOS coverage table");
    long most = -1;
    for (size_t i = 0; i < count; ++i) {
      const size_t r = at + 4 + 6 * i;
      const long start = b.u16(r), end = b.u16(r + 2), index = b.u16(r + 4);
      if (end >= start) most = std::max(most, index + end - start);
    }
    return most;
  }
  return -1;  // stb_truetype reads nothing more of other formats
}

void classDef(const Bytes& b, size_t at) {
  need(b, at, 2, "a GPOS class table");
  const uint16_t format = b.u16(at);
  if (format == 1) {
    need(b, at, 6, "a GPOS class table");
    need(b, at + 6, 2 * static_cast<size_t>(b.u16(at + 4)), "a GPOS class table");
  } else if (format == 2) {
    need(b, at, 4, "a GPOS class table");
    need(b, at + 4, 6 * static_cast<size_t>(b.u16(at + 2)), "a GPOS class table");
  }
}

void checkGpos(const Bytes& b, const Table& gpos) {
  need(b, gpos.at, 4, "its GPOS table");
  if (b.u16(gpos.at) != 1 || b.u16(gpos.at + 2) != 0) return;  // another version: not read
  need(b, gpos.at, 10, "its GPOS table");
  const size_t list = gpos.at + b.u16(gpos.at + 8);
  need(b, list, 2, "its GPOS lookup list");
  const size_t lookups = b.u16(list);
  need(b, list + 2, 2 * lookups, "its GPOS lookup list");
  for (size_t i = 0; i < lookups; ++i) {
    const size_t lookup = list + b.u16(list + 2 + 2 * i);
    need(b, lookup, 6, "a GPOS lookup");
    if (b.u16(lookup) != 2) continue;  // only pair adjustments are read
    const size_t subtables = b.u16(lookup + 4);
    need(b, lookup + 6, 2 * subtables, "a GPOS lookup");
    for (size_t s = 0; s < subtables; ++s) {
      const size_t table = lookup + b.u16(lookup + 6 + 2 * s);
      need(b, table, 4, "a GPOS pair table");
      const long most = coverage(b, table + b.u16(table + 2));
      if (most < 0) continue;
      const uint16_t format = b.u16(table);
      if (format != 1 && format != 2) continue;
      need(b, table, 8, "a GPOS pair table");
      if (b.u16(table + 4) != 4 || b.u16(table + 6) != 0) continue;  // value formats not read
      if (format == 1) {
        need(b, table, 10, "a GPOS pair table");
        const size_t sets = b.u16(table + 8);
        // Every index the coverage gives is read before it is compared with
        // the count of pair sets.
        if (static_cast<size_t>(most) >= sets)
          bad("a GPOS pair table covers more glyphs than it has pair sets");
        need(b, table + 10, 2 * sets, "a GPOS pair table");
        for (size_t k = 0; k < sets; ++k) {
          const size_t set = table + b.u16(table + 10 + 2 * k);
          need(b, set, 2, "a GPOS pair set");
          need(b, set + 2, 4 * static_cast<size_t>(b.u16(set)), "a GPOS pair set");
        }
      } else {
        need(b, table, 16, "a GPOS class pair table");
        classDef(b, table + b.u16(table + 8));
        classDef(b, table + b.u16(table + 10));
        need(b, table + 16, 2 * static_cast<size_t>(b.u16(table + 12)) * b.u16(table + 14),
             "a GPOS class pair table");
      }
    }
  }
}

// The character map stb_truetype picks (the last Unicode one), checked for
// every lookup it can make.
void checkCmap(const Bytes& b, const Table& cmap) {
  const size_t records = b.u16(cmap.at + 2);
  need(b, cmap.at + 4, 8 * records, "its character map");
  size_t map = 0;
  for (size_t i = 0; i < records; ++i) {
    const size_t r = cmap.at + 4 + 8 * i;
    const uint16_t platform = b.u16(r), encoding = b.u16(r + 2);
    if ((platform == 3 && (encoding == 1 || encoding == 10)) || platform == 0) map = cmap.at + b.u32(r + 4);
  }
  if (map == 0) bad("it has no Unicode character map");
  const size_t end = cmap.at + cmap.len;
  auto inside = [&](size_t at, size_t len) {
    if (at > end || len > end - at) bad("its character map runs past its table");
  };
  inside(map, 2);
  const uint16_t format = b.u16(map);
  if (format == 0) {
    inside(map, 4);
    inside(map, b.u16(map + 2));
  } else if (format == 6) {
    inside(map, 10);
    inside(map + 10, 2 * static_cast<size_t>(b.u16(map + 8)));
  } else if (format == 4) {
    inside(map, 14);
    const size_t segX2 = b.u16(map + 6), seg = segX2 / 2;
    if (seg == 0 || segX2 % 2 != 0) bad("its character map has no segments");
    // The binary search is driven by these three; they must be the ones the
    // segment count implies.
    size_t p = 1, log = 0;
    while (p * 2 <= seg) p *= 2, ++log;
    if (b.u16(map + 8) != 2 * p || b.u16(map + 10) != log || b.u16(map + 12) != segX2 - 2 * p)
      bad("its character map's search values do not match its segments");
    inside(map, 16 + 8 * seg);
    const size_t ends = map + 14, starts = map + 16 + segX2, ranges = map + 16 + 3 * segX2;
    for (size_t i = 0; i < seg; ++i) {
      const uint16_t last = b.u16(ends + 2 * i), first = b.u16(starts + 2 * i);
      if (first > last || (i > 0 && last <= b.u16(ends + 2 * i - 2)))
        bad("its character map's segments are out of order");
      if (const uint16_t offset = b.u16(ranges + 2 * i); offset != 0)
        inside(ranges + 2 * i + offset, 2 * (static_cast<size_t>(last) - first + 1));
    }
  } else if (format == 12 || format == 13) {
    inside(map, 16);
    const size_t groups = b.u32(map + 12);
    if (groups > b.size() / 12) bad("its character map runs past its table");
    inside(map + 16, 12 * groups);
  } else {
    bad("its character map has format " + std::to_string(format));
  }
}

// A glyph's outline bytes as loca gives them: [*from, *to) within the file.
struct Glyphs {
  const Bytes& b;
  size_t glyf = 0, glyfLen = 0, loca = 0;
  int locFormat = 0, count = 0;
  bool range(int g, size_t* from, size_t* to) const {
    const size_t i = static_cast<size_t>(g);
    const size_t a = locFormat == 0 ? 2 * static_cast<size_t>(b.u16(loca + 2 * i)) : b.u32(loca + 4 * i);
    const size_t z =
        locFormat == 0 ? 2 * static_cast<size_t>(b.u16(loca + 2 * i + 2)) : b.u32(loca + 4 * i + 4);
    *from = glyf + a;
    *to = glyf + z;
    return a < z;
  }
};

// Points of glyph `g` with its components, checking its bytes; `state`: 0
// unseen, 1 on the path being checked (a loop), 2 done with `points[g]`.
constexpr size_t kMaxPoints = 1 << 14;  // far more than any real glyph; bounds the time to bake one
size_t checkGlyph(const Glyphs& gs, int g, int minCoord, int maxCoord, std::vector<uint8_t>& state,
                  std::vector<size_t>& points, int depth) {
  if (state[g] == 2) return points[g];
  if (state[g] == 1 || depth > 16) bad("glyph " + std::to_string(g) + " is made of itself");
  state[g] = 1;
  const Bytes& b = gs.b;
  size_t from, to, total = 0;
  auto in = [&](size_t at, size_t len) {
    if (at > to || len > to - at) bad("glyph " + std::to_string(g) + " runs past its outline");
  };
  if (gs.range(g, &from, &to)) {
    in(from, 10);
    const int contours = b.s16(from);
    for (int k = 1; k <= 4; ++k) {
      const int v = b.s16(from + 2 * static_cast<size_t>(k));
      if (v < minCoord || v > maxCoord) bad("glyph " + std::to_string(g) + " is far larger than the font");
    }
    if (b.s16(from + 2) > b.s16(from + 6) || b.s16(from + 4) > b.s16(from + 8))
      bad("glyph " + std::to_string(g) + " has an inside-out box");
    if (contours > 0) {
      const size_t nc = static_cast<size_t>(contours);
      in(from + 10, 2 * nc + 2);
      for (size_t c = 1; c < nc; ++c)
        if (b.u16(from + 10 + 2 * c) <= b.u16(from + 8 + 2 * c))
          bad("glyph " + std::to_string(g) + " has contours out of order");
      const size_t n = 1 + static_cast<size_t>(b.u16(from + 8 + 2 * nc));
      size_t at = from + 12 + 2 * nc + b.u16(from + 10 + 2 * nc);
      std::vector<uint8_t> flags(n);
      for (size_t i = 0, repeat = 0; i < n; ++i) {
        if (repeat == 0) {
          in(at, 1);
          flags[i] = b.u8(at++);
          if (flags[i] & 8) {
            in(at, 1);
            repeat = b.u8(at++);
          }
        } else {
          flags[i] = flags[i - 1];
          --repeat;
        }
      }
      for (int axis = 0; axis < 2; ++axis) {
        const uint8_t shortBit = axis == 0 ? 2 : 4, sameBit = axis == 0 ? 16 : 32;
        for (size_t i = 0; i < n; ++i) at += (flags[i] & shortBit) ? 1 : (flags[i] & sameBit) ? 0 : 2;
      }
      in(at, 0);
      total = n + 2 * nc;
    } else if (contours < 0) {
      size_t at = from + 10;
      for (bool more = true; more;) {
        in(at, 4);
        const uint16_t flags = b.u16(at);
        const uint16_t part = b.u16(at + 2);
        at += 4;
        if (!(flags & 2)) bad("glyph " + std::to_string(g) + " places a part by its points");
        at += (flags & 1) ? 4 : 2;
        at += (flags & 8) ? 2 : (flags & 64) ? 4 : (flags & 128) ? 8 : 0;
        in(at, 0);
        if (part >= gs.count || part > 0x7FFF) bad("glyph " + std::to_string(g) + " names a missing glyph");
        total += checkGlyph(gs, part, minCoord, maxCoord, state, points, depth + 1);
        if (total > kMaxPoints) bad("glyph " + std::to_string(g) + " has too many points");
        more = (flags & 32) != 0;
      }
    }
  }
  state[g] = 2;
  points[g] = total;
  return total;
}

}  // namespace

namespace font {

std::string check(const unsigned char* data, size_t size) {
  const Bytes b(data, size);
  try {
    if (size < 12) bad("it is too short for a font");
    const uint32_t tag = b.u32(0);
    if (tag == 0x74746366) bad("it is a font collection");             // "ttcf"
    if (tag == 0x4F54544F) bad("its outlines are CFF, not TrueType");  // "OTTO"
    if (tag != 0x00010000 && tag != 0x74727565 && tag != 0x31000000 && tag != 0x74797031)
      bad("it is not a TrueType font");
    need(b, 12, 16 * static_cast<size_t>(b.u16(4)), "its table directory");
    const Table head = required(b, "head", 54), hhea = required(b, "hhea", 36), maxp = required(b, "maxp", 6),
                hmtx = required(b, "hmtx", 0), loca = required(b, "loca", 0), glyf = required(b, "glyf", 0),
                cmap = required(b, "cmap", 4);
    const int unitsPerEm = b.u16(head.at + 18);
    if (unitsPerEm < 16 || unitsPerEm > 16384) bad("its units per em are " + std::to_string(unitsPerEm));
    const int locFormat = b.s16(head.at + 50);
    if (locFormat != 0 && locFormat != 1) bad("its glyph index format is " + std::to_string(locFormat));
    const int glyphs = b.u16(maxp.at + 4);
    if (glyphs == 0) bad("it has no glyphs");
    const size_t metrics = b.u16(hhea.at + 34);
    if (metrics == 0 || metrics > static_cast<size_t>(glyphs))
      bad("its horizontal metrics do not fit its glyphs");
    if (hmtx.len < 4 * metrics + 2 * (static_cast<size_t>(glyphs) - metrics))
      bad("its hmtx table is too short for its glyphs");
    const size_t entry = locFormat == 0 ? 2 : 4;
    if (loca.len < entry * (static_cast<size_t>(glyphs) + 1))
      bad("its loca table is too short for its glyphs");
    Glyphs gs{b, glyf.at, glyf.len, loca.at, locFormat, glyphs};
    for (int g = 0; g < glyphs; ++g) {
      size_t from, to;
      gs.range(g, &from, &to);
      if (to < from || to > glyf.at + glyf.len) bad("glyph " + std::to_string(g) + " lies outside its table");
    }
    checkCmap(b, cmap);
    std::vector<uint8_t> state(static_cast<size_t>(glyphs), 0);
    std::vector<size_t> points(static_cast<size_t>(glyphs), 0);
    for (int g = 0; g < glyphs; ++g) checkGlyph(gs, g, -16 * unitsPerEm, 16 * unitsPerEm, state, points, 0);
    if (const Table kern = findTable(b, "kern"); kern.found) {
      need(b, kern.at, 10, "its kern table");
      if (b.u16(kern.at + 2) >= 1 && b.u16(kern.at + 8) == 1) {
        need(b, kern.at, 12, "its kern table");
        need(b, kern.at + 18, 6 * static_cast<size_t>(b.u16(kern.at + 10)), "its kern table");
      }
    }
    if (const Table gpos = findTable(b, "GPOS"); gpos.found) checkGpos(b, gpos);
  } catch (const Bad& e) {
    return e.why;
  }
  return "";
}

}  // namespace font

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
  if (why.empty()) {
    if (std::string wrong = font::check(f.data.data(), f.data.size()); !wrong.empty())
      why = files::pathOf(f.file) + ": cannot be used (" + wrong + ")";
    else if (!stbtt_InitFont(&f.info, f.data.data(), stbtt_GetFontOffsetForIndex(f.data.data(), 0)))
      why = files::pathOf(f.file) + ": not a TrueType font";
  }
  if (!why.empty()) {
    log::error("ui: the font " + why + "; its text is not drawn");
    f.data.clear();
    return false;
  }
  stbtt_GetFontVMetrics(&f.info, &f.ascent, &f.descent, &f.lineGap);
  f.ok = true;
  return true;
}

// The glyph of a code point. The character map may name glyphs the font does
// not have (check() does not look at its values): those are glyph 0, the
// missing-glyph box, so that metrics and outlines are read only for glyphs
// that exist.
int glyphIndex(const Font& f, uint32_t codepoint) {
  const int g = stbtt_FindGlyphIndex(&f.info, static_cast<int>(codepoint));
  return g >= 0 && g < f.info.numGlyphs ? g : 0;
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
      pendingSpace += advance(glyphIndex(*f, ' ')) * (c == '\t' ? 4.0f : 1.0f);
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
      int g = glyphIndex(*f, cps[k]);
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
      const int glyph = glyphIndex(*f, static_cast<uint32_t>(c));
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
  if (!sdf->px.empty() && w + 2 <= kAtlasSize && h + 2 <= kAtlasSize) {  // a larger one is not drawn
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
