// Audio: clips, sources, the mixer, and the SDL2 audio device.
//
// Contract:
// - Everything runs at one mixer rate, kMixRate frames per second. A clip is
//   mono or stereo float samples at that rate (stereo interleaved L, R),
//   shared as an asset by name: Assets::get<AudioClip>("Click").
// - An AudioSource component plays one clip at a time. Its methods are for
//   the main thread only. play() starts the clip from the beginning and cuts
//   the sound this source was making; different sources overlap (they add).
//   pause() holds the position, unPause() resumes from it, stop() ends the
//   sound and rewinds. Pitch is a playback-speed factor (> 0): pitch 2 plays
//   an octave up, twice as fast, in half the time (linear interpolation).
//   Volume is a gain in 0..1 (values outside are clamped).
// - A source is heard only while its object is shown and the component is
//   enabled. Hiding it pauses what it was playing (the position is held);
//   showing it again resumes that sound. A source with playOnAwake starts its
//   clip from the beginning each time it is shown while it has nothing to
//   resume. play() on a hidden source arms the sound: it starts when shown.
//   isPlaying() is true only while the source is audible or about to be:
//   false when paused, stopped, finished or hidden.
// - setClip() with a different clip stops the current sound; play() is needed
//   to hear the new one.
// - The listener volume (0..1) scales the whole mix. The mix is stereo and
//   hard-limited to [-1, 1].
// - Mixer::render(out, frames) mixes every playing source into `out`
//   (interleaved stereo, 2 * frames floats, overwritten). It works a block at
//   a time: each voice adds the stretch up to its clip's end in one loop, and
//   a voice at volume 0 moves on without being added. With a device open
//   the device's audio thread calls it; otherwise the AudioSystem calls it
//   once per frame for the frame's real time and discards the result, so
//   sources still finish and loop on time, and tests may call it directly
//   to render offline, deterministically. It must not be called from two
//   threads at once.
// - Hand-over between threads: volume, pitch, loop and pause are atomics the
//   mixer reads at each render; play, stop and a change of clip are commands
//   the main thread queues (a short lock, never held while mixing), which the
//   mixer takes whole at the start of a render with a try-lock. Positions and
//   finished sounds come back through atomics. A change made while a render
//   is running takes effect by the next render.
// - A clip made on the worker thread (addSynthesized, addOnDemand) can be
//   played before it is ready: its source holds at the start, silent, and
//   begins once the samples are there. Playing an on-demand clip is what
//   has it made.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/object.h"

namespace rf {

constexpr int kMixRate = 44100;

class AudioClip {
 public:
  // How a clip keeps its samples: 32-bit floats, or 16-bit PCM for the long
  // music tracks (half the memory, inaudible at their level).
  enum class Storage { Float, Pcm16 };

  // A clip with its samples (interleaved when stereo). channels: 1 or 2.
  AudioClip(std::string name, int channels, std::vector<float> samples);
  // A clip of `frames` frames whose samples come later through publish().
  static std::shared_ptr<AudioClip> deferred(std::string name, int channels, int frames,
                                             Storage storage = Storage::Float);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frames() const { return frames_; }
  float length() const { return static_cast<float>(frames_) / kMixRate; }  // seconds
  Storage storage() const { return storage_; }
  bool ready() const { return ready_.load(std::memory_order_acquire); }
  // Sample i (interleaved when stereo) in -1..1; valid once ready().
  float sample(std::size_t i) const {
    return storage_ == Storage::Float ? samples_[i] : static_cast<float>(pcm_[i]) * kPcmToFloat;
  }
  // The raw samples of the clip's storage (the other is null); valid once ready().
  const float* floats() const { return storage_ == Storage::Float ? samples_.data() : nullptr; }
  const std::int16_t* pcm16() const { return storage_ == Storage::Pcm16 ? pcm_.data() : nullptr; }
  // Hands over the samples of a deferred clip (from any thread, once), in
  // -1..1 whatever the storage. Throws std::invalid_argument when the count
  // does not fit or the clip already has its samples.
  void publish(std::vector<float> samples);

