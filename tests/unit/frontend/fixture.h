// Shared set-up of the front-end tests: a clean engine with the front end's
// components and scenes registered, empty stored settings, the device
// online, a fresh Android stand-in (preferences in memory) and a log
// recorder.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/device/android_bridge.h"
#include "engine/device/device.h"
#include "engine/store/settings.h"
#include "game/content/sounds.h"
#include "game/frontend/android_prefs.h"
#include "game/frontend/frontend.h"
#include "game/game.h"
#include "game/scenes/menu_scene.h"
#include "game/scenes/splash_scene.h"
#include "tests/unit/support/log_lines.h"

namespace rf::test {

class FrontendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine& e = Engine::get();
    e.reset();
    settings().deleteAll();
    device::setInternetReachable(true);
    // Short silent tracks stand in for the music: the tests look at which
    // clip plays, not at the sound.
    log::setStderrLevel(log::Level::Warning);
    static const auto effects = game::makeEffects();
    for (auto& clip : effects) Assets::add<AudioClip>(clip->name(), clip);
    Assets::add<AudioClip>("Music1", std::make_shared<AudioClip>("Music1", 1, std::vector<float>(64)));
    Assets::add<AudioClip>("Music2", std::make_shared<AudioClip>("Music2", 1, std::vector<float>(64)));
    game::registerFrontendComponents();
    e.registerScene(0, "Splash", game::buildSplashScene);
    e.registerScene(1, "Menu", game::buildMenuScene);
    e.registerScene(2, "GamePlay 1", [] { Engine::get().create("GamePlayRoot"); });
    android::standin::setPreferencesFile("");
    newRun();
  }
  void TearDown() override {
    Engine::get().reset();
    newRun();
  }
  // What a new process starts with on the Android side of the bridge.
  static void newRun() {
    game::forgetProcessState();
    android::standin::reset();
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::get().frame(1.0 / 60.0);
  }
  static void seconds(double s) { frames(static_cast<int>(s * 60 + 0.5)); }
  static Object* any(const std::string& name) { return Engine::get().findAny(name); }
  static bool shown(const std::string& name) { return Engine::get().find(name) != nullptr; }

  LogLines log_;
};

}  // namespace rf::test
