// The game's side of the Android companion library: AppPreferences forwards
// key-value operations to the Android preferences object, PrefListner tells
// the Android initializer which scene is shown and hands it a handler and a
// wait time, and UseOfPrefListner starts PrefListner once per run.
//
// Both Android objects are obtained on the first use of their class: the
// activity is the static field "currentActivity" of the engine's player
// class, the object is the companion class's static getInstance(activity).
// An object that cannot be obtained counts as missing for the whole run,
// and every call to a missing object is skipped.
//
// Errors raised on the Android side are not swallowed by these classes; each
// step that calls them (the start-up of UseOfPrefListner, each of its
// delayed calls, each scene-loaded notice, the first-run marker) catches the
// error, logs it and ends there, and the game goes on.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/object.h"
#include "engine/device/android_bridge.h"
#include "game/frontend/frontend_state.h"

namespace rf::game {

class AppPreferences {
 public:
  AppPreferences() = delete;

  // The Android preferences object; null until first use or when missing.
  static inline android::ObjectRef& appPreferences = frontendState().appPreferences;

  static std::string GetString(const std::string& key, const std::string& value = "");
  static int GetInt(const std::string& key, int value = 0);
  static float GetFloat(const std::string& key, float value = 0);
  static bool HasKey(const std::string& key);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  static void SetString(const std::string& key, const std::string& value);
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void Save();

 private:
  // Obtains the object on first use; null when it is missing.
  static android::AndroidObject* prefs();
  static inline bool& obtained_ = frontendState().obtained_;
};

namespace Orvane {

class PrefListner {
 public:
  PrefListner() = delete;

  enum class LoadSceneMode { Single };

  static inline android::ObjectRef& mActivity = frontendState().mActivity;
  static inline android::ObjectRef& androidInitializer = frontendState().androidInitializer;

  // "CurrentLoadedScene" for the active scene, then a subscription to every
  // later scene load (made once per run).
  static void StartListening();
  static void OnLevelFinishedLoading(const std::string& scene, LoadSceneMode mode);
  static void SetHandler();
  static void UpdateWaitTime(int64_t waitTime);
  static std::string getLoadedLevel() { return "-2"; }
  static std::string getUnlockedLevels() { return "-2"; }

 private:
  static void firstUse();
  static void currentLoadedScene();
  static inline bool& initialised_ = frontendState().initialised_;
  static inline int& subscription_ = frontendState().subscription_;
  // The scene load whose notice StartListening already sent: the engine's
  // notification of that same load is not sent again.
  static inline long long& startFrame_ = frontendState().startFrame_;
  static inline int& startScene_ = frontendState().startScene_;
};

// Starts PrefListner at start-up and schedules its set-up calls. Its object
// survives scene changes; one exists per run (a second one, from a second
// load of its scene, removes itself).
class UseOfPrefListner : public Component {
 public:
  static inline Ref<UseOfPrefListner> instance;

  void SetHandler();
  void SetWaitTimer();

  void awake() override;
};

}  // namespace Orvane

}  // namespace rf::game
