// Synthesis building blocks: the sine table and buffer finishing.
#include "engine/audio/synth.h"

#include <algorithm>
#include <array>

namespace rf::audio::synth {

namespace {
// The extra last entry closes the period, so sine() can read t[i + 1] at i = 4095 without
// wrapping.
std::array<float, detail::kSineTable + 1> makeTable() {
  std::array<float, detail::kSineTable + 1> a{};
  for (int i = 0; i <= detail::kSineTable; ++i)
    a[i] = static_cast<float>(std::sin(2 * kPi * i / detail::kSineTable));
  return a;
}
const std::array<float, detail::kSineTable + 1> table = makeTable();
}  // namespace

const float* const detail::sineTable = table.data();

// A peak of 0.5 with a target of 0.9 scales by 1.8. A silent buffer is left alone, as there is
// nothing to divide by.
void Buffer::normalize(float peak) {
  float m = 0;
  for (float x : data_) m = std::max(m, std::fabs(x));
  if (m <= 0) return;
  const float g = peak / m;
  for (float& x : data_) x *= g;
}

void Buffer::saturate(float drive) {
  // A rational approximation of tanh, close for |x| <= 3 and flat beyond.
  auto soft = [](float x) {
    x = std::clamp(x, -3.0f, 3.0f);
    return x * (27 + x * x) / (27 + 9 * x * x);
  };
  normalize(1);
  // Brings the peak back to 1: a drive of 1 gives 28 / 36, so k is about 1.286.
  const float k = 1.0f / soft(drive);
  for (float& x : data_) x = soft(drive * x) * k;
}

// A fade of 4 frames scales by 0, 0.25, 0.5 and 0.75. Fades longer than the buffer are cut to its
// length.
void fadeEdges(Buffer& b, double in, double out) {
  const int c = b.channels();
  float* d = b.data();
  const int fin = std::min(framesOf(in), b.frames()), fout = std::min(framesOf(out), b.frames());
  for (int i = 0; i < fin; ++i)
    for (int k = 0; k < c; ++k) d[i * c + k] *= static_cast<float>(i) / fin;
  for (int i = 0; i < fout; ++i) {
    const int f = b.frames() - 1 - i;
    for (int k = 0; k < c; ++k) d[f * c + k] *= static_cast<float>(i) / fout;
  }
}

}  // namespace rf::audio::synth
