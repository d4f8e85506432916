// Registers the game's components and scenes.
#include "game/game.h"

#include "game/frontend/frontend.h"
#include "game/scenes/scenes.h"

namespace rf::game {

void registerGame(const GameOptions& options) {
  registerFrontendComponents();
  registerScenes(options);
}

}  // namespace rf::game