  static constexpr float kPcmToFloat = 1.0f / 32767.0f;

 private:
  AudioClip(std::string name, int channels, int frames, Storage storage);
  std::string name_;
  int channels_;
  int frames_;
  Storage storage_;
  std::vector<float> samples_;
  std::vector<std::int16_t> pcm_;
  std::atomic<bool> ready_{false};
};

// Template fields:
//   { "type": "AudioSource", "clip": "EngineLoop", "volume": 0.8,
//     "pitch": 1, "loop": true, "playOnAwake": true, "enabled": true }
// clip names an AudioClip asset; volume must be in 0..1, pitch above 0.
// Defaults: no clip, volume 1, pitch 1, loop false, playOnAwake false,
// enabled true (a disabled source with playOnAwake sounds when enabled).
class AudioSource : public Component {
 public:
  AudioSource() = default;
  ~AudioSource() override;

  // Starts the clip from the beginning each time the source is shown while
  // it has nothing to resume.
  bool playOnAwake = false;

  void play();
  void pause();
  void unPause();
  void stop();
  bool isPlaying() const;
  // Seconds into the clip of the current sound (as of the latest render).
  float time() const;

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void setClip(std::shared_ptr<AudioClip> clip);
  float volume() const { return volume_; }
  void setVolume(float volume);
  float pitch() const { return pitch_; }
  // A pitch that is not a positive number is refused with a warning.
  void setPitch(float pitch);
  bool loop() const { return loop_; }
  void setLoop(bool loop);

  void onEnable() override;
  void onDisable() override;
  void load(FieldReader& reader) override;

  // Has the on-demand clips made (audio::want) that sources played since the
  // last call and still play, so a clip played and swapped for another in
  // the same frame (a scene's default track, then the chosen one) is never
  // made. The audio system calls it at the end of every frame, and
  // audio::waitForClips() before it waits. Main thread.
  static void makeWantedClips();

 private:
  int voice();            // the mixer voice, taken on first use; -1 if none is free
  void sendHold();        // tells the mixer whether the sound is held
  bool sounding() const;  // played, not stopped and not finished
  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1, pitch_ = 1;
  bool loop_ = false;
  bool playing_ = false;  // play() called and not stopped since
  bool paused_ = false;
  bool shown_ = false;  // object shown and component enabled
  bool held_ = true;    // what the mixer was last told
  uint64_t token_ = 0;  // identifies the current sound
  int voice_ = -1;
  bool noVoice_ = false;
  bool wanting_ = false;  // listed for makeWantedClips()
};

// The mixer: a fixed pool of voices, one per AudioSource.
class Mixer {
 public:
  static constexpr int kMaxVoices = 256;
  static Mixer& get();

  // Mixes into `out`: 2 * frames floats, interleaved stereo, overwritten.
  void render(float* out, int frames);

  void setListenerVolume(float volume);  // clamped to 0..1
  float listenerVolume() const { return listener_.load(std::memory_order_relaxed); }

  // --- used by AudioSource (main thread) ---
  // Sounds are events queued for the next render; volume, pitch, loop and
  // hold are levels the mixer reads at each render.
  int acquireVoice();  // -1 when every voice is taken
  void releaseVoice(int voice);
  void play(int voice, uint64_t token);
  void stop(int voice);
  void setClip(int voice, std::shared_ptr<const AudioClip> clip);
  void hold(int voice, bool held) { controls_[voice].held.store(held, std::memory_order_relaxed); }
  void setVolume(int voice, float volume) {
    controls_[voice].volume.store(volume, std::memory_order_relaxed);
  }
  void setPitch(int voice, float pitch) { controls_[voice].pitch.store(pitch, std::memory_order_relaxed); }
  void setLoop(int voice, bool loop) { controls_[voice].loop.store(loop, std::memory_order_relaxed); }
  uint64_t newToken() { return ++lastToken_; }
  // True once the sound `token` of `voice` ran to its end.
  bool finished(int voice, uint64_t token) const;
  // Position in frames of sound `token`, 0 before its first render.
  double position(int voice, uint64_t token) const;
  int voicesInUse() const { return inUse_; }
  // Commands waiting for a render (they pile up only while nothing renders).
  size_t queued();

