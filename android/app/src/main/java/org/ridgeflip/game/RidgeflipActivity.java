// Ridgeflip's activity: SDL's SDLActivity (compiled from the SDL checkout's
// android-project) loads the C++ runtime, SDL and libmain.so, whose SDL_main
// is the game's main().
package org.ridgeflip.game;

import org.libsdl.app.SDLActivity;

public class RidgeflipActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "main"};
    }
}
