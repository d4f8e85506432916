// Registers the game's content, components and scenes.
#include "game/game.h"

#include "game/ads/ads.h"
#include "game/bike/moto_controller.h"
#include "game/bike/props.h"
#include "game/content/content.h"
#include "game/frontend/frontend.h"
#include "game/play/play.h"
#include "game/scenes/scenes.h"
#include "game/services/services.h"

namespace rf::game {

void registerGame(const GameOptions& options) {
  registerContent();
  registerAdsComponents();
  registerServicesComponents();
  registerBikeComponents();
  registerFrontendComponents();
  registerPlayComponents(options);
  registerPropComponents();
  registerScenes(options);
}

}  // namespace rf::game
