// The SDL2 audio device, the per-frame AudioSystem and install().
#include <SDL.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/audio/audio.h"
#include "engine/audio/clips.h"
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

struct State {
  bool installed = false;
  SDL_AudioDeviceID device = 0;
  std::thread worker;
  std::vector<std::shared_ptr<AudioClip>> music;
  std::atomic<bool> musicDone{false};
  std::atomic<double> musicMs{0};
  std::string musicError;  // written by the worker before musicDone
  bool musicLogged = false;
  AudioSystem system;
};

// Never destroyed: the worker and the device thread may outlive main().
State& state() {
  static State* s = new State();
  return *s;
}

void AudioSystem::endFrame() {
  State& st = state();
  if (!st.musicLogged && st.musicDone.load(std::memory_order_acquire)) {
    st.musicLogged = true;
    if (!st.musicError.empty())
      log::error("audio: the music could not be made (" + st.musicError + "); it stays silent");
    else
      log::info("audio: music made in " + ms(st.musicMs.load()) + " on a worker thread");
  }
  if (!clocked) return;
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
      .method("play", &AudioSource::play)
      .method("pause", &AudioSource::pause)
      .method("unPause", &AudioSource::unPause)
      .method("stop", &AudioSource::stop);

  const auto t0 = std::chrono::steady_clock::now();
  for (auto& c : makeEffects()) Assets::add<AudioClip>(c->name(), c);
  const double effectsMs = msSince(t0);

  // The music takes longer than the rest: its clips exist at once (so that
  // sources can name them) and fill on a worker thread.
  st.music = {AudioClip::deferred("Music1", 2, musicFrames(1), AudioClip::Storage::Pcm16),
              AudioClip::deferred("Music2", 2, musicFrames(2), AudioClip::Storage::Pcm16)};
  for (auto& c : st.music) Assets::add<AudioClip>(c->name(), c);
  st.worker = std::thread([clips = st.music, &st] {
    const auto m0 = std::chrono::steady_clock::now();
    try {
      for (int i = 0; i < 2; ++i) {
        clips[i]->publish(makeMusic(i + 1));
#if defined(__GLIBC__)
        // Each track is synthesised in tens of megabytes of float buffers,
        // freed now but kept by this thread's malloc arena: give them back
        // before the next track and the game's own growth add to them.
        malloc_trim(0);
#endif
      }
    } catch (const std::exception& e) {
      st.musicError = e.what();  // logged by the main thread; the clip stays silent
    }
    st.musicMs.store(msSince(m0));
    st.musicDone.store(true, std::memory_order_release);
  });
  log::info("audio: effects made in " + ms(effectsMs));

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
  if (st.worker.joinable()) st.worker.join();
  Engine::get().removeSystem(&st.system);
}

void waitForClips() {
  State& st = state();
  if (st.worker.joinable()) st.worker.join();
}

bool deviceOpen() {
  return state().device != 0;
}

void setSuspended(bool suspended) {
  State& st = state();
  if (st.device) SDL_PauseAudioDevice(st.device, suspended ? 1 : 0);
}

}  // namespace rf::audio
