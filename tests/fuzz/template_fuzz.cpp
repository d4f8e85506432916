// The template and level loader: arbitrary bytes as a template file, loaded
// and instantiated like a level (its props, the bike and the other levels are
// reachable as sub-templates). Every input ends in a TemplateError or in
// objects that then run for a few frames; anything else (another exception,
// a crash, a hang, a leak) is a fault.
#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/template.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

// content/ seen through links, plus a folder "Fuzz" for the input.
const fs::path& contentCopy() {
  static const fs::path dir = [] {
    fs::path d = rf::fuzz::scratchDir() / "content";
    fs::create_directories(d / "Fuzz");
    const fs::path real = rf::contentDir();
    for (const auto& entry : fs::directory_iterator(real))
      if (entry.is_directory()) fs::create_directory_symlink(entry.path(), d / entry.path().filename());
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rf::fuzz::startHeadlessGame();
  static const fs::path dir = contentCopy();
  static const bool once = [] {
    rf::setContentDir(dir.string());
    return true;
  }();
  (void)once;

  rf::fuzz::writeFile(dir / "Fuzz" / "Input.json", data, size);
  rf::clearTemplateCache();
  rf::Engine& engine = rf::Engine::get();
  try {
    rf::instantiate("Fuzz/Input");
    for (int i = 0; i < 3; ++i) engine.frame(1.0 / 60.0);
  } catch (const rf::TemplateError& e) {
    const std::string what = e.what();
    RF_FUZZ_CHECK(what.find("Input.json") != std::string::npos || what.find("/Fuzz/") != std::string::npos,
                  what);
  }
  engine.reset();
  return 0;
}
