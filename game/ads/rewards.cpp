// AdsManager: the rewards of the four reward codes. The screens they act on
// (the level controller "GameController", the main menu "MainMenu") are
// reached by their registered type names and named handlers, so this folder
// does not depend on theirs. A reward whose screen is gone: codes 1 and 2
// are logged and dropped; codes 3 and 4 still add the 20 coins to "Score"
// (code 4 also restores time scale 1), without text or sound.
#include <limits>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/store/settings.h"
#include "game/ads/ads_manager.h"
#include "game/common/keys.h"

namespace rf::game {
namespace {

// The first shown, enabled component registered as `typeName`.
Component* shownComponent(std::string_view typeName) {
  Component* found = nullptr;
  Engine::get().forEachObject([&](Object* o) {
    if (found || !o->activeInHierarchy()) return;
    if (Component* c = o->getByTypeName(typeName); c && c->enabled()) found = c;
  });
  return found;
}

bool callNamed(Component& c, std::string_view method, const CallArg& arg) {
  std::string error;
  if (Registry::call(c, method, arg, error)) return true;
  log::error("reward: " + error);
  return false;
}

// Held at the largest int rather than overflowing on a damaged store.
void add20ToScore() {
  const int score = settings().getInt(keys::Score);
  settings().setInt(keys::Score, score > std::numeric_limits<int>::max() - 20
                                     ? std::numeric_limits<int>::max()
                                     : score + 20);
}

// Passes a temporary object named `action` to the level controller's button
// dispatcher, then destroys it.
void dispatchAction(Component& controller, const char* action) {
  Object* button = Engine::get().create(action);
  callNamed(controller, "GamePlayDesign", button);
  Engine::get().destroy(button);
}

}  // namespace

void AdsManager::GiveRewardsMine(int) {
  Component* controller = shownComponent("GameController");
  switch (rewardType) {
    case 1: {  // skip the level
      if (!controller) {
        log::warning("reward 1 (skip level) dropped: no level controller is shown");
        return;
      }
      Object* skipNo = Engine::get().create("SkipLevelNo");
      callNamed(*controller, "GamePlayDesign", skipNo);
      settings().setInt(keys::LevelsUnlocked, settings().getInt(keys::LevelsUnlocked) + 1);
      InvokeNext();
      Engine::get().destroy(skipNo);
      return;
    }
    case 2:  // continue from the last checkpoint
      if (!controller) {
        log::warning("reward 2 (continue) dropped: no level controller is shown");
        return;
      }
      callNamed(*controller, "ContinueFunction", {});
      return;
    case 3:  // 20 coins in the menu
      if (Component* menu = shownComponent("MainMenu")) {
        callNamed(*menu, "ad20Coins", {});
      } else {
        add20ToScore();
        log::info("reward 3: no main menu is shown; 20 coins added to Score");
      }
      return;
    case 4:  // 20 coins on the gameplay coins panel
      if (controller) {
        // "CoinsPlusCross" is the controller's action that hides its coins panel.
        dispatchAction(*controller, "CoinsPlusCross");
        callNamed(*controller, "add20Coins", {});
      } else {
        add20ToScore();
        log::info("reward 4: no level controller is shown; 20 coins added to Score");
      }
      Time::setTimeScale(1);
      return;
    default:
      log::warning("reward code " + std::to_string(rewardType) + " grants nothing");
  }
}

void AdsManager::InvokeNext() {
  if (Component* controller = shownComponent("GameController"))
    dispatchAction(*controller, "Next");
  else
    log::warning("InvokeNext: no level controller is shown");
}

}  // namespace rf::game
