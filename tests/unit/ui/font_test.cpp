// Fonts are checked before stb_truetype reads them: the shipped fonts pass,
// cut or garbled ones are refused with the reason, and a refused font logs one
// error and draws nothing instead of crashing the game.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/ui/font.h"
#include "engine/ui/ui.h"
#include "tests/unit/support/log_lines.h"

namespace rf::ui::font {
namespace {
namespace fs = std::filesystem;

using Bytes = std::vector<unsigned char>;

// Damages copies of a good font in memory and compares the checker's answer with the expected
// reason, then lays out text with fonts written to temporary folders. The helpers read and write
// the format's big-endian fields and find a table through the directory, so a case can damage one
// chosen field. The tests that load fonts change the content root and the font files, and put both
// back at the end, or later tests would look for fonts in a deleted folder.
Bytes shipped(const char* name) {
  std::string s = files::read(std::string("Fonts/") + name);
  return Bytes(s.begin(), s.end());
}
std::string checked(const Bytes& b) {
  return check(b.data(), b.size());
}

// Most significant byte first: 0x01 0x02 gives 0x0102. The caller must keep at + 1 inside the
// bytes.
uint16_t u16(const Bytes& b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
uint32_t u32(const Bytes& b, size_t at) {
  return static_cast<uint32_t>(u16(b, at)) << 16 | u16(b, at + 2);
}
void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<unsigned char>(v >> 8);
  b[at + 1] = static_cast<unsigned char>(v);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  put16(b, at, static_cast<uint16_t>(v >> 16));
  put16(b, at + 2, static_cast<uint16_t>(v));
}
// The directory entry of table `tag` (its offset field is at +8, length +12).
size_t entryOf(const Bytes& b, const char* tag) {
  // The table count is at byte 4 and the 16-byte entries begin at byte 12, so entry 2 starts at 12
  // + 32 = 44.
  for (size_t i = 0, n = u16(b, 4); i < n; ++i)
    if (std::equal(tag, tag + 4, b.begin() + static_cast<long>(12 + 16 * i))) return 12 + 16 * i;
  ADD_FAILURE() << "no table " << tag;
  // ADD_FAILURE does not stop the test, so the caller goes on with 0, the start of the file.
  return 0;
}
size_t tableOf(const Bytes& b, const char* tag) {
  return u32(b, entryOf(b, tag) + 8);
}

TEST(FontCheck, TheShippedFontsPass) {
  for (const char* name : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
    EXPECT_EQ(checked(shipped(name)), "") << name;
}

TEST(FontCheck, CutOrGarbledFontsAreRefusedWithTheReason) {
  const Bytes good = shipped("DejaVuSans.ttf");
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    const char* reason;
  };
  // Each reason is a fragment of the full message. The sizes choose which check answers: 40 bytes
  // hold the header and one entry (12 + 16 = 28) but not a second, while 12 + 16 * n keeps the
  // whole directory and loses the tables it points to.
  const Case cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, "too short for a font"},
      {"cut inside the table directory", [](Bytes& b) { b.resize(40); }, "its table directory runs past"},
      {"cut after the directory", [](Bytes& b) { b.resize(12 + 16 * u16(b, 4)); },
       "runs past the end of the file"},
      {"cut in half", [](Bytes& b) { b.resize(b.size() / 2); }, "runs past the end of the file"},
      {"not a font", [](Bytes& b) { std::fill(b.begin(), b.begin() + 4, 'x'); }, "not a TrueType font"},
      {"a font collection", [](Bytes& b) { std::copy_n("ttcf", 4, b.begin()); }, "a font collection"},
      {"65535 tables", [](Bytes& b) { put16(b, 4, 0xFFFF); }, "its table directory runs past"},
      {"a table beyond the file", [](Bytes& b) { put32(b, entryOf(b, "glyf") + 8, 0x7FFFFFF0); },
       "its glyf table runs past"},
      {"no head", [](Bytes& b) { std::copy_n("xxxx", 4, b.begin() + static_cast<long>(entryOf(b, "head"))); },
       "it has no head table"},
      {"zero units per em", [](Bytes& b) { put16(b, tableOf(b, "head") + 18, 0); }, "its units per em are 0"},
      {"an unknown glyph index format", [](Bytes& b) { put16(b, tableOf(b, "head") + 50, 7); },
       "its glyph index format is 7"},
      {"no horizontal metrics", [](Bytes& b) { put16(b, tableOf(b, "hhea") + 34, 0); },
       "horizontal metrics do not fit"},
      {"more glyphs than loca and hmtx hold", [](Bytes& b) { put16(b, tableOf(b, "maxp") + 4, 0xFFFF); },
       "too short for its glyphs"},
      {"a glyph past its table",
       [](Bytes& b) {
         const size_t loca = tableOf(b, "loca");  // long offsets in DejaVu: glyph 40 ends far out
         // A glyph ends where the next entry says, so entry 41, at byte 164 of loca, moves the end
         // of glyph 40 and leaves its start alone.
         put32(b, loca + 4 * 41, 0x7FFFFF00);
       },
       "lies outside its table"},
      {"a character map past its table",
       [](Bytes& b) {
         const size_t cmap = tableOf(b, "cmap");
         // Every 8-byte record gets the bad offset, so it does not matter which one the checker
         // picks.
         for (size_t i = 0; i < u16(b, cmap + 2); ++i) put32(b, cmap + 4 + 8 * i + 4, 0x00FFFFFF);
       },
       "its character map runs past its table"},
      {"no Unicode character map",
       [](Bytes& b) {
         const size_t cmap = tableOf(b, "cmap");
         // The first field of a record is its platform; with 7 in all of them, none counts as
         // Unicode.
         for (size_t i = 0; i < u16(b, cmap + 2); ++i) put16(b, cmap + 4 + 8 * i, 7);
       },
       "no Unicode character map"},
      // Tables moved to the last bytes of the file, which stb_truetype reads
      // on past whatever length the directory gives.
      {"a kern table at the end of the file",
       [](Bytes& b) {
         // Offset size - 4 with length 4 ends exactly at the end of the file, so a plain range
         // test of the directory entry accepts it; the refusal has to come from what kern itself
         // needs.
         put32(b, entryOf(b, "kern") + 8, static_cast<uint32_t>(b.size() - 4));
         put32(b, entryOf(b, "kern") + 12, 4);
       },
       "its kern table runs past the end of the file"},
      {"a GPOS table at the end of the file",
       [](Bytes& b) {
         const size_t at = b.size() - 6;
         // Version 1.0 is a valid one, so the table is not passed over as unknown; the offsets
         // after it do not all fit in the six bytes.
         put16(b, at, 1);
         put16(b, at + 2, 0);
         put32(b, entryOf(b, "GPOS") + 8, static_cast<uint32_t>(at));
         put32(b, entryOf(b, "GPOS") + 12, 6);
       },
       "its GPOS table runs past the end of the file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    c.damage(b);
    const std::string why = checked(b);
    // An accepted font gives an empty answer, which contains none of the reasons, so it fails here
    // too.
    EXPECT_NE(why.find(c.reason), std::string::npos) << "refused as: \"" << why << "\"";
  }
}

// Bytes overwritten anywhere: a font that still passes is one stb_truetype
// reads within its bytes (the sanitizer runs of the suite see every read).
TEST(FontCheck, FontsThatPassAfterDamageAreReadWithinTheirBytes) {
  const Bytes good = shipped("DejaVuSans.ttf");
  // The fixed seed damages the same bytes on every run.
  std::mt19937 random(24);
  const std::string sample = "Ridgeflip 0123 ~{}";
  int passed = 0;
  for (int variant = 0; variant < 40; ++variant) {
    Bytes b = good;
    // Mostly the tables before the outlines, where the offsets live.
    const size_t span = variant % 2 ? b.size() : std::min<size_t>(b.size(), 64 * 1024);
    for (int k = 0; k < 8; ++k) b[random() % span] = static_cast<unsigned char>(random());
    if (!checked(b).empty()) continue;
    ++passed;
    const fs::path dir = fs::temp_directory_path() / ("rf_font_" + std::to_string(variant));
    fs::create_directories(dir / "Fonts");
    std::ofstream(dir / "Fonts" / "F.ttf", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    const std::string root = files::contentRoot();
    files::setContentRoot(dir.string());
    setFontFiles("Fonts/F.ttf", "Fonts/F.ttf");
    // Baking the placed glyphs takes the reads on to the outlines. Nothing is compared: the reads
    // themselves are the test.
    for (const Placed& p :
         layout(sample, kRegular, 32, 1, true, TextAnchor::UpperLeft, {0, 0, 300, 100}).glyphs)
      bake(kRegular, p.glyph);
    files::setContentRoot(root);
    fs::remove_all(dir);
  }
  setFontFiles("Fonts/DejaVuSans.ttf", "Fonts/DejaVuSans-Bold.ttf");
  // At least six of the 40 variants must pass the check, or the loop has tried too little.
  EXPECT_GT(passed, 5);
}

// A font that is refused: one error naming it, and no glyphs for its text;
// the other face is untouched.
TEST(FontLoading, ARefusedFontLogsOneErrorAndDrawsNothing) {
  const fs::path dir = fs::temp_directory_path() / "rf_font_cut";
  fs::create_directories(dir / "Fonts");
  // Read, like the bold font's path below, while the content root still points at the shipped
  // files.
  const Bytes good = shipped("DejaVuSans.ttf");
  std::ofstream(dir / "Fonts" / "Cut.ttf", std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size() / 3));
  fs::copy_file(files::pathOf("Fonts/DejaVuSans-Bold.ttf"), dir / "Fonts" / "Bold.ttf",
                fs::copy_options::overwrite_existing);
  const std::string root = files::contentRoot();
  files::setContentRoot(dir.string());
  // Listens before the fonts are set, so the error is caught whether it is logged then or at the
  // first layout.
  test::LogLines log;
  setFontFiles("Fonts/Cut.ttf", "Fonts/Bold.ttf");
  // Three layouts against one expected error: a refusal must not be logged again for each text.
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(
        layout("Level 1", kRegular, 32, 1, true, TextAnchor::UpperLeft, {0, 0, 300, 100}).glyphs.empty());
  // Seven characters but six glyphs: the space places none.
  EXPECT_EQ(layout("Level 1", kBold, 32, 1, true, TextAnchor::UpperLeft, {0, 0, 300, 100}).glyphs.size(), 6u);
  const auto errors = log.at(log::Level::Error);
  ASSERT_EQ(errors.size(), 1u) << log.all();
  EXPECT_NE(errors[0].find((dir / "Fonts" / "Cut.ttf").string() + ": cannot be used ("), std::string::npos)
      << errors[0];
  files::setContentRoot(root);
  setFontFiles("Fonts/DejaVuSans.ttf", "Fonts/DejaVuSans-Bold.ttf");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rf::ui::font
