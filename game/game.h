// The game's entry point: registers every component type and the scene table.
#pragma once

#include <string>

namespace rf::game {

struct GameOptions {
  std::string level;  // --level: an index or a level template name to play
};

void registerGame(const GameOptions& options);

}  // namespace rf::game
