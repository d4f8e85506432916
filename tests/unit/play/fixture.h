// The gameplay scene with a bike that has no physics (tests/unit/play/content):
// enough for the level controller, checkpoints, the crash detector and the
// countdown, driven frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/bike/cameras.h"
#include "game/common/keys.h"
#include "game/content/content.h"
#include "game/game.h"
#include "game/play/check_point.h"
#include "game/play/crashbike.h"
#include "game/play/game_controller.h"
#include "game/play/level_task.h"
#include "game/play/play.h"
#include "game/scenes/gameplay_scene.h"

namespace rf::game::test {

inline Contact contactWith(Object* other) {
  Contact c;
  c.other = other;
  return c;
}

class PlayScene : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool once = [] {
      ui::registerComponents();
      audio::install(false);
      registerContent();
      registerPlayComponents();
      return true;
    }();
    (void)once;
    savedContent_ = contentDir();
    setContentDir(std::string(RIDGEFLIP_TEST_DATA) + "/../unit/play/content");
    Engine::get().reset();
    settings().deleteAll();
    forgetProcessState();
    Engine::get().registerScene(2, "GamePlay 1", buildGamePlayScene);
  }
  void TearDown() override {
    Engine::get().reset();
    setContentDir(savedContent_);
  }

  // Loads the scene with the given stored level and runs its first frame.
  void start(int levels, const std::string& cont = "No") {
    settings().setInt(keys::Levels, levels);
    settings().setInt(keys::LevelsUnlocked, levels + 1);
    if (!cont.empty()) settings().setString(keys::Continue, cont);
    Engine::get().loadSceneNow("GamePlay 1");
    frames(1);
    ASSERT_TRUE(gc()) << "no level controller";
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::get().frame(1.0 / 60.0);
  }
  static void seconds(float s) { frames(static_cast<int>(s * 60 + 0.5f)); }

  static GameController* gc() { return GameController::instance.get(); }
  static Crashbike* crash() { return Crashbike::Instant.get(); }
  static LevelTask* task() { return LevelTask::Instant.get(); }
  static Object* taskFailedPanel() { return gc()->TaskFailedText->object().parent(); }
  static bool shown(const char* name) { return Engine::get().find(name) != nullptr; }
  static int getInt(const char* key) { return settings().getInt(key); }

  // Delivers an object with `tag` entering the bike's trigger volume.
  static void touch(const std::string& tag) {
    Object* o = Engine::get().create("Touched");
    o->tag = tag;
    crash()->onTriggerEnter(contactWith(o));
  }

 private:
  std::string savedContent_;
};

}  // namespace rf::game::test
