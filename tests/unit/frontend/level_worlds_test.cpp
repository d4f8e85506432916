// Each level's world as the level selection reads it from the root of its
// level file: the root's own "theme" only, a wrong one logged by its file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/core/files.h"
#include "engine/core/template.h"
#include "game/frontend/frontend_state.h"
#include "game/frontend/level_selection.h"
#include "game/game.h"
#include "tests/unit/support/log_lines.h"

namespace rf::game {
namespace {

TEST(LevelWorlds, TheRootsThemeNamesTheWorldAndAWrongOneIsLoggedByItsFile) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("rf_worlds_" + std::to_string(::getpid()));
  fs::create_directories(dir / "Levels");
  const char* files[] = {
      R"({"name": "L0", "theme": "dunes", "children": []})",
      // Only the root's own field counts, not one of a child's.
      R"({"name": "L1", "children": [{"name": "A", "theme": "snow"}]})",
      R"({"name": "L2", "comment": "x", "theme": "moon", "children": []})",
      R"({"name": "L3", "theme": 5})",
      R"({"name": "L4", "components": [{"type": "MedalTimes"}], "theme": "dusk"})",
  };
  for (int i = 0; i < 5; ++i)
    std::ofstream(dir / "Levels" / ("Level_" + std::to_string(i) + ".json")) << files[i];
  const std::string saved = files::contentRoot();
  setContentDir(dir.string());
  forgetProcessState();
  test::LogLines log;
  EXPECT_EQ(levelTheme(0), "dunes");
  EXPECT_EQ(levelTheme(1), "");
  EXPECT_EQ(levelTheme(2), "");
  EXPECT_TRUE(log.has({"Level_2.json", "unknown world \"moon\""}));
  EXPECT_EQ(levelTheme(3), "");
  EXPECT_TRUE(log.has({"Level_3.json", "\"theme\" is not a text"}));
  EXPECT_EQ(levelTheme(4), "dusk");
  EXPECT_EQ(levelTheme(5), "") << "no file";
  EXPECT_TRUE(log.has("level 6 shows no world"));
  EXPECT_EQ(levelTheme(30), "");
  const int lines = static_cast<int>(log.lines().size());
  EXPECT_EQ(levelTheme(2), "");
  EXPECT_EQ(static_cast<int>(log.lines().size()), lines) << "read and logged once";
  ASSERT_TRUE(worldOf("hills"));
  EXPECT_STREQ(worldOf("hills")->name, "Green Hills");
  EXPECT_STREQ(worldOf("docks")->name, "Docks & Yards");
  EXPECT_EQ(worldOf(""), nullptr);
  setContentDir(saved);
  forgetProcessState();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rf::game
