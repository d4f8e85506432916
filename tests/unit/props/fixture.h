// The props' tests: a clean engine with the real content folder, a sound
// manager, a crash detector, a level controller that is never shown (only
// its counters and texts are used), and physics stepping with the frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/bike/moto_controller.h"
#include "game/bike/props.h"
#include "game/bike/sound_manager.h"
#include "game/common/keys.h"
#include "game/content/content.h"
#include "game/play/crashbike.h"
#include "game/play/game_controller.h"
#include "game/play/play.h"

namespace rf::game::test {

class PropsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool once = [] {
      render::install();
      ui::registerComponents();
      physics::install();
      input::install();
      audio::install(false);
      registerContent();
      registerBikeComponents();
      registerPlayComponents();
      registerPropComponents();
      return true;
    }();
    (void)once;
    setContentDir(std::string(RIDGEFLIP_TEST_DATA) + "/../../content");
    Engine::get().reset();
    Physics::resetSettings();
    input::reset();
    settings().deleteAll();
    GameController::islevelfinish = false;

    Engine& e = Engine::get();
    sound = addSoundManager(e.create("SoundManager"));
    crash = e.create("CrashDetector")->add<Crashbike>();
    // The level controller's object stays hidden: its own hooks never run.
    Object* holder = e.create("GameController");
    holder->setActive(false);
    gc = holder->add<GameController>();
    gc->scoreText = e.create("scoreText")->add<Text>();
    gc->totalCoinsText = e.create("totalCoinsText")->add<Text>();
    GameController::instance = gc;
    frames(1);
  }
  void TearDown() override { Engine::get().reset(); }

  static void frames(int n, double fps = 60) {
    for (int i = 0; i < n; ++i) Engine::get().frame(1.0 / fps);
  }
  static void seconds(float s) { frames(static_cast<int>(std::lround(s * 60))); }

  static Object* make(const std::string& name, const std::string& tag = "Untagged", Vec3 at = {}) {
    Object* o = Engine::get().create(name);
    o->tag = tag;
    o->setPosition(at);
    return o;
  }
  // A contact with `other`, as a collider's callback gets it.
  static Contact hit(Object* other) {
    Contact c;
    c.other = other;
    return c;
  }
  static bool exists(const Ref<Object>& o) { return o.get() && !o->destroyPending(); }

  SoundManager* sound = nullptr;
  Crashbike* crash = nullptr;
  GameController* gc = nullptr;
};

}  // namespace rf::game::test
