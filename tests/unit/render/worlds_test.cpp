// The worlds levels are set in: every level names a known one, a bad name
// fails the level's load naming it, and a world restyles the level surfaces
// until the menu's looks are put back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/template.h"
#include "engine/render/render.h"
#include "game/content/backdrop.h"
#include "game/content/content.h"
#include "game/content/themes.h"

namespace rf::test {
namespace {

namespace fs = std::filesystem;

// Applying a world changes materials and render settings that outlive a single test, and one test
// also points the content folder elsewhere. The fixture puts all of this back, so the tests can
// run in any order.
class WorldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render::install();
    game::registerContent();
    Engine::get().reset();
    saved_ = contentDir();
  }
  void TearDown() override {
    game::restoreDefaultLook();
    Engine::get().reset();
    // Restored here rather than in the test body, because TearDown also runs when a test stops
    // early on a failed assertion.
    setContentDir(saved_);
  }
  std::string saved_;
};

TEST_F(WorldsTest, EveryLevelFileNamesAKnownWorldAndEachWorldHasSeveralLevels) {
  std::map<std::string, int> levelsOf;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(std::string(RIDGEFLIP_CONTENT_DIR) + "/Levels")) {
    const std::string name = entry.path().filename().string();
    // Props.json sits in the same folder but is not held to the rule that a level names its world.
    if (entry.path().extension() != ".json" || name == "Props.json") continue;
    std::ifstream in(entry.path());
    const nlohmann::json root = nlohmann::json::parse(in);
    ASSERT_TRUE(root.contains("theme")) << name << " names no world";
    ASSERT_TRUE(game::findTheme(root["theme"].get<std::string>())) << name << ": " << root["theme"];
    levelsOf[root["theme"].get<std::string>()]++;
    ++files;
  }
  EXPECT_GE(files, 30);
  // operator[] yields 0 for a world that no level names, so such a world fails the check instead
  // of being passed over.
  for (const game::Theme& t : game::themes()) EXPECT_GE(levelsOf[t.id], 3) << t.id;
  EXPECT_EQ(game::themeIds(), "dunes, hills, docks, canyon, snow, dusk");
}

TEST_F(WorldsTest, ALevelOfAnUnknownWorldFailsToLoadNamingTheFileAndTheWorlds) {
  const fs::path dir = fs::temp_directory_path() / "rf_worlds_test";
  fs::create_directories(dir / "Levels");
  // Three ways to go wrong: an id that no world has, a value that is not a string, and a theme on
  // a child node, where only the root may carry one. Each is paired with a part of the message it
  // must produce.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"name": "Bad", "theme": "moon", "children": []})", "unknown world \"moon\" (dunes, hills, docks"},
      {R"({"name": "Bad", "theme": 3, "children": []})", "/theme: expected a world's name"},
      {R"({"name": "Bad", "children": [{"name": "Inner", "theme": "snow"}]})",
       "unknown node field \"theme\""},
  };
  setContentDir(dir.string());
  for (const auto& [text, want] : cases) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // instantiate reads the file.
    std::ofstream(dir / "Levels" / "Bad.json") << text;
    // Every case reuses the path Levels/Bad, so the cache is emptied to have the new text parsed
    // rather than an earlier result served.
    clearTemplateCache();
    try {
      instantiate("Levels/Bad");
      ADD_FAILURE() << "loaded " << text;
    } catch (const TemplateError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Bad.json"), std::string::npos) << what;
      EXPECT_NE(what.find(want), std::string::npos) << what;
    }
  }
  // The same path with valid text must now load, which shows that the failures before it do not
  // stick.
  std::ofstream(dir / "Levels" / "Bad.json") << R"({"name": "Good", "theme": "canyon", "children": []})";
  clearTemplateCache();
  Object* good = instantiate("Levels/Bad");
  EXPECT_STREQ(game::themeOf(good).id, "canyon");
  fs::remove_all(dir);
}

TEST_F(WorldsTest, AWorldRestylesTheLevelSurfacesAndTheMenusLooksComeBack) {
  // This is the shared material that applyTheme restyles in place, so the pointer sees every
  // change. The colour, texture and fog distance are therefore copied out first to compare with at
  // the end.
  auto track = Assets::get<Material>("Track");
  const Color before = track->color();
  const auto beforeTex = track->mainTexture();
  const float fogBefore = render::environment().fogEnd;
  const game::Theme& snow = *game::findTheme("snow");
  game::applyTheme(snow, nullptr);
  EXPECT_EQ(track->color().r, snow.track.color.r);
  EXPECT_EQ(track->mainTexture(), game::worldTexture("Snow"));
  EXPECT_EQ(render::environment().fogEnd, snow.fogEnd);
  ASSERT_TRUE(render::skybox());
  EXPECT_EQ(render::skybox()->horizon.b, snow.horizon.b);
  // A second world goes on before the first is undone. If applying a world saved whatever look it
  // found, the restore below would bring back snow instead of the original.
  game::applyTheme(*game::findTheme("dunes"), nullptr);  // one world after another
  game::restoreDefaultLook();
  EXPECT_EQ(track->color().r, before.r);
  EXPECT_EQ(track->mainTexture(), beforeTex);
  EXPECT_EQ(render::environment().fogEnd, fogBefore);
}

TEST_F(WorldsTest, EachBackdropIsAHandfulOfMeshesBehindTheTrackAlongItsWholeLength) {
  for (const game::Theme& t : game::themes()) {
    const auto& parts = game::backdropOf(t);
    EXPECT_GE(parts.size(), 5u) << t.id;  // the land and four ridges at least
    EXPECT_LE(parts.size(), 8u) << t.id;
    for (const game::BackdropPart& p : parts) {
      ASSERT_TRUE(p.mesh && p.material) << t.id << " " << p.name;
      // Every single part has to span x from -50 to 1300, not just the set together, and even its
      // nearest point must lie beyond z = 3.
      EXPECT_LE(p.mesh->boundsMin().x, -50) << t.id << " " << p.name;
      EXPECT_GE(p.mesh->boundsMax().x, 1300) << t.id << " " << p.name;
      EXPECT_GT(p.mesh->boundsMin().z, 3) << t.id << " " << p.name << ": behind the track";
    }
    const Mesh* land = parts[0].mesh.get();
    // Asking again must return the very same mesh, so the pointers are compared rather than the
    // shapes.
    EXPECT_EQ(game::backdropOf(t)[0].mesh.get(), land) << "kept for the next level of the same world";
  }
}

}  // namespace
}  // namespace rf::test
