// The loading screens (see loading.h).
#include "game/frontend/loading.h"

#include <cmath>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "game/ads/requests.h"
#include "game/frontend/splash.h"

namespace rf::game {

// Drives two separate loading screens. Loading queues an ad request and a scene change as delayed
// calls, while LoadingAd runs a coroutine that feeds a growing value to UpdateSlider frame by
// frame. This rounding serves the percentage text, which is made from the slider's value after it
// was set.
int roundHalfEven(float value) {
  double v = value;
  double lower = std::floor(v);
  double frac = v - lower;
  double r = frac > 0.5 ? lower + 1 : frac < 0.5 ? lower : (std::fmod(lower, 2.0) == 0 ? lower : lower + 1);
  return static_cast<int>(r);
}

void Loading::start() {
  Instant = this;
  Time::setTimeScale(1);
  invoke<&Loading::AdInvoke>(7);
  invoke<&Loading::LoadNextScene>(8);
}

void Loading::AdInvoke() {
  // The build index first: outside the splash its controller is not asked.
  if (Engine::get().activeSceneIndex() != 0) return;
  SplashScript* splash = SplashScript::Instance.get();
  if (splash && splash->AppOpenBool) requestAd("ShowAppOpen");
}

void Loading::LoadNextScene() {
  Engine& e = Engine::get();
  int next = e.activeSceneIndex() + 1;
  // In the last scene of the build order the load fails, which is logged, and the current scene
  // stays.
  if (!e.loadScene(next)) log::error("Loading: there is no scene of build index " + std::to_string(next));
}

void LoadingAd::start() {
  startRoutine(LoadingAdRoutine());
}

Routine LoadingAd::LoadingAdRoutine() {
  if (slider) slider->setValue(0);
  float progress = 0;
  ad = true;
  while (!(progress > 100)) {
    co_await NextFrame{};
    UpdateSlider(progress);
    progress += 0.05f;
    // Reached after about 800 steps of 0.05, out of roughly 2000 for the whole bar; the flag keeps
    // the request to one.
    if (progress > 40 && ad) {
      requestAd("ShowInterstitial");
      ad = false;
    }
  }
}

void LoadingAd::UpdateSlider(float value) {
  if (!slider) return;
  slider->setValue(value);
  if (percentageText) percentageText->setText(std::to_string(roundHalfEven(slider->value())) + "%");
}

}  // namespace rf::game
