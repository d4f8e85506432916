// The SDL2 audio device, the per-frame AudioSystem, the worker that makes
// clips in code, and install().
#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace rf::audio {

namespace {

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::string ms(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f ms", v);
  return buf;
}

// Without a device the mixer still runs, on the engine's real time, so that
// sounds finish and loops wrap as they would be heard.
class AudioSystem : public System {
 public:
  bool clocked = true;
  void endFrame() override;

 private:
  double owed_ = 0;
  float scratch_[2 * 512];
};

// The clips made in code, filled one after another on one worker thread.
struct Job {
  std::shared_ptr<AudioClip> clip;
  std::function<std::vector<float>()> make;
  bool early;
  bool onDemand = false;  // logged by name when made
};

struct State {
  bool installed = false;
  SDL_AudioDeviceID device = 0;
  AudioSystem system;

  std::mutex lock;
  std::condition_variable changed;
  std::deque<Job> jobs;
  std::vector<Job> onDemand;          // added by addOnDemand and not wanted yet
  int pending = 0, pendingEarly = 0;  // added and not yet filled
  bool stopping = false;
  std::thread worker;
  // Written by the worker under the lock, logged by the main thread.
  std::vector<std::string> errors, made;
  double earlyMs = 0, lateMs = 0;
  bool reportEarly = false, reportLate = false;
};

// Never destroyed: the worker and the device thread may outlive main().
State& state() {
  static State* s = new State();
  return *s;
}

void work(State& st) {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> l(st.lock);
      st.changed.wait(l, [&] { return st.stopping || !st.jobs.empty(); });
      if (st.jobs.empty()) return;
      job = std::move(st.jobs.front());
      st.jobs.pop_front();
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::string error;
    try {
      job.clip->publish(job.make());
    } catch (const std::exception& e) {
      error = e.what();
    }
#if defined(__GLIBC__)
    // Long clips are synthesised in tens of megabytes of float buffers,
    // freed now but kept by this thread's malloc arena: give them back
    // before the next clip and the game's own growth add to them.
    if (job.clip->frames() > 10 * kMixRate) malloc_trim(0);
#endif
    const double took = msSince(t0);
    {
      std::lock_guard<std::mutex> l(st.lock);
      if (!error.empty())
        st.errors.push_back("audio: the clip \"" + job.clip->name() + "\" could not be made (" + error +
                            "); it stays silent");
      (job.early ? st.earlyMs : st.lateMs) += took;
      --st.pending;
      if (job.early && --st.pendingEarly == 0) st.reportEarly = true;
      if (job.onDemand)
        st.made.push_back("audio: \"" + job.clip->name() + "\" made in " + ms(took) + " on a worker thread");
      else if (!job.early && std::none_of(st.jobs.begin(), st.jobs.end(),
                                          [](const Job& j) { return !j.early && !j.onDemand; }))
        st.reportLate = true;
    }
    st.changed.notify_all();
  }
}

void waitForEarly(State& st) {
  std::unique_lock<std::mutex> l(st.lock);
  st.changed.wait(l, [&] { return st.pendingEarly == 0; });
}

void AudioSystem::endFrame() {
  AudioSource::makeWantedClips();
  State& st = state();
  {
    std::lock_guard<std::mutex> l(st.lock);
    for (const std::string& e : st.errors) log::error(e);
    st.errors.clear();
    if (st.reportEarly) log::info("audio: effects made in " + ms(st.earlyMs) + " on a worker thread");
    if (st.reportLate) log::info("audio: later clips made in " + ms(st.lateMs) + " on a worker thread");
    for (const std::string& m : st.made) log::info(m);
    st.made.clear();
    st.reportEarly = st.reportLate = false;
  }
  if (!clocked) return;
  waitForEarly(st);
  owed_ += static_cast<double>(Time::unscaledDeltaTime()) * kMixRate;
  int frames = static_cast<int>(owed_);
  owed_ -= frames;
  while (frames > 0) {
    const int n = frames < 512 ? frames : 512;
    Mixer::get().render(scratch_, n);
    frames -= n;
  }
}

