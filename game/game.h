// The game's entry point: registers every component type and the scene table.
#pragma once

#include "game/common/options.h"

namespace rf::game {

void registerGame(const GameOptions& options);

// Puts every process-wide value of the game back to what a new process
// starts with. Each folder keeps its values in one struct (play_state.h,
// frontend_state.h, ads_state.h), so this is one assignment per struct and a
// value added to a struct later is forgotten with the rest. Fixtures call it
// between tests, and the automation runner's `fresh` through its hook.
// Object references (`instance`, `Instance`, `Instant`, the menu's panels)
// are not in them: they read as absent once their object is gone, and a
// live object keeps its own. The --level choice is the launch's, not a run's.
void forgetProcessState();

}  // namespace rf::game
