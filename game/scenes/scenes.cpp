// Scene table. The scenes are placeholders until their screens are built.
#include "game/scenes/scenes.h"

#include "engine/core/engine.h"

namespace rf::game {

void registerScenes(const GameOptions&) {
  Engine& e = Engine::get();
  e.registerScene(0, "Splash", [] { Engine::get().create("SplashRoot"); });
  e.registerScene(1, "Menu", [] { Engine::get().create("MenuCanvas"); });
  e.registerScene(2, "GamePlay 1", [] { Engine::get().create("GamePlayRoot"); });
}

}  // namespace rf::game
