// A world's backdrop, built in code: the land behind the track (something
// for the scenery to stand on), a band of silhouettes (trees, cacti, cranes)
// and four layers of ridges far behind, lower and hazier with distance, so
// that they slide past at different speeds as the camera follows the bike.
//
// Every part is one mesh with one material (a handful of draw calls for the
// whole backdrop), made when a level of another world than the last one
// loads; none casts shadows.
#pragma once

#include <memory>
#include <vector>

#include "game/content/themes.h"

namespace rf {
class Mesh;
class Material;
}  // namespace rf

namespace rf::game {

struct BackdropPart {
  const char* name;
  std::shared_ptr<Mesh> mesh;
  std::shared_ptr<Material> material;
};

// The parts of a world's backdrop, in world coordinates (the track runs
// along x from about -50 to 1300 at z = 0; the land starts behind it at
// z = 3 and the last ridge stands about 340 m back).
const std::vector<BackdropPart>& backdropOf(const Theme& theme);

// The scenery shapes level files name beside the engine's: "PineCrown"
// (three stacked cones), "LeafCrown" (a cluster of leafy lumps) and
// "Boulder" (a weathered rock with a flat underside), each in a unit box.
void registerSceneryMeshes();

}  // namespace rf::game
