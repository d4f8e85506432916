// The mixer: voices fed by AudioSource commands, mixed into stereo frames.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/audio/audio.h"

namespace rf {

namespace {
// Frames over which a change of volume glides, so a sounding voice does not click.
constexpr int kVolumeRamp = 64;
}  // namespace

// Fixes the clip's shape but gives it no samples: ready_ is not set here, and render() skips a
// voice whose clip is not ready.
AudioClip::AudioClip(std::string name, int channels, int frames, Storage storage)
    : name_(std::move(name)), channels_(channels), frames_(frames), storage_(storage) {
  if (channels != 1 && channels != 2)
    throw std::invalid_argument("audio clip \"" + name_ + "\": " + std::to_string(channels) +
                                " channels (1 or 2 expected)");
  if (frames < 0) throw std::invalid_argument("audio clip \"" + name_ + "\": negative length");
}

// Delegates with a length of 0 so that the channel count is checked before it divides: 6 stereo
// samples give 3 frames, 7 are refused.
AudioClip::AudioClip(std::string name, int channels, std::vector<float> samples)
    : AudioClip(std::move(name), channels, 0, Storage::Float) {
  if (samples.size() % static_cast<size_t>(channels_) != 0)
    throw std::invalid_argument("audio clip \"" + name_ + "\": " + std::to_string(samples.size()) +
                                " samples do not make whole stereo frames");
  frames_ = static_cast<int>(samples.size() / static_cast<size_t>(channels_));
  samples_ = std::move(samples);
  // Stored last, with release order, so that a thread seeing the flag through an acquire load also
  // sees the samples and the length.
  ready_.store(true, std::memory_order_release);
}

std::shared_ptr<AudioClip> AudioClip::deferred(std::string name, int channels, int frames, Storage storage) {
  return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), channels, frames, storage));
}

