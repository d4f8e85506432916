// Start-up of the platform modules: rendering, input, user interface, audio
// and the SDK stand-ins, and the automation hooks the app itself serves.
#pragma once

#include "app/options.h"
#include "app/platform.h"

namespace rf::app {

// Registers every module's components, assets, systems and automation hooks,
// and plugs their event, overlay and shutdown handlers into the platform.
// Call after Platform::init and before the game registers its scenes.
void installModules(const Options& options, Platform& platform);

}  // namespace rf::app
