// The game's launch options, given by the program's command line.
#pragma once

#include <string>

namespace rf::game {

struct GameOptions {
  std::string level;  // --level: an index or a level template name to play
};

}  // namespace rf::game
