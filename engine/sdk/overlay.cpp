// The full-screen ad state: one ad at a time, its countdown and its end.
#include "engine/sdk/overlay.h"

#include <algorithm>
#include <mutex>

#include "engine/input/input.h"
#include "engine/sdk/jobs.h"
#include "engine/sdk/sdk.h"

namespace rf::sdk {
namespace {

// Holds the state of the one full-screen ad and hands out its end call at most once.
// openFullScreen() fills the state and, for an ad that closes by itself, schedules a timer job;
// pressClose() can end the ad sooner. Both go through takeOff(), which empties the state and
// returns the end call. The clock is read, jobs are scheduled and end calls run outside the mutex,
// so an end call may open the next ad.
constexpr double kEpsilon = 1e-6;

bool isRewarded(FullScreenKind k) {
  return k == FullScreenKind::Rewarded || k == FullScreenKind::FallbackRewarded;
}

struct State {
  std::mutex mutex;
  FullScreenKind kind = FullScreenKind::None;
  std::string unit;
  double shownAt = 0, duration = 0;
  // Goes up with each opened ad and each reset, never back, so the timer of an earlier ad cannot
  // match a later one.
  uint64_t generation = 0;
  detail::On endOn = detail::On::Main;
  std::function<void(bool)> onEnd;
};
State& state() {
  static State s;
  return s;
}

// Takes the ad of `generation` off screen; returns its end call (empty when
// that ad is gone already).
std::function<void(bool)> takeOff(State& s, uint64_t generation) {
  // The caller holds the mutex, and calls the result only after releasing it.
  if (s.kind == FullScreenKind::None || s.generation != generation) return {};
  std::function<void(bool)> end = std::move(s.onEnd);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly.
  s.onEnd = nullptr;
  s.kind = FullScreenKind::None;
  s.unit.clear();
  return end;
}

}  // namespace

const char* fullScreenLabel(FullScreenKind kind) {
  switch (kind) {
    case FullScreenKind::None:
      return "";
    case FullScreenKind::Interstitial:
      return "Interstitial";
    case FullScreenKind::Rewarded:
      return "Rewarded video";
    case FullScreenKind::AppOpen:
      return "App open";
    case FullScreenKind::FallbackInterstitial:
      return "Fallback interstitial";
    case FullScreenKind::FallbackRewarded:
      return "Fallback rewarded video";
  }
  return "";
}

FullScreen fullScreen() {
  State& s = state();
  double now = clock();
  std::lock_guard lock(s.mutex);
  FullScreen f;
  f.kind = s.kind;
  if (s.kind == FullScreenKind::None) return f;
  f.adUnitId = s.unit;
  // Shown at 10 s for 2 s and asked at 11.5 s, this gives 0.5; past the end it stays at 0.
  f.secondsLeft = std::max(0.0, s.shownAt + s.duration - now);
  f.closable = isRewarded(s.kind) || f.secondsLeft <= kEpsilon;
  return f;
}

bool pressClose() {
  State& s = state();
  double now = clock();
  std::function<void(bool)> end;
  detail::On on;
  bool toTheEnd;
  {
    std::lock_guard lock(s.mutex);
    if (s.kind == FullScreenKind::None) return false;
    bool rewarded = isRewarded(s.kind);
    // The clock is a sum of frame times, so a remainder of up to kEpsilon counts as run out.
    if (!rewarded && s.shownAt + s.duration - now > kEpsilon) return false;
    toTheEnd = !rewarded;  // closing a video before its end skips it
    on = s.endOn;
    end = takeOff(s, s.generation);
  }
  // The end call does not run inside pressClose(): with delay 0 it becomes a job for the start of
  // the next frame, on the thread chosen at opening.
  detail::schedule(0, on, [end = std::move(end), toTheEnd] { end(toTheEnd); });
  return true;
}

namespace detail {

bool openFullScreen(FullScreenKind kind, std::string adUnitId, On endOn, std::function<void(bool)> onEnd) {
  State& s = state();
  double now = clock();
  bool rewarded = isRewarded(kind);
  // Read once at opening and captured by the timer, so a later setVideoWatched() does not change
  // how this ad ends.
  bool watched = videoWatched();
  bool byItself = rewarded || !interactive();
  uint64_t generation;
  double duration = rewarded ? kRewardedSeconds : kInterstitialSeconds;
  {
    std::lock_guard lock(s.mutex);
    if (s.kind != FullScreenKind::None) return false;
    s.kind = kind;
    s.unit = std::move(adUnitId);
    s.shownAt = now;
    s.duration = duration;
    s.endOn = endOn;
    s.onEnd = std::move(onEnd);
    generation = ++s.generation;
  }
  if (byItself) {
    // The timer is not cancelled when the ad closes early. If video 3 is skipped after 1 s and ad
    // 4 opens, the job due at 5 s still carries 3, gets an empty end call from takeOff() and
    // leaves ad 4 alone.
    schedule(duration, endOn, [generation, rewarded, watched] {
      std::function<void(bool)> end;
      {
        std::lock_guard lock(state().mutex);
        end = takeOff(state(), generation);
      }
      if (end) end(rewarded ? watched : true);
    });
  }
  return true;
}

void installBackKey() {
  input::addFrameListener([] {
    FullScreenKind kind;
    {
      std::lock_guard lock(state().mutex);
      kind = state().kind;
    }
    // The order matters: without an ad the key press is left for the game, and with one it is
    // taken even if the ad cannot close yet.
    if (kind == FullScreenKind::None || !input::takeKeyDown(Key::Escape)) return;
    if (!isRewarded(kind)) pressClose();
  });
}

void resetOverlay() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.kind = FullScreenKind::None;
  s.unit.clear();
  // The end call is dropped without being run.
  s.onEnd = nullptr;
  ++s.generation;
}

}  // namespace detail
}  // namespace rf::sdk
