// Routines: C++20 coroutines owned by a component.
//
//   Routine countdown() { co_await WaitSeconds{1}; ... }
//   startRoutine(countdown());
//
// The first step runs at once when started (the coroutine does not start
// suspended). Waits: WaitSeconds (scaled time: stands still at time scale 0),
// WaitRealSeconds (unscaled time), NextFrame. Waiting routines are resumed in
// the engine's "delayed calls and routines" phase of a frame, in the order
// they were started. A routine ends when its object is hidden or destroyed,
// or when stopped; its coroutine frame is then destroyed at that point.
#pragma once

#include <coroutine>
#include <exception>

namespace rf {

struct WaitSeconds {
  float seconds;
};
struct WaitRealSeconds {
  float seconds;
};
struct NextFrame {};

struct Routine {
  enum class Wait { None, Scaled, Real, Frame };
  struct promise_type {
    Wait wait = Wait::None;
    double until = 0;          // scaled or unscaled time to resume at
    long long afterFrame = 0;  // for Frame: resume in a later frame than this

    Routine get_return_object() { return Routine{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
    std::suspend_always await_transform(WaitSeconds w);
    std::suspend_always await_transform(WaitRealSeconds w);
    std::suspend_always await_transform(NextFrame);
  };

  Routine() = default;
  explicit Routine(std::coroutine_handle<promise_type> h) : handle(h) {}
  Routine(Routine&& o) noexcept : handle(o.handle) { o.handle = {}; }
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle) handle.destroy();
      handle = o.handle;
      o.handle = {};
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  ~Routine() {
    if (handle) handle.destroy();
  }
  std::coroutine_handle<promise_type> release() {
    auto h = handle;
    handle = {};
    return h;
  }

  std::coroutine_handle<promise_type> handle;
};

}  // namespace rf
