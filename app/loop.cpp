// The main loop. The engine's accumulator owns the fixed physics step, so a
// windowed frame just passes the real time since the previous frame.
#include "app/loop.h"

#include <SDL.h>

#include "engine/core/engine.h"

namespace rf::app {

namespace {

double now() {
  static const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  return static_cast<double>(SDL_GetPerformanceCounter()) / freq;
}

// Without vsync a window would spin as fast as it can: sleep to ~60 Hz.
void pace(Platform& p, double& last, double period) {
  // A minimised window may swap without waiting for the display.
  bool hidden = p.window() && (SDL_GetWindowFlags(p.window()) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
  if (p.vsync() && !hidden) {
    last = now();
    return;
  }
  double wait = last + period - now();
  if (wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
  last = now();
}

}  // namespace

void fixedFrame(Platform& p) {
  static double last = 0;
  Engine& eng = Engine::get();
  if (!p.pumpEvents()) eng.requestQuit();
  eng.frame(kFixedFrame);
  p.present();
  if (p.windowed()) {
    if (last == 0) last = now();
    double wait = last + kFixedFrame - now();
    if (!p.vsync() && wait > 0.001) SDL_Delay(static_cast<Uint32>(wait * 1000.0));
    last = now();
  }
}

void run(Platform& p, long long frames) {
  Engine& eng = Engine::get();
  if (!p.windowed()) {
    for (long long i = 0; !eng.quitRequested() && (frames < 0 || i < frames); ++i) fixedFrame(p);
    return;
  }
  double last = now(), paced = last;
  for (long long i = 0; !eng.quitRequested() && (frames < 0 || i < frames); ++i) {
    if (!p.pumpEvents()) break;
    double t = now();
    eng.frame(t - last);  // clamped by the engine after a long stall
    last = t;
    p.present();
    pace(p, paced, kFixedFrame);
  }
}

}  // namespace rf::app
