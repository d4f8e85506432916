// The platform: SDL (video, audio, events, game controllers), the window and
// its OpenGL ES 3.0 context, the event pump and the swap.
//
// Three ways to run:
// - windowed (no --headless): a resizable window (1280 x 720 unless --width,
//   --height or --fullscreen say otherwise), vsync on, the renderer attached;
// - --headless --render: SDL's offscreen video driver with EGL gives a GLES
//   context and no window on any display; every frame is rendered;
// - --headless alone: no SDL video and no GL context at all; the screen size
//   is still set (the UI lays out headless).
#pragma once

#include <SDL.h>

#include <functional>
#include <string>
#include <vector>

#include "app/options.h"

namespace rf::app {

class Platform {
 public:
  Platform() = default;
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // Starts SDL and, when rendering, the window and the GL context, and
  // attaches the renderer. Returns false with `error` naming what failed.
  bool init(const Options& options, std::string& error);
  // Detaches the renderer, destroys the context and the window, quits SDL.
  void shutdown();

  bool rendering() const { return gl_ != nullptr; }
  bool windowed() const { return window_ && !headless_; }
  SDL_Window* window() const { return window_; }

  // Every pumped event goes to these, in the order they were added.
  void addEventHandler(std::function<void(const SDL_Event&)> handler);
  // Called once before the GL context goes away (modules free GL objects).
  void addShutdownHandler(std::function<void()> handler);

  // Pumps pending events; false once the player closed the window.
  bool pumpEvents();
  // Shows the frame (vsync paces windowed runs).
  void present();
  // True when the swap waits for the display; otherwise the loop paces itself.
  bool vsync() const { return vsync_; }

 private:
  void updateScreenSize();
  SDL_Window* window_ = nullptr;
  SDL_GLContext gl_ = nullptr;
  bool sdl_ = false, headless_ = true, vsync_ = false, closed_ = false;
  std::vector<std::function<void(const SDL_Event&)>> handlers_;
  std::vector<std::function<void()>> shutdownHandlers_;
};

}  // namespace rf::app
