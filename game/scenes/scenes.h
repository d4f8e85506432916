// The scene table: 0 "Splash", 1 "Menu", 2 "GamePlay 1", each built in code.
#pragma once

#include "game/common/options.h"

namespace rf::game {

void registerScenes(const GameOptions& options);

}  // namespace rf::game
