// The loading screens: Loading, a timed loader that goes on to the next
// scene of the build order 8 s after its panel shows (and on the way out of
// the splash may show the app-open ad at 7 s), and LoadingAd, a progress bar
// that moves by 0.05 per frame and requests one interstitial part-way.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace rf {
class Slider;
class Text;
}  // namespace rf

namespace rf::game {

class Loading : public Component {
 public:
  // Set on the first frame.
  static inline Ref<Loading> Instant;

  // 7 s: the app-open ad, only in build index 0 when the splash allows it.
  void AdInvoke();
  // 8 s: loads build index (active scene's index + 1).
  void LoadNextScene();

  // Time scale back to 1 (a paused game may lead here), then the two calls.
  void start() override;
};

class LoadingAd : public Component {
 public:
  Text* percentageText = nullptr;
  Slider* slider = nullptr;  // expected range 0..100
  bool ad = false;           // the interstitial of this screen not yet requested

  // Sets the bar (clamped by the slider) and the text: the bar's value
  // rounded to the nearest whole number, halves to the even one, then "%".
  void UpdateSlider(float value);
  Routine LoadingAdRoutine();

  void start() override;
};

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int roundHalfEven(float value);

}  // namespace rf::game