// Gives a deferred clip its samples, once, and holds the maker to the promised length: 100 stereo
// frames need exactly 200 samples. A wrong count throws and leaves the clip not ready.
void AudioClip::publish(std::vector<float> samples) {
  if (ready()) throw std::invalid_argument("audio clip \"" + name_ + "\" already has its samples");
  if (samples.size() != static_cast<size_t>(frames_) * static_cast<size_t>(channels_))
    throw std::invalid_argument("audio clip \"" + name_ + "\": " + std::to_string(samples.size()) +
                                " samples for " + std::to_string(frames_) + " frames of " +
                                std::to_string(channels_) + " channel(s)");
  if (storage_ == Storage::Float) {
    samples_ = std::move(samples);
  } else {
    // Clamping before scaling keeps each value within 16 bits: 1.5 becomes 32767, 0.5 becomes
    // 16384 and -1 becomes -32767.
    pcm_.resize(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
      pcm_[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  }
  ready_.store(true, std::memory_order_release);
}

Mixer& Mixer::get() {
  // Never destroyed: the device thread may still render while the process exits.
  static Mixer* m = new Mixer();
  return *m;
}

// Both vectors are reserved because render() swaps them, so either may be the one push() fills.
// The free list is filled backwards so that voice 0 is handed out first.
Mixer::Mixer() : voices_(kMaxVoices), controls_(new Control[kMaxVoices]), reports_(new Report[kMaxVoices]) {
  queue_.reserve(256);
  working_.reserve(256);
  free_.reserve(kMaxVoices);
  for (int i = kMaxVoices - 1; i >= 0; --i) free_.push_back(i);
}

void Mixer::setListenerVolume(float volume) {
  if (!(volume >= 0)) volume = 0;  // NaN too
  listener_.store(std::min(volume, 1.0f), std::memory_order_relaxed);
}

// Returns -1 when every voice is taken. The controls are reset here, while the clip and position
// of the last owner are cleared by the Release command queued in releaseVoice().
int Mixer::acquireVoice() {
  if (free_.empty()) return -1;
  int v = free_.back();
  free_.pop_back();
  ++inUse_;
  Control& c = controls_[v];
  c.volume.store(1, std::memory_order_relaxed);
  c.pitch.store(1, std::memory_order_relaxed);
  c.loop.store(false, std::memory_order_relaxed);
  c.held.store(true, std::memory_order_relaxed);
  return v;
}

// The index is free again before the mixer has applied the Release. That works because the queue
// keeps its order: commands from the next owner land behind the Release and meet a blank voice.
void Mixer::releaseVoice(int voice) {
  controls_[voice].held.store(true, std::memory_order_relaxed);  // silent from the next render on
  push({Command::Type::Release, voice, 0, nullptr});
  free_.push_back(voice);
  --inUse_;
}

void Mixer::play(int voice, uint64_t token) {
  push({Command::Type::Play, voice, token, nullptr});
}
void Mixer::stop(int voice) {
  push({Command::Type::Stop, voice, 0, nullptr});
}
void Mixer::setClip(int voice, std::shared_ptr<const AudioClip> clip) {
  push({Command::Type::Clip, voice, 0, std::move(clip)});
}

// Compares tokens rather than a flag, so the end of an earlier play on this voice does not count
// as the end of the current one.
bool Mixer::finished(int voice, uint64_t token) const {
  return reports_[voice].finished.load(std::memory_order_acquire) == token;
}

// In frames of the clip, and 0 until the mixer has rendered this play. Reading the token first,
// with acquire order, pairs with mix(), which stores the position before the token.
double Mixer::position(int voice, uint64_t token) const {
  const Report& r = reports_[voice];
  if (r.token.load(std::memory_order_acquire) != token) return 0;
  return r.pos.load(std::memory_order_relaxed);
}

size_t Mixer::queued() {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queue_.size();
}

void Mixer::push(Command c) {
  std::lock_guard<std::mutex> lock(queueLock_);
  queue_.push_back(std::move(c));
}

// Runs inside render() after the queue lock is released, so pushing threads are not held up while
// voices change.
void Mixer::apply(const Command& c) {
  Voice& v = voices_[c.voice];
  switch (c.type) {
    case Command::Type::Release:
      v = Voice{};
      break;
    case Command::Type::Play:
      v.playing = true;
      v.pos = 0;
      v.token = c.token;
      // A new play starts at its volume at once; without this it would glide from the gain the
      // voice had before.
      v.gain = v.gainTarget = controls_[c.voice].volume.load(std::memory_order_relaxed);
      v.rampLeft = 0;
      break;
    case Command::Type::Stop:
      v.playing = false;
      v.pos = 0;
      break;
    case Command::Type::Clip:
      v.clip = c.clip;
      v.playing = false;
      v.pos = 0;
      break;
  }
}

void Mixer::render(float* out, int frames) {
  if (frames <= 0) return;
  {
    // Never wait for the main thread: a busy queue is taken at the next render.
    std::unique_lock<std::mutex> lock(queueLock_, std::try_to_lock);
    // working_ is empty here, since each render clears it, so the swap hands push() an empty
    // vector. If the lock is busy, no command is applied this time.
    if (lock.owns_lock()) working_.swap(queue_);
  }
  for (const Command& c : working_) apply(c);
  // Clearing here may drop the last reference of a clip; clips are assets
  // kept by the registry, so that is rare and only frees memory.
  working_.clear();

  std::fill(out, out + 2 * static_cast<size_t>(frames), 0.0f);
  for (int i = 0; i < kMaxVoices; ++i) {
    Voice& v = voices_[i];
    // A skipped voice keeps its position, so a paused sound resumes where it was and a clip still
    // being made starts from its beginning once ready.
    if (!v.playing || controls_[i].held.load(std::memory_order_relaxed) || !v.clip || !v.clip->ready())
      continue;
    mix(v, i, out, frames);
  }
  const float master = listener_.load(std::memory_order_relaxed);
  for (size_t i = 0, n = 2 * static_cast<size_t>(frames); i < n; ++i)
    out[i] = std::clamp(out[i] * master, -1.0f, 1.0f);
}

void Mixer::mix(Voice& v, int index, float* out, int frames) {
  const AudioClip& clip = *v.clip;
  const int n = clip.frames();
  const float* fs = clip.floats();
  const std::int16_t* ps = clip.pcm16();
  auto s = [fs, ps](int k) { return fs ? fs[k] : static_cast<float>(ps[k]) * AudioClip::kPcmToFloat; };
  const bool stereo = clip.channels() == 2;
  const Control& ctl = controls_[index];
  const double step = ctl.pitch.load(std::memory_order_relaxed);
  const bool loop = ctl.loop.load(std::memory_order_relaxed);
  const float target = ctl.volume.load(std::memory_order_relaxed);
  // A change from 1 to 0.5 sets a step of -0.5 / 64 per frame. A change during a glide starts a
  // new one from the current gain.
  if (target != v.gainTarget) {
    v.gainTarget = target;
    v.rampLeft = kVolumeRamp;
    v.gainStep = (target - v.gain) / kVolumeRamp;
  }
  double pos = v.pos;
  // An empty clip ends at once, even when looping, which also keeps fmod() below from dividing by
  // 0.
  bool ended = n == 0;
  for (int f = 0; f < frames && !ended; ++f) {
    if (pos >= n) {
      if (!loop) {
        ended = true;
        break;
      }
      // Keeps the fraction, so a loop stays in time: with 100 frames, 100.5 becomes 0.5. fmod()
      // also copes with a step longer than the clip.
      pos = std::fmod(pos, static_cast<double>(n));
    }
    const int i0 = static_cast<int>(pos);
    const float t = static_cast<float>(pos - i0);
    // The sample after the last is the first again when looping, else silence.
    const int i1 = i0 + 1 < n ? i0 + 1 : (loop ? 0 : -1);
    float l, r;
    if (stereo) {
      const float l0 = s(2 * i0), r0 = s(2 * i0 + 1);
      const float l1 = i1 >= 0 ? s(2 * i1) : 0.0f, r1 = i1 >= 0 ? s(2 * i1 + 1) : 0.0f;
      l = l0 + (l1 - l0) * t;
      r = r0 + (r1 - r0) * t;
    } else {
      const float a = s(i0), b = i1 >= 0 ? s(i1) : 0.0f;
      l = r = a + (b - a) * t;
    }
    if (v.rampLeft > 0) {
      // The last step takes the target itself, so rounding in the added steps leaves no error
      // behind.
      v.gain = --v.rampLeft == 0 ? v.gainTarget : v.gain + v.gainStep;
    }
    out[2 * f] += l * v.gain;
    out[2 * f + 1] += r * v.gain;
    pos += step;
  }
  // Reports a clip that ran out exactly at the end of this buffer now, not one render later.
  if (!ended && pos >= n && !loop) ended = true;
  v.pos = pos;
  Report& rep = reports_[index];
  rep.pos.store(ended ? static_cast<double>(n) : pos, std::memory_order_relaxed);
  rep.token.store(v.token, std::memory_order_release);
  if (ended) {
    v.playing = false;
    v.pos = 0;
    rep.finished.store(v.token, std::memory_order_release);
  }
}

}  // namespace rf
