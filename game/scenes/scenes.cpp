// Scene table. The scenes are placeholders until their screens are built.
#include "game/scenes/scenes.h"

#include "engine/core/engine.h"
#include "game/scenes/gameplay_scene.h"
#include "game/scenes/menu_scene.h"
#include "game/scenes/splash_scene.h"

namespace rf::game {

void registerScenes(const GameOptions&) {
  Engine& e = Engine::get();
  e.registerScene(0, "Splash", buildSplashScene);
  e.registerScene(1, "Menu", buildMenuScene);
  e.registerScene(2, "GamePlay 1", buildGamePlayScene);
}

}  // namespace rf::game
