// The mixer: voices fed by AudioSource commands, mixed into stereo frames.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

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

Mixer::Mixer() : voices_(kMaxVoices), controls_(new Control[kMaxVoices]), reports_(new Report[kMaxVoices]) {
  queue_.reserve(256);
  working_.reserve(256);
  live_.reserve(kMaxVoices);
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

void Mixer::apply(const Command& c) {
  Voice& v = voices_[c.voice];
  switch (c.type) {
    case Command::Type::Release:
      v = Voice{};
      break;
    case Command::Type::Play:
      if (!v.playing) {
        // Kept in voice order, so the voices add up in the same order always.
        auto at = std::lower_bound(live_.begin(), live_.end(), c.voice);
        if (at == live_.end() || *at != c.voice) live_.insert(at, c.voice);
      }
      v.playing = true;
      v.pos = 0;
      v.token = c.token;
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

namespace {

// out[2f], out[2f + 1] = (out + bus[f]) * master, limited to [-1, 1]: the
// mono bus goes to both channels. Without stereo voices (kAdd false) the
// output is not read, only written. Four frames at a time with vector
// instructions where the processor has them (a NaN comes out as -1 there).
template <bool kAdd>
void finish(float* out, const float* bus, int frames, float master) {
  int f = 0;
#if defined(__SSE2__)
  const __m128 m = _mm_set1_ps(master), lo = _mm_set1_ps(-1.0f), hi = _mm_set1_ps(1.0f);
  for (; f + 4 <= frames; f += 4) {
    const __m128 b = _mm_loadu_ps(bus + f);
    __m128 a = _mm_unpacklo_ps(b, b), c = _mm_unpackhi_ps(b, b);
    if constexpr (kAdd) {
      a = _mm_add_ps(_mm_loadu_ps(out + 2 * f), a);
      c = _mm_add_ps(_mm_loadu_ps(out + 2 * f + 4), c);
    }
    _mm_storeu_ps(out + 2 * f, _mm_min_ps(_mm_max_ps(_mm_mul_ps(a, m), lo), hi));
    _mm_storeu_ps(out + 2 * f + 4, _mm_min_ps(_mm_max_ps(_mm_mul_ps(c, m), lo), hi));
  }
#elif defined(__ARM_NEON)
  const float32x4_t m = vdupq_n_f32(master), lo = vdupq_n_f32(-1.0f), hi = vdupq_n_f32(1.0f);
  for (; f + 4 <= frames; f += 4) {
    const float32x4_t b = vld1q_f32(bus + f);
    const float32x4x2_t z = vzipq_f32(b, b);
    float32x4_t a = z.val[0], c = z.val[1];
    if constexpr (kAdd) {
      a = vaddq_f32(vld1q_f32(out + 2 * f), a);
      c = vaddq_f32(vld1q_f32(out + 2 * f + 4), c);
    }
    vst1q_f32(out + 2 * f, vminq_f32(vmaxq_f32(vmulq_f32(a, m), lo), hi));
    vst1q_f32(out + 2 * f + 4, vminq_f32(vmaxq_f32(vmulq_f32(c, m), lo), hi));
  }
#endif
  for (; f < frames; ++f)
    for (int k = 0; k < 2; ++k) {
      const float x = ((kAdd ? out[2 * f + k] : 0.0f) + bus[f]) * master;
      out[2 * f + k] = x < -1.0f ? -1.0f : (x > 1.0f ? 1.0f : x);
    }
}

}  // namespace

void Mixer::render(float* out, int frames) {
  if (frames <= 0) return;
  {
    // Never wait for the main thread: a busy queue is taken at the next render.
    std::unique_lock<std::mutex> lock(queueLock_, std::try_to_lock);
    if (lock.owns_lock()) working_.swap(queue_);
  }
  for (const Command& c : working_) apply(c);
  // Clearing here may drop the last reference of a clip; clips are assets
  // kept by the registry, so that is rare and only frees memory.
  working_.clear();

  // Only the voices that play are visited, in voice order (the order the
  // sum is made in); a voice that stopped leaves the list here.
  size_t keep = 0;
  for (const int i : live_)
    if (voices_[i].playing) live_[keep++] = i;
  live_.resize(keep);

  const float master = listener_.load(std::memory_order_relaxed);
  for (int done = 0; done < frames; done += kBlock) {
    const int n = std::min(kBlock, frames - done);
    float* o = out + 2 * static_cast<size_t>(done);
    // Mono voices add into one mono bus, stereo voices into the output
    // (cleared for the first of them); the bus goes to both channels in the
    // last pass.
    std::memset(bus_, 0, static_cast<size_t>(n) * sizeof(float));
    bool stereo = false;
    for (const int i : live_) {
      Voice& v = voices_[i];
      if (!v.playing || controls_[i].held.load(std::memory_order_relaxed) || !v.clip || !v.clip->ready())
        continue;
      if (v.clip->channels() == 2 && !stereo) {
        std::memset(o, 0, 2 * static_cast<size_t>(n) * sizeof(float));
        stereo = true;
      }
      mix(v, i, v.clip->channels() == 2 ? o : bus_, n);
    }
    stereo ? finish<true>(o, bus_, n, master) : finish<false>(o, bus_, n, master);
  }
}

namespace {

// Sample k of a clip's storage in -1..1.
inline float sampleAt(const float* s, std::int64_t k) {
  return s[k];
}
inline float sampleAt(const std::int16_t* s, std::int64_t k) {
  return static_cast<float>(s[k]) * AudioClip::kPcmToFloat;
}

// Adds `frames` frames of a clip played at its own rate from whole frame
// `first`, at gain `g`: no interpolation, a loop the compiler vectorises.
// C channels, into a bus of as many.
template <class S, int C>
void addStraight(const S* s, size_t first, float g, float* out, int frames) {
  const S* p = s + first * C;
  for (std::int64_t k = 0, n = std::int64_t{frames} * C; k < n; ++k) out[k] += sampleAt(p, k) * g;
}

// Adds `frames` frames read at `pos`, `pos + step`, ... between two samples
// each (linear interpolation), at gain `g`; returns the position after them.
// Every position read must have its next sample inside the clip.
template <class S, int C>
double addResampled(const S* s, double pos, double step, float g, float* out, int frames) {
  // Signed conversions: one instruction each way, where unsigned ones take several.
#pragma GCC unroll 4
  for (int f = 0; f < frames; ++f, pos += step) {
    const std::int64_t i0 = static_cast<std::int64_t>(pos);
    const float t = static_cast<float>(pos - static_cast<double>(i0));
    if constexpr (C == 1) {
      const float a = sampleAt(s, i0), b = sampleAt(s, i0 + 1);
      out[f] += (a + (b - a) * t) * g;
    } else {
      const float l0 = sampleAt(s, 2 * i0), r0 = sampleAt(s, 2 * i0 + 1);
      const float l1 = sampleAt(s, 2 * i0 + 2), r1 = sampleAt(s, 2 * i0 + 3);
      out[2 * f] += (l0 + (l1 - l0) * t) * g;
      out[2 * f + 1] += (r0 + (r1 - r0) * t) * g;
    }
  }
  return pos;
}

// How many of the next `limit` frames, read from `pos` on by `step`, have
// their next sample inside a clip of `n` frames (no end to handle).
int framesInside(double pos, double step, int n, int limit) {
  const double last = static_cast<double>(n - 1);
  if (!(pos < last)) return 0;
  const double want = std::ceil((last - pos) / step);
  int run = want < limit ? static_cast<int>(want) : limit;
  while (run > 0 && pos + (run - 1) * step >= last) --run;  // rounding at the boundary
  return run;
}

#if defined(__SSE2__)
// The resampling of a mono float clip four frames at a time: positions in
// single precision from the run's first whole frame, each pair of samples
// read as one 64-bit load. Returns how many frames it did (a multiple of 4);
// it stops a sample short of the clip's last, clear of single-precision
// rounding.
int addResampledMono4(const float* s, int n, double pos, double step, float g, float* out, int frames) {
  const int count = framesInside(pos, step, n - 1, frames) & ~3;
  if (count == 0) return 0;
  const std::int64_t first = static_cast<std::int64_t>(pos);
  const float* base = s + first;
  const __m128 stepv = _mm_set1_ps(static_cast<float>(step)),
               fracv = _mm_set1_ps(static_cast<float>(pos - static_cast<double>(first))), gv = _mm_set1_ps(g),
               four = _mm_set1_ps(4);
  __m128 fv = _mm_setr_ps(0, 1, 2, 3);
  alignas(16) int idx[4];
  auto pair = [base](int i) { return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(base + i))); };
  for (int f = 0; f < count; f += 4, fv = _mm_add_ps(fv, four)) {
    const __m128 p = _mm_add_ps(_mm_mul_ps(fv, stepv), fracv);
    const __m128i i = _mm_cvttps_epi32(p);
    const __m128 t = _mm_sub_ps(p, _mm_cvtepi32_ps(i));
    _mm_store_si128(reinterpret_cast<__m128i*>(idx), i);
    const __m128 p01 = _mm_unpacklo_ps(pair(idx[0]), pair(idx[1]));  // a0 a1 b0 b1
    const __m128 p23 = _mm_unpacklo_ps(pair(idx[2]), pair(idx[3]));  // a2 a3 b2 b3
    const __m128 a = _mm_movelh_ps(p01, p23), b = _mm_movehl_ps(p23, p01);
    const __m128 x = _mm_mul_ps(_mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), t)), gv);
    _mm_storeu_ps(out + f, _mm_add_ps(_mm_loadu_ps(out + f), x));
  }
  return count;
}
#endif

