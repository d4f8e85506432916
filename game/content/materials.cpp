// The game's own materials, registered with the engine's assets.
#include "game/content/materials.h"

#include "engine/render/render.h"
#include "game/content/backdrop.h"
#include "game/content/themes.h"

namespace rf::game {

void registerMaterials() {
  static bool done = false;
  if (done) return;
  done = true;
  using render::NamedMaterial;
  render::addMaterials({
      // The ground levels are built of receives shadows and casts none.
      {"Track", {0.36f, 0.37f, 0.40f}, MaterialKind::Lit, "Grid", 0.5f, 0, false},
      {"Ground", {0.45f, 0.66f, 0.34f}, MaterialKind::Lit, "Checker", 0.25f, 0, false},
      {"Sand", {0.90f, 0.80f, 0.58f}, MaterialKind::Lit, nullptr, 0, 0, false},
      {"Rock", {0.52f, 0.49f, 0.46f}, MaterialKind::Lit, "Checker", 0.5f, 0, false},
      {"Coin", {1.00f, 0.80f, 0.20f}, MaterialKind::Lit, nullptr, 0, 0.35f},
      {"Hazard", {0.92f, 0.18f, 0.12f}, MaterialKind::Lit, nullptr, 0, 0.25f},
      {"CheckpointOff", {0.55f, 0.60f, 0.70f}},
      {"CheckpointOn", {0.30f, 0.90f, 0.40f}, MaterialKind::Lit, nullptr, 0, 0.4f},
      {"Rider", {0.18f, 0.32f, 0.70f}},
      {"Skin", {0.93f, 0.74f, 0.60f}},
      {"Helmet", {0.95f, 0.95f, 0.95f}},
      {"BikeFrame", {0.85f, 0.16f, 0.14f}},
  });
  // Level roots name their world; the worlds restyle these materials.
  registerThemes();
  registerSceneryMeshes();
}

}  // namespace rf::game
