// Fonts: the shipped DejaVu Sans with the input's bytes written over it, as a
// cut or garbled font file would be. Each input is a list of 4-byte patches
// (a 24-bit offset into the font, then the byte to put there) and its last
// byte, when odd-sized, cuts the font at that fraction. A font that passes the
// check is read as the game reads it (metrics, layout, glyph outlines): under
// AddressSanitizer every read stb_truetype makes must stay inside the bytes.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/files.h"
#include "engine/ui/font.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

const std::string& shipped() {
  static const std::string font = rf::files::read("Fonts/DejaVuSans.ttf");
  return font;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (rf::fuzz::quietLog(), true);
  (void)quiet;
  std::vector<unsigned char> font(shipped().begin(), shipped().end());
  for (size_t i = 0; i + 4 <= size; i += 4) {
    const size_t at =
        (static_cast<size_t>(data[i]) << 16 | static_cast<size_t>(data[i + 1]) << 8 | data[i + 2]);
    font[at % font.size()] = data[i + 3];
  }
  if (size % 4 != 0) font.resize(font.size() * data[size - 1] / 256);
  // An exact copy of the font's bytes, so that a read past them is reported.
  std::vector<unsigned char> exact(font.begin(), font.end());
  if (!rf::ui::font::check(exact.data(), exact.size()).empty()) return 0;
  const std::filesystem::path dir = rf::fuzz::scratchDir() / "Fonts";
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "F.ttf", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(exact.data()), static_cast<std::streamsize>(exact.size()));
  }
  const std::string root = rf::files::contentRoot();
  rf::files::setContentRoot(rf::fuzz::scratchDir().string());
  rf::ui::setFontFiles("Fonts/F.ttf", "Fonts/F.ttf");
  const rf::ui::font::Layout l =
      rf::ui::font::layout("Ridgeflip 0123 {}~ \xc3\xa9\xe2\x82\xac", rf::ui::font::kRegular, 32, 1, true,
                           rf::TextAnchor::UpperLeft, {0, 0, 200, 100});
  size_t baked = 0;
  for (const rf::ui::font::Placed& p : l.glyphs)
    if (baked++ < 6) rf::ui::font::bake(rf::ui::font::kRegular, p.glyph);
  rf::files::setContentRoot(root);
  return 0;
}
