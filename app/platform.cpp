// The platform: SDL, the window, the GL context, events and the swap.
#include "app/platform.h"

#include <GLES3/gl3.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/store/settings.h"

namespace rf::app {

namespace {
bool createContext(SDL_Window* w, SDL_GLContext& gl) {
  gl = SDL_GL_CreateContext(w);
  if (!gl) return false;
  SDL_GL_MakeCurrent(w, gl);
  return true;
}
}  // namespace

Platform::~Platform() {
  shutdown();
}

bool Platform::init(const Options& o, std::string& error) {
  headless_ = o.headless;
  if (o.headless && !o.render) {
    // No SDL video, no GL: the fastest runs. The UI still lays out on this size.
    render::setScreenSize(o.width, o.height, o.width, o.height);
    return true;
  }
  if (o.headless) {
    // Off-screen rendering: no window on any display, GLES through EGL.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  }
  // On Android the back key reaches the game as a key (Escape) rather than
  // closing the activity, and the screen stays in landscape either way round.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  Uint32 systems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;
  if (!o.headless) systems |= SDL_INIT_GAMECONTROLLER;
  if (SDL_Init(systems) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  sdl_ = true;
  if (systems & SDL_INIT_GAMECONTROLLER) input::loadGamepadMappings();
  if (!o.headless && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    log::warning(std::string("no audio: ") + SDL_GetError());

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // the reflective floor marks its pixels
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Smooth edges in the window; off-screen frames stay exact and fast.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, o.headless ? 0 : 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, o.headless ? 0 : 4);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (!o.headless) {
    flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  window_ =
      SDL_CreateWindow("Ridgeflip", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!window_ && !o.headless) {  // no multisampling on this display: try without
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window_ = SDL_CreateWindow("Ridgeflip", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                               flags);
  }
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    shutdown();
    return false;
  }
  if (!createContext(window_, gl_)) {
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    if (!createContext(window_, gl_)) {
      error = std::string("cannot create an OpenGL ES 3.0 context: ") + SDL_GetError();
      shutdown();
      return false;
    }
  }
  vsync_ = !o.headless && SDL_GL_SetSwapInterval(1) == 0;
  if (o.headless) SDL_GL_SetSwapInterval(0);
  updateScreenSize();
  if (!render::attachContext(error)) {
    shutdown();
    return false;
  }
  return true;
}

void Platform::updateScreenSize() {
  if (!window_) return;
  int dw = 0, dh = 0, ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  SDL_GetWindowSize(window_, &ww, &wh);
  render::setScreenSize(dw, dh, ww, wh);
}

void Platform::shutdown() {
  if (gl_) {
    for (auto& h : shutdownHandlers_) h();
    shutdownHandlers_.clear();
    render::detachContext();
    SDL_GL_DeleteContext(gl_);
    gl_ = nullptr;
  }
  if (window_) {
    SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  if (sdl_) {
    SDL_Quit();
    sdl_ = false;
  }
}

void Platform::addEventHandler(std::function<void(const SDL_Event&)> h) {
  handlers_.push_back(std::move(h));
}
void Platform::addShutdownHandler(std::function<void()> h) {
  shutdownHandlers_.push_back(std::move(h));
}

bool Platform::pumpEvents() {
  if (!sdl_) return !closed_;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        closed_ = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
          updateScreenSize();
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_TERMINATING:
        settings().flush();  // the system may end a backgrounded app without warning
        break;
      default:
        break;
    }
    for (auto& h : handlers_) h(e);
  }
  return !closed_;
}

void Platform::present() {
  if (!window_ || !gl_) return;
  SDL_GL_SwapWindow(window_);
  // Off-screen, the swap of a pbuffer neither flushes nor waits: without
  // this the software driver queues every frame's commands and memory grows
  // by about a megabyte a frame. Waiting for the frame is what a display's
  // swap does too.
  if (headless_) glFinish();
}

}  // namespace rf::app
