// Offline stand-ins for the primary ad SDK (ads.h), the fallback ad SDK
// (fallback.h) and the app-services SDK (services.h): what they share.
//
// Contract:
// - Clock: the stand-ins keep their own clock in seconds of unscaled time,
//   advanced at the start of every engine frame whatever the time scale
//   (exactly 1/60 s per frame in headless runs). Every delay below is on this
//   clock, so SDK events reach the game at the same frame in every run.
// - Jobs: an SDK operation schedules its outcome (a completed load, a closed
//   ad, a finished dependency check) as a job due after a delay: kLoadDelay
//   for loads and checks, kInitDelay for initializations, 0 for "at the next
//   frame". At the start of each frame the due jobs run in order of due time,
//   then of scheduling. A worker job runs on the SDK worker thread, as the
//   real SDKs raise those events, and the frame waits for it to finish; a
//   main job runs on the main thread.
// - The main-thread queue: post() hands a call to the main thread from any
//   thread. The queue is first-in-first-out and is drained at the start of
//   every frame, right after the due jobs, whatever the time scale. Calls
//   posted while it drains run in the same drain.
// - Outcomes: every load is filled unless the automation command
//   `ads FORMAT nofill|fail`, the option --ads nofill, setUnitOutcome, or an
//   unreachable internet (rf::device) says otherwise; the outcome is taken
//   when the load is asked for. How a rewarded video ends (watched to the end
//   or skipped) is setVideoWatched's.
// - Full-screen ads: one at a time across both ad SDKs. A shown interstitial
//   or app-open ad lasts kInterstitialSeconds: non-interactive (headless) it
//   closes by itself then; interactive, its close button ("AdCloseButton")
//   becomes usable then and the ad closes when it is pressed. A rewarded
//   video counts down kRewardedSeconds, then ends as setVideoWatched says and
//   closes; closing it earlier (interactive only) skips it.
// - Everything here is for the main thread unless it says otherwise.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rf::sdk {

inline constexpr double kLoadDelay = 0.5;            // a load or a dependency check
inline constexpr double kInitDelay = 0.1;            // an SDK initialization
inline constexpr double kInterstitialSeconds = 2.0;  // interstitial and app-open ads
inline constexpr double kRewardedSeconds = 5.0;      // rewarded videos

enum class Format { Banner, Interstitial, Rewarded, AppOpen, Native, Fallback };
enum class Outcome { Fill, NoFill, Fail };

// The options --offline (the device reports no internet) and --ads nofill
// (every load of both ad SDKs finds no ad).
void configure(bool offline, bool noFill);
// Fills the automation hooks `ads`, `services`, `push` and `network`.
void installAutomation();
// Interactive runs (a window) wait for the close button of a full-screen ad;
// non-interactive runs (the default, headless) close it by itself.
void setInteractive(bool interactive);
bool interactive();

void setOutcome(Format format, Outcome outcome);
Outcome outcome(Format format);
// Overrides the outcome for one ad unit id (tests: "High failed, Low filled").
void setUnitOutcome(const std::string& adUnitId, Outcome outcome);
// The outcome a load of `adUnitId` of `format` gets now: the unit's override,
// else the format's. (An unreachable internet fails a load before this.)
Outcome outcomeFor(Format format, const std::string& adUnitId);
void setVideoWatched(bool watched);
bool videoWatched();

// Hands `call` to the main thread; safe from any thread.
void post(std::function<void()> call);
// Seconds of the SDK clock.
double clock();
// True on the SDK worker thread.
bool onWorkerThread();

// Forgets every pending job and posted call, every outcome setting and the
// state of the three SDKs (initialized, loaded, shown, subscribers). Tests
// call it between cases; waits for the worker to be idle.
void reset();

// An SDK event: handlers subscribed on the main thread, raised on any thread,
// called in subscription order. Raising copies the handler list first, so a
// handler may subscribe more without deadlock.
template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  void operator+=(Handler h) {
    std::lock_guard lock(mutex_);
    handlers_.push_back(std::move(h));
  }
  void raise(Args... args) const {
    std::vector<Handler> copy;
    {
      std::lock_guard lock(mutex_);
      copy = handlers_;
    }
    for (auto& h : copy) h(args...);
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return handlers_.size();
  }
  void clear() {
    std::lock_guard lock(mutex_);
    handlers_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Handler> handlers_;
};

}  // namespace rf::sdk
