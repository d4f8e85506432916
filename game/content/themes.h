// The worlds a level is set in. A level's root names its world in a "theme"
// field ("dunes", "hills", "docks", "canyon", "snow", "dusk"); the world sets
// the sky, the sun and its shadows, the ambient light and the fog, what the
// level's named surfaces look like ("Track", "Ground", "Rock", "Sand", each
// with a procedural texture: sand ripples, grass, planks, rock strata, snow,
// metal), the tints of the props' and the scenery's palette ("Wood", "Metal",
// "Brown", "Green", "DarkGreen") and the backdrop behind the track.
//
// The level builder (scripts/levels/build_levels.py) keeps the table of which
// level is in which world; the ids here are the ones it writes.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace rf {
class Object;
class Light;
class Texture;
}  // namespace rf

namespace rf::game {

// A surface of the world: colour times a procedural texture mapped by world
// position (`tiling` repeats per metre).
struct Surface {
  Color color;
  const char* texture;
  float tiling;
};

// The skyline the backdrop's ridges follow.
enum class Skyline { Rolling, Dunes, Mesas, Peaks, Harbour, Jagged };
// The silhouettes standing between the track and the ridges.
enum class Flora { Broadleaf, Pines, Cacti, Cranes, None };

struct Theme {
  const char* id;
  const char* name;  // what the level selection shows
  Color horizon, zenith, skyGround;
  Vec3 sunAngles;  // the sun's rotation (degrees): it shines along its forward
  Color sun;
  float sunIntensity;
  Color ambientSky, ambientGround;
  float fogStart, fogEnd;
  float shadowStrength;
  Surface track, ground, rock, sand;
  Color wood, metal, trunk, leaves, darkLeaves;
  Surface land;  // the land behind the track
  Skyline skyline;
  Color ridges[4];  // near to far
  float ridgeHeight;
  Flora flora;
  Color floraColor;
};

const std::vector<Theme>& themes();
// nullptr for an unknown id.
const Theme* findTheme(std::string_view id);
// "dunes, hills, docks, canyon, snow, dusk".
std::string themeIds();
// The world of levels that name none ("hills").
const Theme& defaultTheme();
// The world a level's root names in its "theme" field (checked when the
// level was loaded), the default one when it names none.
const Theme& themeOf(const Object* levelRoot);

// A world texture by name ("SandRipples", "Grass", "Dirt", "Planks",
// "RockStrata", "Snow", "MetalPlate"), made on first use and kept as a
// texture asset; nullptr for another name.
std::shared_ptr<Texture> worldTexture(const std::string& name);

// Lets level roots carry "theme": an unknown id fails the level's load with
// the file, the field and the ids there are. Once.
void registerThemes();

// Puts a world in place: the sky, the environment's light, fog and shadows,
// the sun's rotation and colour (when there is one) and the named materials.
void applyTheme(const Theme& theme, Light* sun);
// The named materials as they were before the first applyTheme (the menu's).
void restoreDefaultLook();

}  // namespace rf::game
