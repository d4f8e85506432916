// The SDK clock, its jobs, the worker thread, the main-thread queue and the
// outcome settings shared by the three stand-ins.
#include "engine/sdk/sdk.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/sdk/jobs.h"

namespace rf::sdk {
namespace {

constexpr double kDueEpsilon = 1e-6;  // absorbs rounding of the summed frame times

// Set once by the worker's loop; every other thread keeps its own false.
thread_local bool tOnWorker = false;

// One long-lived worker thread. run() hands it a call and waits until the
// call has returned, so the moment an event reaches the game does not depend
// on how the threads are scheduled.
class Worker {
 public:
  // A non-empty task_ means both "work to do" and "still busy". The thread starts with the first
  // call, and an empty `fn` returns at once without waking any work.
  void run(std::function<void()> fn) {
    std::unique_lock lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    task_ = std::move(fn);
    cv_.notify_all();
    done_.wait(lock, [&] { return !task_; });
  }

 private:
  void loop() {
    tOnWorker = true;
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [&] { return static_cast<bool>(task_); });
      // Copied, not moved: task_ has to stay non-empty until the call has returned, or run() could
      // stop waiting too early.
      std::function<void()> fn = task_;
      lock.unlock();
      fn();
      fn = nullptr;  // release what the job held on the worker
      lock.lock();
      task_ = nullptr;
      done_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_, done_;
  std::function<void()> task_;
  std::thread thread_;
};

// `due` is an absolute time on the SDK clock; `seq` orders jobs that are due at the same time.
struct Job {
  double due;
  uint64_t seq;
  detail::On on;
  std::function<void()> fn;
};

class Dispatcher : public System {
 public:
  void ensureRegistered() {
    // Nothing in here may call dispatcher(), since entering the same call_once again from inside
    // it would deadlock.
    std::call_once(registered_, [this] {
      Engine::get().addSystem(this);
      detail::installBackKey();
    });
  }

  void schedule(double delay, detail::On on, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    // A negative delay counts as 0. At clock 10.0 a delay of 0.5 gives due 10.5, and a delay of 0
    // is due at the next beginFrame().
    jobs_.push_back(Job{clock_ + std::max(0.0, delay), seq_++, on, std::move(fn)});
  }

  void post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
  }

  double clock() {
    std::lock_guard lock(mutex_);
    return clock_;
  }

  void beginFrame() override {
    std::vector<Job> due;
    {
      std::lock_guard lock(mutex_);
      clock_ += Time::unscaledDeltaTime();
      // Jobs still in the future move to the front and stay; the rest move to `due`. Thirty frames
      // of 1/60 s may add up to slightly less than 0.5, and the epsilon still lets a 0.5 s job run
      // on the thirtieth. A job scheduled from here on waits for a later frame, even with delay 0.
      auto split = std::stable_partition(jobs_.begin(), jobs_.end(),
                                         [&](const Job& j) { return j.due > clock_ + kDueEpsilon; });
      due.assign(std::make_move_iterator(split), std::make_move_iterator(jobs_.end()));
      jobs_.erase(split, jobs_.end());
    }
    std::sort(due.begin(), due.end(),
              [](const Job& a, const Job& b) { return a.due != b.due ? a.due < b.due : a.seq < b.seq; });
    for (Job& j : due) {
      if (j.on == detail::On::Worker) {
        worker_.run(std::move(j.fn));
      } else {
        // Goes behind calls already in the queue, so a call posted before this frame runs ahead of
        // the first main job.
        post(std::move(j.fn));
      }
      // What a job posted runs before the next job, so events keep the order
      // in which they were raised.
      drain();
    }
    // Needed for frames without a due job, where the loop above never drains.
    drain();
    detail::syncDisplay();
  }

  // A second update, so that what changed since beginFrame() reaches the display in this frame.
  void endFrame() override { detail::syncDisplay(); }

  // The clock and the sequence number run on; only the waiting work is dropped.
  void reset() {
    std::lock_guard lock(mutex_);
    jobs_.clear();
    posted_.clear();
  }

 private:
  // Takes one call at a time and releases the mutex before running it, so a call can post another,
  // which then runs in this same drain. A call that always posts itself again would keep the frame
  // from going on.
  void drain() {
    for (;;) {
      std::function<void()> fn;
      {
        std::lock_guard lock(mutex_);
        if (posted_.empty()) return;
        fn = std::move(posted_.front());
        posted_.pop_front();
      }
      fn();
    }
  }

  std::once_flag registered_;
  std::mutex mutex_;
  double clock_ = 0;
  uint64_t seq_ = 0;
  std::vector<Job> jobs_;
  std::deque<std::function<void()>> posted_;
  Worker worker_;
};

// Never destroyed: the worker thread may still be waiting at process exit.
Dispatcher& dispatcher() {
  static Dispatcher* d = new Dispatcher;
  d->ensureRegistered();
  return *d;
}

struct Outcomes {
  std::mutex mutex;
  std::map<Format, Outcome> byFormat;
  std::map<std::string, Outcome> byUnit;
  bool watched = true;
  bool interactive = false;
};
Outcomes& outcomes() {
  static Outcomes o;
  return o;
}

}  // namespace

namespace detail {

void schedule(double delay, On on, std::function<void()> job) {
  dispatcher().schedule(delay, on, std::move(job));
}

void resetOutcomes() {
  Outcomes& o = outcomes();
  std::lock_guard lock(o.mutex);
  o.byFormat.clear();
  o.byUnit.clear();
  // `interactive` is left as it is, because it describes the run and not a test's settings.
  o.watched = true;
}

}  // namespace detail

void post(std::function<void()> call) {
  dispatcher().post(std::move(call));
}
double clock() {
  return dispatcher().clock();
}
bool onWorkerThread() {
  return tOnWorker;
}

void setInteractive(bool on) {
  std::lock_guard lock(outcomes().mutex);
  outcomes().interactive = on;
}
bool interactive() {
  std::lock_guard lock(outcomes().mutex);
  return outcomes().interactive;
}

void setOutcome(Format format, Outcome outcome) {
  std::lock_guard lock(outcomes().mutex);
  outcomes().byFormat[format] = outcome;
}

Outcome outcome(Format format) {
  std::lock_guard lock(outcomes().mutex);
  auto it = outcomes().byFormat.find(format);
  // A format that was never set counts as Fill, and the lookup adds no entry.
  return it == outcomes().byFormat.end() ? Outcome::Fill : it->second;
}

void setUnitOutcome(const std::string& adUnitId, Outcome outcome) {
  std::lock_guard lock(outcomes().mutex);
  outcomes().byUnit[adUnitId] = outcome;
}

Outcome outcomeFor(Format format, const std::string& adUnitId) {
  {
    // This scope ends before outcome() is called, which locks the same non-recursive mutex.
    std::lock_guard lock(outcomes().mutex);
    auto it = outcomes().byUnit.find(adUnitId);
    if (it != outcomes().byUnit.end()) return it->second;
  }
  return outcome(format);
}

void setVideoWatched(bool watched) {
  std::lock_guard lock(outcomes().mutex);
  outcomes().watched = watched;
}

bool videoWatched() {
  std::lock_guard lock(outcomes().mutex);
  return outcomes().watched;
}

void reset() {
  // Pending work goes first, so no old job is left to act on the state cleared below.
  dispatcher().reset();
  detail::resetOutcomes();
  detail::resetAds();
  detail::resetFallback();
  detail::resetServices();
  detail::resetOverlay();
}

}  // namespace rf::sdk
