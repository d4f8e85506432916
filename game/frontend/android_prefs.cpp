// The game's side of the Android companion library (see android_prefs.h).
#include "game/frontend/android_prefs.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

namespace rf::game {

namespace {

using android::AndroidClass;
using android::AndroidError;
using android::ObjectRef;
using android::Value;
namespace standin = android::standin;

// The key under which the marker is stored on the device. It must keep this exact spelling, or a
// device already marked would look like a first run.
constexpr const char* kStatisticsMarker = "isSavedStatistis";

// The activity, from the engine's player class. Throws AndroidError.
ObjectRef currentActivity() {
  // A value of another type and a null reference both end in an AndroidError, so callers handle a
  // missing activity like any other failure of the Android side.
  Value v = AndroidClass(standin::kPlayerClass).getStatic("currentActivity");
  auto* a = std::get_if<ObjectRef>(&v);
  if (!a || !*a) throw AndroidError("java.lang.NullPointerException: currentActivity is null");
  return *a;
}

// getInstance(activity) of a companion class; null when it returns null.
// Throws AndroidError.
ObjectRef instanceOf(const char* cls, const ObjectRef& activity) {
  Value v = AndroidClass(cls).callStatic("getInstance", {activity});
  auto* o = std::get_if<ObjectRef>(&v);
  return o ? *o : nullptr;
}

// Runs one step that calls the Android side: an Android error ends the step
// and is logged, nothing else.
template <class F>
void androidStep(const std::string& what, F&& body) {
  // Catches AndroidError only; other exceptions pass through to the caller.
  try {
    body();
  } catch (const AndroidError& e) {
    log::error(what + " ended by an error of the Android side: " + e.what());
  }
}

}  // namespace

// ---------------------------------------------------------------- AppPreferences

android::AndroidObject* AppPreferences::prefs() {
  // The flag is set before the attempt, so a failure is final: later calls return null at once,
  // without another try or another warning.
  if (!obtained_) {
    obtained_ = true;
    try {
      appPreferences = instanceOf(standin::kPreferencesClass, currentActivity());
      if (!appPreferences) log::warning("AppPreferences: getInstance returned null");
    } catch (const AndroidError& e) {
      appPreferences = nullptr;
      log::warning(std::string("AppPreferences: the Android preferences cannot be obtained (") + e.what() +
                   ")");
    }
    if (!appPreferences) log::warning("AppPreferences: every preferences call is skipped in this run");
  }
  // The pointer is borrowed; appPreferences keeps the ownership.
  return appPreferences.get();
}

// The given value serves twice as the default: it is passed to the Android call, and it is
// returned directly when there are no preferences. prefs() handles its own errors, but an
// AndroidError raised by the call itself reaches the caller, which is why firstUse wraps its use
// in androidStep. The other accessors work the same way.
std::string AppPreferences::GetString(const std::string& key, const std::string& value) {
  auto* p = prefs();
  return p ? p->callAs<std::string>("getString", {key, value}) : value;
}

int AppPreferences::GetInt(const std::string& key, int value) {
  auto* p = prefs();
  return p ? p->callAs<int32_t>("getInt", {key, static_cast<int32_t>(value)}) : value;
}

float AppPreferences::GetFloat(const std::string& key, float value) {
  auto* p = prefs();
  return p ? p->callAs<float>("getFloat", {key, value}) : value;
}

// Without preferences the answer is false, the same as for a key that is not there.
bool AppPreferences::HasKey(const std::string& key) {
  auto* p = prefs();
  return p && p->callAs<bool>("contains", {key});
}

void AppPreferences::DeleteKey(const std::string& key) {
  if (auto* p = prefs()) p->call("remove", {key});
}

void AppPreferences::DeleteAll() {
  if (auto* p = prefs()) p->call("clear");
}

// Without preferences the value is dropped, and a later GetString returns its caller's default.
void AppPreferences::SetString(const std::string& key, const std::string& value) {
  if (auto* p = prefs()) p->call("putString", {key, value});
}

void AppPreferences::SetInt(const std::string& key, int value) {
  if (auto* p = prefs()) p->call("putInt", {key, static_cast<int32_t>(value)});
}

void AppPreferences::SetFloat(const std::string& key, float value) {
  if (auto* p = prefs()) p->call("putFloat", {key, value});
}

// The setters do not send "apply" themselves, so a caller ends its group of changes with this, as
// firstUse does.
void AppPreferences::Save() {
  if (auto* p = prefs()) p->call("apply");
}

// ---------------------------------------------------------------- PrefListner

namespace Orvane {

// Each entry point calls this first, and the flag lets the body run once. It is set before the
// work, so a failed attempt is not repeated.
void PrefListner::firstUse() {
  if (initialised_) return;
  initialised_ = true;
  try {
    mActivity = currentActivity();
    androidInitializer = instanceOf(standin::kInitializerClass, mActivity);
  } catch (const AndroidError& e) {
    // A failure leaves the initializer null, and that is the one thing the calls below test before
    // they use it.
    androidInitializer = nullptr;
    log::warning(std::string("PrefListner: the Android initializer cannot be obtained (") + e.what() + ")");
  }
  if (!androidInitializer)
    log::warning("PrefListner: no Android initializer; its calls are skipped in this run");
  // The first-run marker of the usage statistics, on the Android side.
  androidStep("PrefListner: the first-run marker", [] {
    // A first run reads the default 0 and stores 1; later runs read 1 and write nothing. Without
    // preferences the read also gives 0, but the write and the save are then skipped.
    if (AppPreferences::GetInt(kStatisticsMarker, 0) == 0) {
      AppPreferences::SetInt(kStatisticsMarker, 1);
      AppPreferences::Save();
    }
  });
}

void PrefListner::currentLoadedScene() {
  if (!androidInitializer) return;
  androidInitializer->call("CurrentLoadedScene", {mActivity, Engine::get().activeSceneName(),
                                                  getLoadedLevel(), getUnlockedLevels()});
}

// Sends a notice for the current scene at once, then subscribes to later loads. A repeated call
// sends the notice again but adds no second subscription.
void PrefListner::StartListening() {
  firstUse();
  currentLoadedScene();
  // Frame and scene are noted so the callback can recognise the load that was under way. Started
  // in frame 120 in scene 2, a callback for scene 2 in frame 120 is skipped, while one in frame
  // 400 is passed on.
  startFrame_ = Time::frameCount();
  startScene_ = Engine::get().activeSceneIndex();
  if (subscription_) return;
  subscription_ = Engine::get().onSceneLoaded([](const std::string& scene, int index) {
    // Started while this very load was being shown: its notice went out.
    bool same = startFrame_ == Time::frameCount() && startScene_ == index;
    // Cleared after the first callback, whether it matched or not, so at most one load is skipped
    // per start.
    startFrame_ = -1;
    if (same) return;
    // Keeps an Android error from escaping into the engine code that runs the callback.
    androidStep("PrefListner: the notice of scene \"" + scene + "\"",
                [&] { OnLevelFinishedLoading(scene, LoadSceneMode::Single); });
  });
}

// Both arguments are unused: the notice asks the engine for the active scene's name.
void PrefListner::OnLevelFinishedLoading(const std::string&, LoadSceneMode) {
  firstUse();
  currentLoadedScene();
}

void PrefListner::SetHandler() {
  firstUse();
  if (androidInitializer) androidInitializer->call("SetHandler", {mActivity});
}

void PrefListner::UpdateWaitTime(int64_t waitTime) {
  firstUse();
  if (androidInitializer) androidInitializer->call("updateWaitTime", {waitTime});
}

// ---------------------------------------------------------------- UseOfPrefListner

void UseOfPrefListner::awake() {
  // The first component to wake keeps the role. A later copy removes itself and returns at once,
  // before it can claim the instance or schedule calls.
  if (UseOfPrefListner* running = instance.get(); running && running != this) {
    log::info("UseOfPrefListner: one already runs in this run; the new copy removes itself");
    object().removeComponent(this);
    return;
  }
  // Claimed before the start-up, so the role is held even if an Android error ends the step below.
  instance = this;
  object().keepAcrossScenes();
  androidStep("UseOfPrefListner: the start-up", [this] {
    // All of this is one step: an error in either direct call also leaves out the delayed calls
    // after it.
    PrefListner::StartListening();
    PrefListner::SetHandler();
    invoke<&UseOfPrefListner::SetWaitTimer>(1);
    invoke<&UseOfPrefListner::SetHandler>(2);
    invoke<&UseOfPrefListner::SetHandler>(3);
  });
}

void UseOfPrefListner::SetHandler() {
  androidStep("UseOfPrefListner.SetHandler", [] { PrefListner::SetHandler(); });
}

void UseOfPrefListner::SetWaitTimer() {
  // The wait time is sent before the handler is set; if sending it fails, this SetHandler call is
  // skipped too.
  androidStep("UseOfPrefListner.SetWaitTimer", [] {
    PrefListner::UpdateWaitTime(2600);
    PrefListner::SetHandler();
  });
}

}  // namespace Orvane

// ---------------------------------------------------------------- the state

FrontendState& frontendState() {
  static FrontendState s;
  return s;
}

void forgetFrontendState() {
  FrontendState& s = frontendState();
  // Must come before the reset, which discards the subscription's id. Otherwise the callback would
  // stay registered with no way to remove it, and the next StartListening would add a second one.
  if (s.subscription_) Engine::get().removeSceneLoaded(s.subscription_);
  s = FrontendState{};
}

}  // namespace rf::game
