// The process-wide values of the front end: what outlives a scene load within
// one run of the program. They live in one struct, so forgetProcessState()
// puts every one back with one assignment and a value added here later cannot
// be forgotten; the classes reach them under their own names.
#pragma once

#include <array>
#include <string>

#include "engine/device/android_bridge.h"

namespace rf::game {

struct FrontendState {
  // MenuManager: its panels were looked up once.
  bool isInitialised_ = false;
  // AppPreferences: the Android preferences object, and whether it was asked
  // for (it may be missing).
  android::ObjectRef appPreferences;
  bool obtained_ = false;
  // PrefListner: the activity and the initializer on the Android side, its
  // set-up, its scene-load subscription and the scene load it already told.
  android::ObjectRef mActivity;
  android::ObjectRef androidInitializer;
  bool initialised_ = false;
  int subscription_ = 0;
  long long startFrame_ = -1;
  int startScene_ = -1;
  // The level selection: each level file's world, read once ("" none).
  std::array<std::string, 30> levelThemes;
  std::array<bool, 30> levelThemeRead{};
};

FrontendState& frontendState();

// Ends what the state holds outside itself (the scene-load subscription),
// then puts every value back as a new process starts.
void forgetFrontendState();

}  // namespace rf::game
