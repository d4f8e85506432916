// The game's own content made in code: its sounds and its materials,
// registered with the engine's assets by registerGame().
#pragma once

#include "game/content/materials.h"
#include "game/content/sounds.h"

namespace rf::game {

// registerSounds() and registerMaterials(); once.
inline void registerContent() {
  registerMaterials();
  registerSounds();
}

}  // namespace rf::game
