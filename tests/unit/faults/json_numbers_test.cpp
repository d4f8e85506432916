// Numbers beyond the range of a double in the game's JSON files (found by the
// fuzz targets, which keep the inputs in tests/fuzz/regressions/): a reported
// error that names the file, not an exception nobody catches.
#include "fixture.h"
#include "game/common/config.h"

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

// Numbers a double holds but a level cannot use, and nesting deep enough to
// exhaust the stack: each load fails naming the file, the JSON pointer and
// the range, and builds nothing.
TEST_F(JsonNumbers, AbsurdNumbersAndDeepNestingFailWithFilePointerAndRange) {
  fs::create_directories(dir() / "content" / "T");
  setContentDir((dir() / "content").string());
  struct Case {
    const char* name;
    std::string text;
    const char* expect;
  };
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += R"({"children": [)";
  const Case cases[] = {
      {"nested 100,000 deep", deep, "Odd.json:1:897: nests more than 128 deep"},
      {"a bike speed of 1e30", R"({"components": [{"type": "Moto_Controller", "speed": 1e30}]})",
       "Odd.json: /components/0/speed: 1e+30 is out of range [-1e+05, 1e+05]"},
      {"a bike speed beyond the engine", R"({"components": [{"type": "Moto_Controller", "speed": 5000}]})",
       "Odd.json: /components/0/speed: 5000 is out of range [0, 1000]"},
      {"a spinner faster than ten turns a second", R"({"components": [{"type": "Rotate", "speed": -4000}]})",
       "Odd.json: /components/0/speed: -4000 is out of range [-3600, 3600]"},
      {"a wind of a million newtons", R"({"components": [{"type": "WindArea", "strength": 1e4}]})",
       "Odd.json: /components/0/strength: 10000 is out of range [-1000, 1000]"},
      {"a ground 1e308 wide", R"({"children": [{"name": "Ground", "scale": [1e308, 1e308, 6]}]})",
       "Odd.json: /children/0/scale/0: 1e+308 is out of range [-1e+05, 1e+05]"},
      {"a position of 3e38", R"({"position": [0, 3e38, 0]})",
       "Odd.json: /position/1: 3e+38 is out of range [-1e+05, 1e+05]"},
      {"a key that needs escaping", R"({"comment": {"a/b": -2e5}})",
       "Odd.json: /comment/a~1b: -200000 is out of range"},
      {"a zero scale", R"({"children": [{"name": "Flat", "scale": [1, 0, 1]}]})",
       "Odd.json: /children/0/scale: a scale of 0 on an axis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(dir() / "content" / "T" / "Odd.json", c.text);
    clearTemplateCache();
    size_t before = Engine::get().objectCount();
    try {
      instantiate("T/Odd");
      ADD_FAILURE() << "no error";
    } catch (const TemplateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << e.what();
    }
    EXPECT_EQ(Engine::get().objectCount(), before) << "nothing is built";
  }
  // The edges of the ranges load.
  writeBytes(dir() / "content" / "T" / "Edge.json",
             R"({"position": [-1e5, 1e5, 0], "components": [{"type": "Rotate", "speed": 3600}]})");
  EXPECT_NE(instantiate("T/Edge"), nullptr);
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