template <class S, int C>
double addRun(const S* s, [[maybe_unused]] int n, double pos, double step, float g, float* out, int frames) {
  if (step == 1.0 && pos == static_cast<double>(static_cast<size_t>(pos))) {
    addStraight<S, C>(s, static_cast<size_t>(pos), g, out, frames);
    return pos + frames;
  }
#if defined(__SSE2__)
  if constexpr (C == 1 && std::is_same_v<S, float>) {
    const int done = addResampledMono4(s, n, pos, step, g, out, frames);
    if (done > 0) {
      pos += done * step;
      out += done;
      frames -= done;
    }
  }
#endif
  return addResampled<S, C>(s, pos, step, g, out, frames);
}

}  // namespace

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
  if (target != v.gainTarget) {
    v.gainTarget = target;
    v.rampLeft = kVolumeRamp;
    v.gainStep = (target - v.gain) / kVolumeRamp;
  }
  // A voice at volume 0 only moves on: its sound is skipped, not added.
  const bool silent = v.rampLeft == 0 && v.gain == 0;
  double pos = v.pos;
  bool ended = n == 0;
  for (int f = 0; f < frames && !ended;) {
    if (pos >= n) {
      if (!loop) {
        ended = true;
        break;
      }
      pos = std::fmod(pos, static_cast<double>(n));
    }
    // The frames up to the clip's last sample, at a steady gain, in one run.
    if (v.rampLeft == 0) {
      if (const int run = framesInside(pos, step, n, frames - f); run > 0) {
        if (silent) {
          pos += run * step;
        } else {
          float* o = out + (stereo ? 2 : 1) * static_cast<size_t>(f);
          if (fs)
            pos = stereo ? addRun<float, 2>(fs, n, pos, step, v.gain, o, run)
                         : addRun<float, 1>(fs, n, pos, step, v.gain, o, run);
          else
            pos = stereo ? addRun<std::int16_t, 2>(ps, n, pos, step, v.gain, o, run)
                         : addRun<std::int16_t, 1>(ps, n, pos, step, v.gain, o, run);
        }
        f += run;
        continue;
      }
    }
    // One frame at a time: while the gain glides, and at the clip's end.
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
      v.gain = --v.rampLeft == 0 ? v.gainTarget : v.gain + v.gainStep;
    }
    if (!silent && stereo) {
      out[2 * f] += l * v.gain;
      out[2 * f + 1] += r * v.gain;
    } else if (!silent) {
      out[f] += l * v.gain;
    }
    pos += step;
    ++f;
  }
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
