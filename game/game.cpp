// Registers the game's content, components and scenes.
#include "game/game.h"

#include "engine/automation/script.h"
#include "game/ads/ads.h"
#include "game/ads/ads_manager.h"
#include "game/ads/ads_state.h"
#include "game/ads/appopen_manager.h"
#include "game/bike/cameras.h"
#include "game/bike/moto_controller.h"
#include "game/bike/props.h"
#include "game/content/content.h"
#include "game/frontend/android_prefs.h"
#include "game/frontend/frontend.h"
#include "game/frontend/frontend_state.h"
#include "game/frontend/menu_manager.h"
#include "game/play/check_point.h"
#include "game/play/game_controller.h"
#include "game/play/play.h"
#include "game/play/play_state.h"
#include "game/play/run_clock.h"
#include "game/scenes/scenes.h"
#include "game/services/services.h"

namespace rf::game {

// Sets up the game's registrations at launch: content first, then the component types folder by
// folder, and the scenes last, with the launch options going to the play components and the
// scenes. It also hands forgetProcessState to the automation hook, so a script can ask for a fresh
// start without depending on the game code.
void registerGame(const GameOptions& options) {
  registerContent();
  registerAdsComponents();
  registerServicesComponents();
  registerBikeComponents();
  registerFrontendComponents();
  registerPlayComponents(options);
  registerPropComponents();
  registerScenes(options);
  automation::hooks().fresh = forgetProcessState;
}

void forgetProcessState() {
  // Assign into the existing struct rather than replacing it: CheckPoint's static members are
  // references to its fields and must stay bound.
  playState() = PlayState{};
  forgetFrontendState();
  adsState() = AdsState{};
}

}  // namespace rf::game
