// The game's entry point: registers every component type and the scene table.
#pragma once

#include "game/common/options.h"

namespace rf::game {

void registerGame(const GameOptions& options);

// Puts every process-wide value of the game back to what a new process
// starts with: the checkpoints passed, the level's finish flags, the ad
// start-up, the Android side's per-run state, the attempt a continue carries.
// Fixtures call it between tests and the automation runner's `fresh` through
// its hook; a value added later is forgotten everywhere by one line here.
// Object references (`instance`, `Instance`, `Instant`, the menu's panels)
// are left alone: they read as absent once their object is gone, and a live
// object keeps its own. The --level choice is the launch's, not a run's.
void forgetProcessState();

}  // namespace rf::game
