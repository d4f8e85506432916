// The game's own content made in code: its sounds, its materials and the
// bike and rider's meshes, registered with the engine's assets by
// registerGame().
#pragma once

#include "game/content/bike_model.h"
#include "game/content/materials.h"
#include "game/content/sounds.h"

namespace rf::game {

// registerSounds(), registerMaterials() and registerBikeModel(); once.
inline void registerContent() {
  registerMaterials();
  registerBikeModel();
  registerSounds();
}

}  // namespace rf::game
