// --overview FILE.png: the whole track of a level in one picture, for level
// design. The level is set up as in play (the gameplay scene unless --scene
// names another), then an orthographic camera looking along +z frames every
// mesh of the templates instantiated in the scene (the level and the bike) and
// renders them into an off-screen image as wide as the track allows.
#pragma once

#include <string>

#include "app/options.h"
#include "app/platform.h"

namespace rf::app {

// Returns "" or what went wrong. Needs a GL context (the app renders
// off-screen for this option).
std::string renderOverview(const Options& options, Platform& platform);

}  // namespace rf::app