void callback(void*, Uint8* stream, int bytes) {
  Mixer::get().render(reinterpret_cast<float*>(stream), bytes / static_cast<int>(2 * sizeof(float)));
}

bool openDevice(State& st) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    log::warning(std::string("audio: SDL audio could not start (") + SDL_GetError() + "); sound is off");
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 512;  // about 12 ms a buffer
  want.callback = callback;
  // No changes allowed: SDL converts to whatever the hardware wants.
  st.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (st.device == 0) {
    log::warning(std::string("audio: no audio device (") + SDL_GetError() + "); sound is off");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(st.device, 0);
  log::info(std::string("audio: device open on the \"") + SDL_GetCurrentAudioDriver() + "\" driver");
  return true;
}

}  // namespace

void install(bool withDevice) {
  State& st = state();
  if (st.installed) return;
  st.installed = true;

  Registry::add<AudioSource>("AudioSource")
      .method<&AudioSource::play>()
      .method<&AudioSource::pause>()
      .method<&AudioSource::unPause>()
      .method<&AudioSource::stop>();

  st.system.clocked = !(withDevice && openDevice(st));
  Engine::get().addSystem(&st.system);
}

void shutdown() {
  State& st = state();
  if (st.device) {
    SDL_CloseAudioDevice(st.device);
    st.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (st.worker.joinable()) {
    {
      std::lock_guard<std::mutex> l(st.lock);
      st.stopping = true;
    }
    st.changed.notify_all();
    st.worker.join();
    std::lock_guard<std::mutex> l(st.lock);
    st.stopping = false;  // jobs added later start a new worker
  }
  Engine::get().removeSystem(&st.system);
  st.installed = false;  // a later install() starts again
}

void addSynthesized(const std::string& name, int channels, int frames, AudioClip::Storage storage,
                    std::function<std::vector<float>()> make, bool early) {
  State& st = state();
  auto clip = AudioClip::deferred(name, channels, frames, storage);
  Assets::add<AudioClip>(name, clip);
  {
    std::lock_guard<std::mutex> l(st.lock);
    st.jobs.push_back({clip, std::move(make), early});
    ++st.pending;
    if (early) ++st.pendingEarly;
    if (!st.worker.joinable()) st.worker = std::thread([&st] { work(st); });
  }
  st.changed.notify_all();
}

void addOnDemand(const std::string& name, int channels, int frames, AudioClip::Storage storage,
                 std::function<std::vector<float>()> make) {
  State& st = state();
  auto clip = AudioClip::deferred(name, channels, frames, storage);
  Assets::add<AudioClip>(name, clip);
  std::lock_guard<std::mutex> l(st.lock);
  st.onDemand.push_back({clip, std::move(make), false, true});
}

void want(const AudioClip& clip) {
  if (clip.ready()) return;
  State& st = state();
  {
    std::lock_guard<std::mutex> l(st.lock);
    auto it = std::find_if(st.onDemand.begin(), st.onDemand.end(),
                           [&](const Job& j) { return j.clip.get() == &clip; });
    if (it == st.onDemand.end()) return;  // queued already, or not made on demand
    st.jobs.push_back(std::move(*it));
    st.onDemand.erase(it);
    ++st.pending;
    if (!st.worker.joinable()) st.worker = std::thread([&st] { work(st); });
  }
  st.changed.notify_all();
}

void waitForClips() {
  AudioSource::makeWantedClips();
  State& st = state();
  std::unique_lock<std::mutex> l(st.lock);
  st.changed.wait(l, [&] { return st.pending == 0; });
}

bool deviceOpen() {
  return state().device != 0;
}

void setSuspended(bool suspended) {
  State& st = state();
  if (st.device) SDL_PauseAudioDevice(st.device, suspended ? 1 : 0);
}

}  // namespace rf::audio