 private:
  Mixer();
  struct Command {
    enum class Type { Release, Play, Stop, Clip } type;
    int voice;
    uint64_t token = 0;
    std::shared_ptr<const AudioClip> clip;
  };
  struct Voice {  // touched only by render
    std::shared_ptr<const AudioClip> clip;
    double pos = 0;
    uint64_t token = 0;
    float gain = 1, gainStep = 0, gainTarget = 1;
    int rampLeft = 0;
    bool playing = false;
  };
  struct Control {  // written by the main thread, read by render
    std::atomic<float> volume{1}, pitch{1};
    std::atomic<bool> loop{false}, held{true};
  };
  struct Report {  // written by render, read by the main thread
    std::atomic<uint64_t> finished{0};
    std::atomic<uint64_t> token{0};
    std::atomic<double> pos{0};
  };
  void push(Command c);
  void apply(const Command& c);
  // Adds one voice into `out`: interleaved stereo for a stereo clip, the
  // mono bus for a mono one.
  void mix(Voice& v, int index, float* out, int frames);

  static constexpr int kBlock = 1024;  // frames a render mixes at a time
  float bus_[kBlock];                  // render only: the mono voices' sum

  std::mutex queueLock_;
  std::vector<Command> queue_;    // filled by the main thread
  std::vector<Command> working_;  // drained by render
  std::vector<Voice> voices_;
  std::vector<int> live_;  // render only: the voices that play, in voice order
  std::unique_ptr<Control[]> controls_;
  std::unique_ptr<Report[]> reports_;
  std::vector<int> free_;  // main thread
  int inUse_ = 0;
  uint64_t lastToken_ = 0;
  std::atomic<float> listener_{1.0f};
};

namespace audio {

// Registers AudioSource for templates and adds the AudioSystem to the
// engine. withDevice opens the SDL audio device (the driver SDL picks, or
// $SDL_AUDIODRIVER); without one, or when it cannot be opened (logged), the
// mixer runs on the engine's frames. Calling it again does nothing (until
// shutdown()).
void install(bool withDevice);
// Closes the device and stops the worker. Call before leaving main(); an
// install() after it starts again.
void shutdown();

// A clip made in code: it is an asset named `name` at once (so sources can
// name it and play it, silent until ready), and `make` fills it with
// channels * frames samples on the audio worker thread, clips in the order
// they were added, off the path to the first frame. A mix without a device
// waits for the `early` clips (short effects) added before it, so a headless
// run hears them from its first frame, the same in every run. A `make` that
// throws leaves its clip silent (logged). The worker may still be running a
// `make` while the process exits and its statics are destroyed, so a `make`
// (and addOnDemand's) reads no static with a destructor: constant tables are
// plain arrays.
void addSynthesized(const std::string& name, int channels, int frames, AudioClip::Storage storage,
                    std::function<std::vector<float>()> make, bool early);
// A clip made in code only once it is wanted: it is an asset named `name` at
// once, silent, and `make` runs on the worker (after the clips queued before)
// at the end of the frame a source first plays it in, or when want() names
// it. Long clips that may never
// be heard, such as a music track not chosen, cost nothing until then.
// A source that plays it before it is made holds, silent, until it is.
void addOnDemand(const std::string& name, int channels, int frames, AudioClip::Storage storage,
                 std::function<std::vector<float>()> make);
// Queues the making of `clip` when it was added by addOnDemand() and is not
// queued yet; nothing for any other clip. A source's play() has it called
// at the end of the frame (AudioSource::makeWantedClips).
void want(const AudioClip& clip);
// Waits until every clip queued so far is ready, on-demand clips that
// sources play included. Main thread.
void waitForClips();
// True when install() opened a device.
bool deviceOpen();
// Pauses (true) or resumes the device, e.g. while the app is in the background.
void setSuspended(bool suspended);

}  // namespace audio
}  // namespace rf
