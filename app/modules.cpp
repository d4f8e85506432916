// Start-up of the platform modules. Each module plugs in below, in its own
// marked block: registration first, then what it hangs on the platform
// (events, overlays, clean-up before the GL context goes).
#include "app/modules.h"

#include "engine/audio/audio.h"
#include "engine/automation/script.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/sdk/sdk.h"
#include "engine/ui/ui.h"

namespace rf::app {

void installModules(const Options& o, Platform& platform) {
  // ---- render: components and default assets (headless too) ----
  render::install();
  automation::hooks().screenshot = [](const std::string& file) { return render::screenshot(file); };
  automation::hooks().screen = [](std::vector<unsigned char>& rgba, int& width, int& height) -> std::string {
    render::renderFrame();
    rgba = render::readScreen(width, height);
    return rgba.empty() ? "needs --render (no GL context to draw with)" : "";
  };

  // ---- physics: bodies, colliders, joints, stepped once per fixed step ----
  physics::install();

  // ---- input: keys, pointer, touches, the back key ----
  input::install();
  input::setScreenSize(render::screen().width, render::screen().height);
  platform.addEventHandler([](const SDL_Event& e) {
    input::handleEvent(e);
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
      input::setScreenSize(render::screen().width, render::screen().height);
  });

  // ---- ui: canvases and widgets, drawn in the overlay after the 3D pass ----
  ui::install();
  if (platform.rendering()) {
    // Its GL objects live with the render module's context.
    render::addOverlay([] { ui::drawOverlay(render::screen().width, render::screen().height); });
  }

  // ---- audio: clips, sources and the mixer (a device only in a window) ----
  audio::install(platform.windowed());
  platform.addEventHandler([](const SDL_Event& e) {
    if (e.type == SDL_APP_WILLENTERBACKGROUND) audio::setSuspended(true);
    if (e.type == SDL_APP_DIDENTERFOREGROUND) audio::setSuspended(false);
  });

  // ---- device: addresses open in the system's browser only in a window ----
  device::setLaunchBrowser(platform.windowed());

  // ---- sdk: the offline ad and app-services stand-ins ----
  sdk::configure(o.offline, o.ads == "nofill");
  sdk::installAutomation();
  sdk::setInteractive(platform.windowed());
}

}  // namespace rf::app
