// The game's own materials: the level surfaces ("Track", "Ground", "Sand",
// "Rock"), the pickups and markers ("Coin", "Hazard", "CheckpointOff",
// "CheckpointOn") and the bike and rider ("BikeFrame", "Rider", "Skin",
// "Helmet"), beside the engine's neutral palette. The worlds a level is set
// in (themes.h) restyle the level surfaces and tint the palette.
#pragma once

namespace rf::game {

// Registers them as material assets (after render::install()) and the
// levels' "theme" field; once.
void registerMaterials();

}  // namespace rf::game
