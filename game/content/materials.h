// The game's own materials: the level surfaces ("Track", "Ground", "Sand",
// "Rock"), the pickups and markers ("Coin", "Hazard", "CheckpointOff",
// "CheckpointOn") and the bike and rider ("BikeFrame", "Rider", "Skin",
// "Helmet"), beside the engine's neutral palette.
#pragma once

namespace rf::game {

// Registers them as material assets (after render::install()); once.
void registerMaterials();

}  // namespace rf::game
