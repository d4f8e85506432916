// The gameplay scene "GamePlay 1", built in code: the sound manager, the
// level controller and the objective holder, the intro and main cameras, the
// scenery, and the canvas with the HUD, the riding controls and every panel
// of the level controller. The level and the bike are instantiated at its
// first frame by the level controller.
#pragma once

namespace rf::game {

void buildGamePlayScene();

}  // namespace rf::game
