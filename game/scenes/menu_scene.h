// The menu scene (build index 1, "Menu"): the sound manager, the music
// holder with LeveUnlocking, and "MenuCanvas" with its panels: "Main_Menu",
// "Setting_Panel", "LevelSelection_Panel", "Loading_Panel" and the
// information panels "Exit_Panel", "Privacy_Panel", "RateUs_Panel" and
// "MoreGames_Panel".
#pragma once

namespace rf::game {

// Builds the scene's objects; the engine shows them when the build returns.
void buildMenuScene();

}  // namespace rf::game
