// Registration of the level-play components for templates, delayed calls,
// button bindings and the automation command `call`.
#pragma once

#include <string>

#include "game/common/options.h"

namespace rf::game {

// Registers GameController, LevelTask, CheckPoint and Crashbike with their
// named methods, and applies the --level option (selectLevel; a bad value is
// logged as an error naming it, and the stored level stays). Safe to call
// more than once.
void registerPlayComponents(const GameOptions& options = {});

// Applies the --level option: an index 0..29 is stored as "Levels"; a name
// of a template under content/Levels/ is played instead of the stored level.
// Returns an error text naming the value when it is neither.
std::string selectLevel(const std::string& level);

}  // namespace rf::game
