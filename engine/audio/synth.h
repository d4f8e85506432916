// Building blocks of the game's synthesised sounds: oscillators, envelopes,
// filters, a seeded noise source and a loopable buffer that notes are
// written into. Times are in seconds, frequencies in Hz, at kMixRate.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/audio/audio.h"

namespace rf::audio::synth {

constexpr double kRate = kMixRate;
constexpr double kPi = 3.14159265358979323846;

inline int framesOf(double seconds) {
  return static_cast<int>(std::lround(seconds * kRate));
}
// Equal-tempered pitch of a MIDI note number (69 = A4 = 440 Hz).
inline double midiHz(double note) {
  return 440.0 * std::exp2((note - 69.0) / 12.0);
}

namespace detail {
constexpr int kSineTable = 4096;
extern const float* const sineTable;  // kSineTable + 1 entries, one period
}  // namespace detail

// sin(2*pi*cycles) from a table with linear interpolation; any real argument.
inline float sine(double cycles) {
  const double x = cycles * detail::kSineTable;
  long long whole = static_cast<long long>(x);  // toward zero
  if (x < static_cast<double>(whole)) --whole;  // floor, without a libm call
  const float f = static_cast<float>(x - static_cast<double>(whole));
  const int i = static_cast<int>(whole & (detail::kSineTable - 1));
  const float* t = detail::sineTable;
  return t[i] + (t[i + 1] - t[i]) * f;
}

// sum of amp[k-1] * sin(2*pi*k*cycles) for k = 1..count, by the Chebyshev
// recurrence sin((k+1)x) = 2 cos(x) sin(kx) - sin((k-1)x): two table reads
// for any number of harmonics.
inline float harmonics(double cycles, const float* amp, int count) {
  const float s1 = sine(cycles), c2 = 2 * sine(cycles + 0.25);
  float prev = 0, cur = s1, sum = 0;
  for (int k = 0; k < count; ++k) {
    sum += amp[k] * cur;
    const float next = c2 * cur - prev;
    prev = cur;
    cur = next;
  }
  return sum;
}

// A small, fast, seeded generator: the same seed gives the same sound.
struct Rng {
  explicit Rng(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
  uint32_t next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
  float bipolar() { return uniform() * 2.0f - 1.0f; }                                 // [-1, 1)
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  uint32_t s;
};

// One-pole low-pass filter.
struct LowPass {
  float z = 0, a = 1;
  void cutoff(double hz) { a = static_cast<float>(1.0 - std::exp(-2.0 * kPi * hz / kRate)); }
  float operator()(float x) { return z += a * (x - z); }
};

// An envelope stepped once per sample: a linear rise over `attack`, full
// level until `holdEnd` (seconds from the start), then an exponential decay
// with time constant `tau`. A pluck holds for no time: holdEnd <= attack.
class Env {
 public:
  Env(double attack, double holdEnd, double tau)
      : attack_(std::max(1, framesOf(attack))),
        hold_(framesOf(holdEnd)),
        k_(static_cast<float>(std::exp(-1.0 / (tau * kRate)))) {}
  static Env pluck(double attack, double tau) { return Env(attack, 0, tau); }
  float next() {
    float v;
    if (i_ < attack_) {
      v = static_cast<float>(i_) / attack_;
    } else if (i_ < hold_) {
      v = 1;
    } else {
      v = level_;
      level_ *= k_;
    }
    ++i_;
    return v;
  }
  // Past its hold and 60 dB down: the rest of the note is inaudible.
  bool silent() const { return i_ >= attack_ && i_ >= hold_ && level_ < 1e-3f; }

 private:
  int attack_, hold_, i_ = 0;
  float k_, level_ = 1;
};

// exp(-t / tau), stepped once per sample.
struct Decay {
  explicit Decay(double tau) : k(std::exp(-1.0 / (tau * kRate))) {}
  double next() {
    const double r = v;
    v *= k;
    return r;
  }
  double k, v = 1;
};

// Channel gains for a position -1 (left) .. 1 (right), equal power; centre is 1, 1.
struct Pan {
  float l = 1, r = 1;
};
inline Pan panAt(double p) {
  const double th = (p + 1) * kPi / 4;
  return {static_cast<float>(std::cos(th) * 1.41421356), static_cast<float>(std::sin(th) * 1.41421356)};
}

// A stereo or mono buffer of samples. With wrap on, writes past the end come
// back at the start, so the tails of the last notes fall over the first ones
// and the buffer loops without a seam.
class Buffer {
 public:
  Buffer(double seconds, int channels, bool wrap)
      : frames_(framesOf(seconds)),
        channels_(channels),
        wrap_(wrap),
        data_(static_cast<size_t>(frames_) * channels, 0.0f) {}
  int frames() const { return frames_; }
  int channels() const { return channels_; }
  // Adds a sample at frame f (a mono buffer ignores the pan).
  void add(long f, float x, Pan pan = {}) {
    if (wrap_) {
      if (f >= frames_ || f < 0) {
        f %= frames_;
        if (f < 0) f += frames_;
      }
    } else if (f < 0 || f >= frames_) {
      return;
    }
    if (channels_ == 1) {
      data_[f] += x;
    } else {
      data_[2 * f] += x * pan.l;
      data_[2 * f + 1] += x * pan.r;
    }
  }
  float* data() { return data_.data(); }
  std::vector<float>& samples() { return data_; }
  // Scales so that the loudest sample is `peak`.
  void normalize(float peak);
  // Soft saturation of the buffer scaled to a peak of 1: about
  // tanh(drive * x) / tanh(drive).
  void saturate(float drive);

 private:
  int frames_;
  int channels_;
  bool wrap_;
  std::vector<float> data_;
};

// Fades the first `in` and last `out` seconds to silence so a clip starts and
// ends without a click.
void fadeEdges(Buffer& b, double in, double out);

}  // namespace rf::audio::synth
