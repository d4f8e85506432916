// Game time. All values in seconds.
// - deltaTime(): the scaled length of the current frame; inside a fixed step
//   (fixedUpdate, physics, contact callbacks) the fixed step length 0.02 s.
// - unscaledDeltaTime(): the frame's real length (exactly 1/60 s headless).
// - time(): scaled seconds since start; unscaledTime(): real seconds since
//   start; fixedTime(): scaled time of the latest fixed step.
// - timeScale(): 1 during play; 0 freezes scaled waits, delays and physics.
#pragma once

namespace rf {

class Time {
 public:
  static constexpr float kFixedStep = 0.02f;
  static float deltaTime();
  static float unscaledDeltaTime();
  static float fixedDeltaTime() { return kFixedStep; }
  static float timeScale();
  static void setTimeScale(float scale);
  static double time();
  static double unscaledTime();
  static double fixedTime();
  static long long frameCount();
  static bool inFixedStep();
};

}  // namespace rf
