// The splash scene (build index 0, "Splash"): the sound manager, the
// start-up object that survives scene loads, and the splash canvas with the
// privacy consent and the first loading panel.
#pragma once

namespace rf::game {

// Builds the scene's objects; the engine shows them when the build returns.
void buildSplashScene();

}  // namespace rf::game
