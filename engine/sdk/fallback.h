// The fallback ad SDK stand-in: initialize with a game id, load and show ad
// units, listener callbacks.
//
// Contract (timing and outcomes as in sdk.h):
// - Every listener callback runs on the main thread, through the SDK jobs:
//   initialization kInitDelay after initialize(), a load kLoadDelay after
//   load(), a show's start or failure at the next frame.
// - initialize() fails (InvalidArgument) for an empty game id and
//   (InternalError) when the fallback outcome is `fail`. Loads asked for
//   before a completed initialization fail with InitializeFailed; otherwise they fail
//   with Timeout when the internet is unreachable, NoFill for `nofill`,
//   InternalError for `fail`.
// - show() of a unit that is not loaded fails with NotReady (NotInitialized
//   before initialization), while another full-screen ad is on screen with
//   AlreadyShowing. A shown unit must be loaded again before its next show.
// - A unit whose id contains "Rewarded" (any case) plays as a rewarded video
//   (kRewardedSeconds, completed or skipped as sdk.h says), any other unit as
//   an interstitial (kInterstitialSeconds, then completed).
// - A listener that is also an engine object or component is no longer
//   called once it has been destroyed.
#pragma once

#include <string>

namespace rf::sdk::fallback {

enum class InitializationError { Unknown, InternalError, InvalidArgument, AdBlockerDetected };
enum class LoadError { Unknown, InitializeFailed, InternalError, InvalidArgument, NoFill, Timeout };
enum class ShowError {
  Unknown,
  NotInitialized,
  NotReady,
  VideoPlayerError,
  InvalidArgument,
  NoConnection,
  AlreadyShowing,
  InternalError
};
enum class CompletionState { Skipped, Completed, Unknown };

const char* errorName(InitializationError e);
const char* errorName(LoadError e);
const char* errorName(ShowError e);
const char* stateName(CompletionState s);

class InitializationListener {
 public:
  virtual ~InitializationListener() = default;
  virtual void OnFallbackInitializationComplete() = 0;
  virtual void OnFallbackInitializationFailed(InitializationError error, std::string message) = 0;
};

class LoadListener {
 public:
  virtual ~LoadListener() = default;
  virtual void OnFallbackAdLoaded(std::string adUnitId) = 0;
  virtual void OnFallbackAdFailedToLoad(std::string adUnitId, LoadError error, std::string message) = 0;
};

class ShowListener {
 public:
  virtual ~ShowListener() = default;
  virtual void OnFallbackShowFailure(std::string adUnitId, ShowError error, std::string message) = 0;
  virtual void OnFallbackShowStart(std::string adUnitId) = 0;
  virtual void OnFallbackShowClick(std::string adUnitId) = 0;
  virtual void OnFallbackShowComplete(std::string adUnitId, CompletionState state) = 0;
};

void initialize(const std::string& gameId, bool testMode, InitializationListener* listener);
bool isInitialized();
bool isTestMode();
void load(const std::string& adUnitId, LoadListener* listener);
void show(const std::string& adUnitId, ShowListener* listener);
// Whether a unit is loaded and not yet shown.
bool isLoaded(const std::string& adUnitId);
// How many times initialize() was called (tests).
int initializeCalls();

}  // namespace rf::sdk::fallback
