// The game's own content made in code: its sounds,
// registered with the engine's assets by registerGame().
#pragma once

#include "game/content/sounds.h"

namespace rf::game {

// registerSounds(); once.
inline void registerContent() {
  registerSounds();
}

}  // namespace rf::game
