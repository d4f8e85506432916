// Numbers beyond the range of a double in the game's JSON files (found by the
// fuzz targets, which keep the inputs in tests/fuzz/regressions/): a reported
// error that names the file, not an exception nobody catches.
#include "fixture.h"
#include "game/frontend/config.h"

namespace rf::faults {
namespace {

const char* const kOverflows[] = {"1e400", "-1e390", "300e0000000009643284217549699299"};

using JsonNumbers = GameTest;

TEST_F(JsonNumbers, BeyondADoubleInATemplateIsATemplateError) {
  fs::create_directories(dir() / "content" / "T");
  setContentDir((dir() / "content").string());
  for (const char* n : kOverflows) {
    SCOPED_TRACE(n);
    writeBytes(dir() / "content" / "T" / "Big.json",
               std::string(R"({"name": "Big", "position": [)") + n + ", 0, 0]}");
    clearTemplateCache();
    try {
      instantiate("T/Big");
      ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
      EXPECT_NE(std::string(e.what()).find("Big.json"), std::string::npos) << e.what();
    }
  }
}

TEST_F(JsonNumbers, BeyondADoubleInTheConfigurationIsAConfigError) {
  for (const char* n : kOverflows) {
    SCOPED_TRACE(n);
    try {
      game::parseFrontendConfig(std::string(R"({"privacyPolicy": )") + n + "}", "config.json");
      ADD_FAILURE() << "no error";
    } catch (const game::ConfigError& e) {
      EXPECT_NE(std::string(e.what()).find("config.json"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace rf::faults
