// The fallback ad SDK stand-in.
#include "engine/sdk/fallback.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <mutex>
#include <set>

#include "engine/core/ref.h"
#include "engine/device/device.h"
#include "engine/sdk/jobs.h"
#include "engine/sdk/sdk.h"

namespace rf::sdk::fallback {
namespace {

using detail::On;
using detail::schedule;

// Simulates an ad SDK that must be initialized, then load a unit, then show it. Requests read the
// simulated conditions when they are made and schedule a main-thread job that reports to the
// listener later. One process-wide state, guarded by its mutex, links the steps: a finished
// initialization sets a flag that load and show test, and a finished load adds the unit id that a
// successful show removes.
struct State {
  std::mutex mutex;
  bool initialized = false;
  bool testMode = false;
  int initializeCalls = 0;
  std::set<std::string> loaded;
};
State& state() {
  static State s;
  return s;
}

// A call-time view of a listener: null once a listener that is an engine
// object or component has been destroyed.
template <class L>
std::function<L*()> guard(L* listener) {
  // The listener interfaces do not derive from Lifetime, so the cast looks for it in the object's
  // actual type. A null listener fails the cast and comes back as null from the last lambda, which
  // is why callers test the result. A listener without a Lifetime is kept as a plain pointer and
  // must outlive its pending callbacks.
  if (auto* lifetime = dynamic_cast<Lifetime*>(listener)) {
    Ref<Lifetime> ref(lifetime);
    return [listener, ref] { return ref ? listener : nullptr; };
  }
  return [listener] { return listener; };
}

bool offline() {
  return device::internetReachability() == device::Reachability::NotReachable;
}

bool rewardedUnit(std::string id) {
  // The id is taken by value so it can be lowered in place. The unsigned char parameter matters
  // because tolower is undefined for negative char values. "Main_REWARDED_1" becomes
  // "main_rewarded_1" and matches.
  std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
  return id.find("rewarded") != std::string::npos;
}

}  // namespace

const char* errorName(InitializationError e) {
  switch (e) {
    case InitializationError::Unknown:
      return "UNKNOWN";
    case InitializationError::InternalError:
      return "INTERNAL_ERROR";
    case InitializationError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case InitializationError::AdBlockerDetected:
      return "AD_BLOCKER_DETECTED";
  }
  // Reached only for a value outside the enumerators, since each case above returns.
  return "UNKNOWN";
}

const char* errorName(LoadError e) {
  switch (e) {
    case LoadError::Unknown:
      return "UNKNOWN";
    case LoadError::InitializeFailed:
      return "INITIALIZE_FAILED";
    case LoadError::InternalError:
      return "INTERNAL_ERROR";
    case LoadError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case LoadError::NoFill:
      return "NO_FILL";
    case LoadError::Timeout:
      return "TIMEOUT";
  }
  return "UNKNOWN";
}

const char* errorName(ShowError e) {
  switch (e) {
    case ShowError::Unknown:
      return "UNKNOWN";
    case ShowError::NotInitialized:
      return "NOT_INITIALIZED";
    case ShowError::NotReady:
      return "NOT_READY";
    case ShowError::VideoPlayerError:
      return "VIDEO_PLAYER_ERROR";
    case ShowError::InvalidArgument:
      return "INVALID_ARGUMENT";
    case ShowError::NoConnection:
      return "NO_CONNECTION";
    case ShowError::AlreadyShowing:
      return "ALREADY_SHOWING";
    case ShowError::InternalError:
      return "INTERNAL_ERROR";
  }
  return "UNKNOWN";
}

const char* stateName(CompletionState s) {
  switch (s) {
    case CompletionState::Skipped:
      return "SKIPPED";
    case CompletionState::Completed:
      return "COMPLETED";
    case CompletionState::Unknown:
      return "UNKNOWN";
  }
  return "UNKNOWN";
}

void initialize(const std::string& gameId, bool testMode, InitializationListener* listener) {
  {
    std::lock_guard lock(state().mutex);
    // The call count and test mode change at once, even if this initialization later fails.
    ++state().initializeCalls;
    state().testMode = testMode;
  }
  // Outcome and reachability are captured now, so changing them during the delay does not affect
  // this request.
  bool fail = outcome(Format::Fallback) == Outcome::Fail;
  bool unreachable = offline();
  schedule(kInitDelay, On::Main, [gameId, fail, unreachable, l = guard(listener)] {
    InitializationListener* to = l();
    // An empty id is reported ahead of the other causes, so offline with an empty id still gives
    // InvalidArgument.
    if (gameId.empty()) {
      if (to)
        to->OnFallbackInitializationFailed(InitializationError::InvalidArgument, "The game id is empty.");
      return;
    }
    if (fail || unreachable) {
      if (to)
        to->OnFallbackInitializationFailed(InitializationError::InternalError,
                                           unreachable ? "Network unreachable." : "Internal error.");
      return;
    }
    {
      // The inner scope releases the mutex before the listener runs. A listener may well call
      // load() from its callback, which locks the same non-recursive mutex and would deadlock
      // otherwise. A failed later attempt does not clear the flag.
      std::lock_guard lock(state().mutex);
      state().initialized = true;
    }
    if (to) to->OnFallbackInitializationComplete();
  });
}

bool isInitialized() {
  std::lock_guard lock(state().mutex);
  return state().initialized;
}

bool isTestMode() {
  std::lock_guard lock(state().mutex);
  return state().testMode;
}

int initializeCalls() {
  std::lock_guard lock(state().mutex);
  return state().initializeCalls;
}

void load(const std::string& adUnitId, LoadListener* listener) {
  Outcome result = outcomeFor(Format::Fallback, adUnitId);
  bool unreachable = offline();
  // Readiness is sampled at the call, so a load requested before initialization completes fails
  // even if the flag is set by the time its job runs.
  bool ready = isInitialized();
  schedule(kLoadDelay, On::Main, [adUnitId, result, unreachable, ready, l = guard(listener)] {
    LoadError error = LoadError::Unknown;
    std::string message;
    // The order of the tests decides which error wins: offline with a no-fill outcome gives
    // Timeout, not NoFill.
    if (!ready) {
      error = LoadError::InitializeFailed;
      message = "The SDK is not initialized.";
    } else if (unreachable) {
      error = LoadError::Timeout;
      message = "Network unreachable.";
    } else if (result == Outcome::NoFill) {
      error = LoadError::NoFill;
      message = "No fill.";
    } else if (result == Outcome::Fail) {
      error = LoadError::InternalError;
      message = "Internal error.";
    } else {
      {
        std::lock_guard lock(state().mutex);
        // The ids form a set, so loading a unit twice still allows one show.
        state().loaded.insert(adUnitId);
      }
      if (LoadListener* to = l()) to->OnFallbackAdLoaded(adUnitId);
      return;
    }
    if (LoadListener* to = l()) to->OnFallbackAdFailedToLoad(adUnitId, error, message);
  });
}

bool isLoaded(const std::string& adUnitId) {
  std::lock_guard lock(state().mutex);
  return state().loaded.count(adUnitId) > 0;
}

void show(const std::string& adUnitId, ShowListener* listener) {
  auto l = guard(listener);
  // The helper captures by reference but is used only inside this call; the job it schedules
  // copies what it needs. The message is kept as a bare pointer, so pass string literals.
  auto fail = [&](ShowError e, const char* message) {
    schedule(0, On::Main, [adUnitId, e, message, l] {
      if (ShowListener* to = l()) to->OnFallbackShowFailure(adUnitId, e, message);
    });
  };
  {
    std::lock_guard lock(state().mutex);
    // The mutex is still held here, but the listener is called from the scheduled job and not from
    // this line.
    if (!state().initialized) return fail(ShowError::NotInitialized, "The SDK is not initialized.");
    if (!state().loaded.count(adUnitId)) return fail(ShowError::NotReady, "The ad unit is not loaded.");
  }
  FullScreenKind kind =
      rewardedUnit(adUnitId) ? FullScreenKind::FallbackRewarded : FullScreenKind::FallbackInterstitial;
  // The callback receives whether the ad ran to its end: true is reported as Completed, false as
  // Skipped. It goes through the guarded listener because the ad may outlast it.
  bool opened = detail::openFullScreen(kind, adUnitId, On::Main, [adUnitId, l](bool toTheEnd) {
    if (ShowListener* to = l())
      to->OnFallbackShowComplete(adUnitId, toTheEnd ? CompletionState::Completed : CompletionState::Skipped);
  });
  // Returning before the erase below keeps the unit loaded, so it can be shown once the other ad
  // is gone.
  if (!opened) return fail(ShowError::AlreadyShowing, "Another ad is already showing.");
  {
    std::lock_guard lock(state().mutex);
    state().loaded.erase(adUnitId);
  }
  schedule(0, On::Main, [adUnitId, l] {
    if (ShowListener* to = l()) to->OnFallbackShowStart(adUnitId);
  });
}

}  // namespace rf::sdk::fallback

namespace rf::sdk::detail {

// Returns the process-wide state to its starting values. Scheduled jobs are not cancelled here,
// and an initialization job that ran afterwards would set the flag again.
void resetFallback() {
  auto& s = fallback::state();
  std::lock_guard lock(s.mutex);
  s.initialized = false;
  s.testMode = false;
  s.initializeCalls = 0;
  s.loaded.clear();
}

}  // namespace rf::sdk::detail
