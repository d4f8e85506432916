// Registers the game's components and scenes.
#include "game/game.h"

#include "game/bike/moto_controller.h"
#include "game/frontend/frontend.h"
#include "game/scenes/scenes.h"

namespace rf::game {

void registerGame(const GameOptions& options) {
  registerBikeComponents();
  registerFrontendComponents();
  registerScenes(options);
}

}  // namespace rf::game
