// The game's sounds, synthesised with the engine's helpers: effects and two
// loopable music tracks. Everything is seeded, so every start-up makes the
// same samples.
#include "game/content/sounds.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/audio/synth.h"

namespace rf::game {

using namespace audio::synth;

namespace {

// --- effects ---------------------------------------------------------------

void addBell(Buffer& b, double at, double hz, double tau, float vel);

// A single-cylinder four-stroke: it fires once every two turns (30 Hz at
// pitch 1, where the crank turns 60 times a second), and each firing rings
// the exhaust, whose two resonances (about 140 Hz and 460 Hz) shape the
// harmonics of the firing rate. Over that a thinner mechanical whine at the
// turn's harmonics and a little intake noise gated by the firings. The
// bike's pitch plays it faster or slower, so every harmonic follows the
// revs. Every part repeats a whole number of times in the 0.5 s loop.
void engineLoop(Buffer& b) {
  const int L = b.frames();  // 22050
  const int P = 1470;        // one firing: two turns at 60 Hz
  Rng rng(11);
  auto resonance = [](double f, double centre, double width) {
    const double x = (f - centre) / width;
    return 1.0 / (1.0 + x * x);
  };
  // One firing's ring, as the sum of the firing rate's harmonics (30 Hz
  // apart), each dying away at its own rate after a half-millisecond rise:
  // a bang, then a rumble. The rings of the firings before still sound:
  // each harmonic turns a whole number of times in a firing, so their tails
  // add to its own as a geometric series (the steady state of a running
  // engine, seamless from one firing to the next).
  std::vector<float> firing(P, 0.0f);
  const double riseK = std::exp(-1.0 / (0.0005 * kRate));
  for (int k = 1; k <= 48; ++k) {
    const double f = 30.0 * k;
    const double amp = (resonance(f, 140, 80) + 0.55 * resonance(f, 460, 160) + 0.06) / std::sqrt(k);
    const double tau = 0.012 + 0.03 / k;
    const double carried = std::exp(-P / (tau * kRate)) / (1 - std::exp(-P / (tau * kRate)));
    const double ph = rng.uniform();
    Decay ring(tau);
    double rise = 1;  // 1 - (1 - e^(-t / 0.5 ms)), stepped
    for (int i = 0; i < P; ++i) {
      const double t = i / kRate;
      const double env = ring.next() * ((1 - rise) + carried);
      rise *= riseK;
      firing[i] += static_cast<float>(amp * env) * sine(f * t + ph);
    }
  }
  // The mechanical whine: a few harmonics of the turn, soft.
  static const float whineAmp[] = {0.35f, 0.5f, 0.2f, 0.12f, 0.08f, 0.05f};
  // Intake noise that loops: filtered around the ring twice so the filter's
  // state at the start is the state at the end.
  std::vector<float> noise(L), smooth(L);
  for (float& x : noise) x = rng.bipolar();
  LowPass lp1, lp2;
  lp1.cutoff(900);
  lp2.cutoff(900);
  for (int j = 0; j < 2 * L; ++j) {
    const float y = lp2(lp1(noise[j % L]));
    if (j >= L) smooth[j - L] = y;
  }
  float* d = b.data();
  for (int i = 0; i < L; ++i) {
    const double t = i / kRate;
    const int k = i % P;
    const float gate = static_cast<float>((1 - std::exp(-k / 22.0)) * std::exp(-6.0 * k / P));
    const float wobble = 1.0f + 0.05f * sine(2 * t);  // a slow unevenness, once a loop
    d[i] = firing[k] * wobble + 0.25f * harmonics(60 * t, whineAmp, 6) + smooth[i] * gate * 1.5f;
  }
  b.saturate(1.8f);
  b.normalize(0.5f);
}

// Wheels meeting the ground: a falling low thump, a burst of dull noise
// (tyres and dirt) and the short clunk of the suspension bottoming out.
void landing(Buffer& b) {
  Rng rng(21);
  float* d = b.data();
  LowPass dirt;
  dirt.cutoff(700);
  Env thumpEnv = Env::pluck(0.002, 0.07), dirtEnv = Env::pluck(0.001, 0.05),
      clunkEnv = Env::pluck(0.0005, 0.018);
  Decay fall(0.04);
  double phase = 0;
  for (int i = 0; i < b.frames(); ++i) {
    phase += (48 + 70 * fall.next()) / kRate;
    const double t = i / kRate;
    d[i] = sine(phase) * thumpEnv.next() + 0.9f * dirt(rng.bipolar()) * dirtEnv.next() +
           0.25f * (sine(870 * t) + 0.5f * sine(1310 * t)) * clunkEnv.next();
  }
  b.saturate(1.3f);
  fadeEdges(b, 0.0005, 0.05);
  b.normalize(0.7f);
}

// The medal jingles: rising bells, one more note and a brighter top for
// each better medal.
void medalJingle(Buffer& b, int medal) {
  // Plain arrays, not a static container: the audio worker may still be
  // making a jingle while a process exits, after such statics are destroyed.
  static constexpr int kNotes[3][5] = {{79, 84}, {76, 79, 84}, {72, 76, 79, 84, 88}};
  static constexpr size_t kCount[3] = {2, 3, 5};
  const int* n = kNotes[medal - 1];
  const size_t count = kCount[medal - 1];
  const double gap = medal == 3 ? 0.085 : 0.11;
  for (size_t k = 0; k < count; ++k) {
    const bool last = k + 1 == count;
    addBell(b, k * gap, midiHz(n[k]), last ? 0.45 : 0.18, last ? 1.0f : 0.75f);
    if (last) addBell(b, k * gap + 0.01, midiHz(n[k] + 12), 0.3, 0.25f * medal);
  }
  fadeEdges(b, 0, 0.1);
  b.normalize(0.5f);
}
void medalBronze(Buffer& b) {
  medalJingle(b, 1);
}
void medalSilver(Buffer& b) {
  medalJingle(b, 2);
}
void medalGold(Buffer& b) {
  medalJingle(b, 3);
}

void click(Buffer& b) {
  Rng rng(3);
  Env high = Env::pluck(0.0004, 0.007), low = Env::pluck(0.0004, 0.012), tick = Env::pluck(0.0002, 0.0015);
  float* d = b.data();
  for (int i = 0; i < b.frames(); ++i) {
    const double t = i / kRate;
    d[i] = 0.6f * sine(1900 * t) * high.next() + 0.35f * sine(950 * t) * low.next() +
           0.25f * rng.bipolar() * tick.next();
  }
  fadeEdges(b, 0, 0.008);
  b.normalize(0.5f);
}

float bright(double phase) {
  static const float amp[] = {1, 0.3f, 0.12f};
  return harmonics(phase, amp, 3);
}

// Two quick rising notes, B5 then a ringing E6.
void coin(Buffer& b) {
  const double f1 = midiHz(83), f2 = midiHz(88), split = 0.075;
  float* d = b.data();
  Env first(0.002, split - 0.006, 0.002);
  for (int i = 0, n = framesOf(split + 0.02); i < n; ++i) d[i] += bright(f1 * i / kRate) * first.next();
  Env second = Env::pluck(0.002, 0.13);
  for (int i = framesOf(split), j = 0; i < b.frames() && !second.silent(); ++i, ++j)
    d[i] += bright(f2 * j / kRate) * second.next();
  fadeEdges(b, 0, 0.03);
  b.normalize(0.45f);
}

// A struck bar: fundamental, a quickly fading octave and a soft twelfth.
void addBell(Buffer& b, double at, double hz, double tau, float vel) {
  float* d = b.data();
  Env env = Env::pluck(0.003, tau);
  Decay octave(tau * 0.4);
  for (int i = framesOf(at), j = 0; i < b.frames() && !env.silent(); ++i, ++j) {
    const double ph = hz * j / kRate;
    d[i] += vel * (sine(ph) + 0.5f * sine(2 * ph) * static_cast<float>(octave.next()) + 0.2f * sine(3 * ph)) *
            env.next();
  }
}

// C5 E5 G5 C6, quickly one after another.
void checkPoint(Buffer& b) {
  const int notes[] = {72, 76, 79, 84};
  for (int n = 0; n < 4; ++n)
    addBell(b, n * 0.075, midiHz(notes[n]), n == 3 ? 0.32 : 0.16, n == 3 ? 1.0f : 0.8f);
  fadeEdges(b, 0, 0.05);
  b.normalize(0.45f);
}

// A burst of falling filtered noise over a thump, with rattling debris.
void crash(Buffer& b) {
  Rng rng(5);
  float* d = b.data();
  LowPass body, hp;
  hp.cutoff(2500);
  Env bodyEnv = Env::pluck(0.002, 0.16), thumpEnv = Env::pluck(0.001, 0.1);
  Decay sweep(0.12), drop(0.05);
  double phase = 0;
  std::vector<float> high(b.frames());
  for (int i = 0; i < b.frames(); ++i) {
    if (i % 16 == 0) body.cutoff(300 + 5700 * sweep.v);
    sweep.next();
    const float n = rng.bipolar();
    high[i] = n - hp(n);
    phase += (40 + 40 * drop.next()) / kRate;
    d[i] = body(n) * bodyEnv.next() * 1.6f + sine(phase) * thumpEnv.next() * 0.8f;
  }
  for (int k = 0; k < 7; ++k) {  // debris
    const double at = 0.04 + 0.45 * rng.uniform();
    const float amp = 0.25f + 0.3f * rng.uniform();
    Env e = Env::pluck(0.0005, 0.015);
    for (int i = framesOf(at), n = std::min(b.frames(), i + framesOf(0.12)); i < n; ++i)
      d[i] += high[i] * amp * e.next();
  }
  b.saturate(1.4f);
  fadeEdges(b, 0, 0.1);
  b.normalize(0.7f);
}

// Three sharp snaps: a click of noise, a short woody ring and a knock.
void boneCrack(Buffer& b) {
  Rng rng(9);
  std::vector<float> high(b.frames());
  LowPass lp;
  lp.cutoff(3000);
  for (float& h : high) {
    const float n = rng.bipolar();
    h = n - lp(n);
  }
  const double at[] = {0, 0.016, 0.045};
  const float amp[] = {1.0f, 0.7f, 0.45f};
  float* d = b.data();
  for (int k = 0; k < 3; ++k) {
    Env snap = Env::pluck(0.0002, 0.0035), ring = Env::pluck(0.0002, 0.008), knock = Env::pluck(0.0005, 0.03);
    for (int i = framesOf(at[k]), j = 0; i < b.frames(); ++i, ++j) {
      const double u = j / kRate;
      d[i] += amp[k] * (1.4f * high[i] * snap.next() + 0.6f * sine(2300 * u + k * 0.3) * ring.next() +
                        0.5f * sine(170 * u) * knock.next());
    }
  }
  fadeEdges(b, 0, 0.03);
  b.normalize(0.6f);
}

// A falling low sine under rumbling noise, saturated.
void bomb(Buffer& b) {
  Rng rng(13);
  LowPass rumble;
  Env boomEnv = Env::pluck(0.004, 0.5), rumbleEnv = Env::pluck(0.003, 0.35),
      crackEnv = Env::pluck(0.0003, 0.012);
  Decay fall(0.18), close(0.15);
  double phase = 0;
  float* d = b.data();
  for (int i = 0; i < b.frames(); ++i) {
    phase += (32 + 90 * fall.next()) / kRate;
    if (i % 16 == 0) rumble.cutoff(150 + 2500 * close.v);
    close.next();
    const float n = rng.bipolar();
    d[i] = sine(phase) * boomEnv.next() + rumble(n) * rumbleEnv.next() * 2.2f + 0.4f * n * crackEnv.next();
  }
  b.saturate(2.0f);
  fadeEdges(b, 0, 0.2);
  b.normalize(0.8f);
}

float brass(double phase) {  // a saw of six harmonics
  static const float amp[] = {0.6f, 0.3f, 0.2f, 0.15f, 0.12f, 0.1f};
  return harmonics(phase, amp, 6);
}

struct Note {
  double at, length;
  int midi;
  float vel;
};

// An upward fanfare ending on a held C major chord with a bell on top.
void win(Buffer& b) {
  const std::vector<Note> lead = {{0, 0.09, 72, 0.8f},    {0.1, 0.09, 76, 0.8f},  {0.2, 0.09, 79, 0.8f},
                                  {0.3, 0.3, 84, 1.0f},   {0.65, 0.1, 79, 0.8f},  {0.78, 0.8, 84, 1.0f},
                                  {0.78, 0.8, 76, 0.45f}, {0.78, 0.8, 79, 0.45f}, {0.78, 0.8, 72, 0.45f}};
  float* d = b.data();
  for (const Note& n : lead) {
    const double f = midiHz(n.midi);
    Env env(0.005, n.length, 0.12);
    Decay bite(0.05);
    for (int i = framesOf(n.at), j = 0; i < b.frames() && !env.silent(); ++i, ++j)
      d[i] += n.vel * brass(f * j / kRate) * (0.85f + 0.15f * static_cast<float>(bite.next())) * env.next();
  }
  addBell(b, 0.78, midiHz(96), 0.4, 0.35f);
  fadeEdges(b, 0, 0.1);
  b.normalize(0.5f);
}

// Four falling notes, G4 F#4 F4 E4, the last one wobbling as it fades.
void fail(Buffer& b) {
  struct Step {
    double at, length;
    int midi;
  };
  const Step steps[] = {{0, 0.26, 67}, {0.3, 0.26, 66}, {0.6, 0.26, 65}, {0.9, 0.75, 64}};
  float amp[8];
  for (int k = 1; k <= 8; ++k) amp[k - 1] = static_cast<float>(1.0 / std::pow(k, 1.5));
  float* d = b.data();
  for (const Step& s : steps) {
    const bool last = s.midi == 64;
    const double f = midiHz(s.midi);
    Env env(0.02, s.length, 0.1);
    Decay slide(0.03);
    double phase = 0;
    for (int i = framesOf(s.at), j = 0; i < b.frames() && !env.silent(); ++i, ++j) {
      const double t = j / kRate;
      double bend = -0.3 * slide.next();  // a little slide into each note, in semitones
      if (last) bend += std::min(1.0, t / 0.6) * 0.4 * sine(5.5 * t);
      phase += f * (1 + bend * 0.0578) / kRate;  // 2^(x/12) near 1
      d[i] += harmonics(phase, amp, 8) * env.next();
    }
  }
  fadeEdges(b, 0, 0.1);
  b.normalize(0.5f);
}

// A quick rising sprinkle of high bell pings over a soft swish.
void amazing(Buffer& b) {
  Rng rng(17);
  const int scale[] = {84, 86, 88, 91, 93, 96, 98, 100, 103};
  float* d = b.data();
  for (int k = 0; k < 9; ++k) {
    const double at = k * 0.045 + 0.01 * rng.uniform(), f = midiHz(scale[k]), tau = 0.14 + 0.06 * k / 9.0;
    Env env = Env::pluck(0.001, tau);
    Decay shimmer(0.05);
    for (int i = framesOf(at), j = 0; i < b.frames() && !env.silent(); ++i, ++j) {
      const double ph = f * j / kRate;
      d[i] += (sine(ph) + 0.35f * sine(2.76 * ph) * static_cast<float>(shimmer.next())) * env.next() * 0.6f;
    }
  }
  LowPass lp;
  lp.cutoff(5000);
  for (int i = 0; i < framesOf(0.6); ++i) {
    const float n = rng.bipolar();
    d[i] += 0.12f * (n - lp(n)) * sine(i / kRate / 1.2);
  }
  fadeEdges(b, 0, 0.08);
  b.normalize(0.5f);
}

// --- music -----------------------------------------------------------------

struct Chord {
  int root;  // pitch class, 0 = C
  bool minor;
  // The three notes of the triad, the root placed at or above `low`.
  std::vector<int> notes(int low) const {
    int r = low + ((root - low) % 12 + 12) % 12;
    return {r, r + (minor ? 3 : 4), r + 7};
  }
};

class Song {
 public:
  Song(double bpm, int bars)
      : beat(60.0 / bpm), bars(bars), mix(bars * 4 * 60.0 / bpm, 2, true), echo(mix.frames(), 0.0f) {}
  double beat;
  int bars;
  Buffer mix;
  std::vector<float> echo;  // the send of the echo, mono

  double at(int bar, double eighth) const { return (bar * 8 + eighth) * beat / 2; }

  // Adds `voice`(phase, t) from `start` for `length` plus its release tail.
  template <class Voice>
  void note(double start, double length, double hz, float vel, double attack, double release, Pan pan,
            float send, Voice voice) {
    const long first = framesOf(start), count = framesOf(length + 6 * release);
    Env env(attack, length, release);
    for (long i = 0; i < count && !env.silent(); ++i) {
      const double t = i / kRate;
      const float x = vel * voice(hz * t, t) * env.next();
      mix.add(first + i, x, pan);
      if (send > 0) echo[(first + i) % mix.frames()] += x * send;
    }
  }

  // A plucked string (Karplus-Strong): noise in a delay line of one period,
  // averaged on each pass so it rings and darkens.
  void pluck(double start, double length, double hz, float vel, Pan pan, Rng& rng) {
    const double delay = kRate / hz - 0.5;
    const int n = static_cast<int>(delay) + 2;
    const long count = framesOf(length + 0.3);
    std::vector<float> y(static_cast<size_t>(count) + n + 2, 0.0f);
    LowPass soft;
    soft.cutoff(hz * 6);
    for (int i = 0; i < n; ++i) y[i] = soft(rng.bipolar());
    const long first = framesOf(start);
    Env env(0.001, length, 0.06);
    for (long i = 0; i < count; ++i) {
      const long w = i + n;
      const double r = w - delay;
      const long r0 = static_cast<long>(r);
      const float f = static_cast<float>(r - r0);
      const float a = y[r0] + (y[r0 + 1] - y[r0]) * f, prev = y[r0 - 1] + (y[r0] - y[r0 - 1]) * f;
      y[w] = 0.996f * 0.5f * (a + prev);
      mix.add(first + i, vel * y[i] * env.next(), pan);
    }
  }

  void kick(double start, float vel) {
    double phase = 0;
    Env env = Env::pluck(0.001, 0.14);
    Decay drop(0.03);
    for (long i = 0, n = framesOf(0.5); i < n && !env.silent(); ++i) {
      phase += (45 + 110 * drop.next()) / kRate;
      mix.add(framesOf(start) + i, vel * sine(phase) * env.next());
    }
  }
  // Noise through a first difference (bright), with an optional tone.
  void hit(double start, float vel, double tau, double toneHz, float tone, Pan pan, Rng& rng) {
    float prev = 0;
    Env noiseEnv = Env::pluck(0.001, tau), toneEnv = Env::pluck(0.001, tau * 0.6);
    for (long i = 0, n = framesOf(tau * 7); i < n; ++i) {
      const float w = rng.bipolar(), high = w - prev;
      prev = w;
      float x = high * 0.5f * noiseEnv.next();
      if (tone > 0) x += tone * sine(toneHz * i / kRate) * toneEnv.next();
      mix.add(framesOf(start) + i, vel * x, pan);
    }
  }

  // Feeds the echo send back on itself around the loop, y[i] = send[i] +
  // feedback * y[i - D], twice around so that the echo's state at the start
  // is its state at the end, then adds the wet part y[i - D] and frees the
  // send. The first time round keeps only its last D values (a ring of one
  // delay, where the send's own last D values stand for the echo before the
  // start); the second writes y over the send, whose sample it has just
  // read: one delay of memory beyond the send instead of a second loop.
  void applyEcho(double delaySeconds, float feedback, float wet, Pan pan) {
    const int L = mix.frames(), D = framesOf(delaySeconds);
    std::vector<float> ring(echo.end() - D, echo.end());
    for (int i = 0, k = 0; i < L; ++i, k = k + 1 == D ? 0 : k + 1) ring[k] = echo[i] + feedback * ring[k];
    // ring[(L - D + i) % D] is y[L - D + i] of the first time round.
    for (int i = 0, k = L % D; i < D; ++i, k = k + 1 == D ? 0 : k + 1) echo[i] = echo[i] + feedback * ring[k];
    for (int i = D; i < L; ++i) echo[i] = echo[i] + feedback * echo[i - D];
    for (int i = 0, j = L - D; i < L; ++i, j = j + 1 == L ? 0 : j + 1) mix.add(i, wet * echo[j], pan);
    std::vector<float>().swap(echo);
  }
};

float square(double ph) {  // odd harmonics up to the seventh
  static const float amp[] = {1, 0, 1 / 3.0f, 0, 1 / 5.0f, 0, 1 / 7.0f};
  return harmonics(ph, amp, 7);
}
// A plain triangle: its harmonics fall so fast that at pad pitches it does not alias.
float triangle(double ph) {
  const double f = ph - static_cast<double>(static_cast<long long>(ph));  // phases here are >= 0
  return static_cast<float>(f < 0.5 ? 4 * f - 1 : 3 - 4 * f);
}

// A melody over one phrase: one rhythm per bar, the first note of each bar a
// tone of its chord, the others stepping through the scale, the last note
// `last` when given (-1: free).
std::vector<Note> melody(Rng& rng, const std::vector<Chord>& chords, int firstBar, int barCount,
                         const std::vector<std::vector<int>>& rhythms, const std::vector<int>& scale, int low,
                         int high, int& previous, int last, double eighth) {
  std::vector<int> notes;  // every scale note in range
  for (int m = low; m <= high; ++m)
    if (std::find(scale.begin(), scale.end(), m % 12) != scale.end()) notes.push_back(m);
  auto indexOf = [&](int m) {
    return static_cast<int>(
        std::min_element(notes.begin(), notes.end(),
                         [&](int a, int b) { return std::abs(a - m) < std::abs(b - m); }) -
        notes.begin());
  };
  auto nearestChordTone = [&](const Chord& c, int m) {
    int best = m, dist = 99;
    for (int o = low - 12; o <= high; o += 12)
      for (int t : c.notes(o))
        if (t >= low && t <= high && std::abs(t - m) < dist) {
          dist = std::abs(t - m);
          best = t;
        }
    return best;
  };
  std::vector<Note> out;
  const int centre = (low + high) / 2;
  for (int bar = firstBar; bar < firstBar + barCount; ++bar) {
    const Chord& chord = chords[bar];
    const auto& rhythm = rhythms[rng.below(static_cast<int>(rhythms.size()))];
    int pos = 0;
    bool first = true;
    for (size_t k = 0; k < rhythm.size(); ++k) {
      const int len = std::abs(rhythm[k]);
      if (rhythm[k] > 0) {
        int m;
        if (first || pos == 4) {
          m = nearestChordTone(chord, previous + (rng.below(3) - 1) * 3);
        } else {
          int step = 1 + rng.below(2);
          if (previous > centre + 4 || (previous >= centre - 4 && rng.below(2))) step = -step;
          int i = std::clamp(indexOf(previous) + step, 0, static_cast<int>(notes.size()) - 1);
          m = notes[i];
        }
        // A dominant chord's leading note is not in the pentatonic scale: its
        // bars keep to chord tones.
        if (!chord.minor && (chord.root + 4) % 12 == 8) m = nearestChordTone(chord, m);
        const bool lastOfPhrase = bar == firstBar + barCount - 1 && k + 1 == rhythm.size();
        if (lastOfPhrase && last >= 0) m = last;
        out.push_back({(bar * 8 + pos) * eighth, len * eighth * 0.92, m, 0.8f + 0.2f * rng.uniform()});
        previous = m;
        first = false;
      }
      pos += len;
    }
  }
  return out;
}

// Bright, 120 beats a minute in C major: driving bass, a warm pad, a square
// lead with an echo, kick, snare and hats. 16 bars.
std::vector<float> music1() {
  Song s(120, 16);
  Rng rng(2024);
  const Chord C{0, false}, G{7, false}, Am{9, true}, F{5, false}, Em{4, true}, Dm{2, true};
  const std::vector<Chord> chords = {C, G, Am, F, C, G, Am, F, F, G, Em, Am, Dm, F, G, G};
  const double e = s.beat / 2;
  const Pan centre{}, padPan = panAt(-0.35), leadPan = panAt(0.25);
  for (int bar = 0; bar < s.bars; ++bar) {
    const Chord& c = chords[bar];
    const int root = c.notes(36)[0];
    const int bass[8] = {0, 0, 12, 0, 0, 7, 12, 0};
    for (int k = 0; k < 8; ++k)
      s.note(s.at(bar, k), e * 0.8, midiHz(root + bass[k]), 0.5f, 0.004, 0.04, centre, 0,
             [](double ph, double t) {
               // harmonics at 1 / h^1.3, with a bite at the start of the note
               static const float amp[] = {1, 0.406f, 0.240f, 0.165f, 0.123f};
               const float x = harmonics(ph, amp, 5);
               return x * (t < 0.1 ? 1.0f - 3.0f * static_cast<float>(t) : 0.7f);
             });
    for (int m : c.notes(55))
      s.note(s.at(bar, 0), 8 * e * 0.98, midiHz(m), 0.11f, 0.08, 0.15, padPan, 0,
             [](double ph, double) { return 0.5f * (triangle(ph * 1.0012) + triangle(ph * 0.9988)); });
    for (int k = 0; k < 8; k += 4) s.kick(s.at(bar, k), 0.9f);
    if (bar % 4 == 3) s.kick(s.at(bar, 7), 0.6f);
    for (int k = 2; k < 8; k += 4) s.hit(s.at(bar, k), 0.55f, 0.07, 185, 0.4f, centre, rng);
    for (int k = 0; k < 8; ++k) s.hit(s.at(bar, k), k % 2 ? 0.2f : 0.12f, 0.018, 0, 0, panAt(0.3), rng);
  }
  const std::vector<std::vector<int>> rhythms = {{2, 2, 2, 2}, {1, 1, 2, 1, 1, 2}, {3, 1, 2, 2},
                                                 {2, 1, 1, 4}, {4, -2, 2},         {1, 1, 1, 1, 2, -2}};
  const std::vector<int> pentatonic = {0, 2, 4, 7, 9};
  int prev = 76;
  std::vector<Note> lead = melody(rng, chords, 0, 4, rhythms, pentatonic, 69, 88, prev, -1, e);
  // The answer repeats the call and lands on C.
  const std::vector<Note> call = lead;
  for (const Note& n : call)
    if (n.at < s.at(3, 0)) lead.push_back({n.at + s.at(4, 0), n.length, n.midi, n.vel});
  prev = lead.back().midi;
  for (const Note& n : melody(rng, chords, 7, 1, rhythms, pentatonic, 69, 88, prev, 72, e)) lead.push_back(n);
  for (const Note& n : melody(rng, chords, 8, 4, rhythms, pentatonic, 69, 88, prev, -1, e)) lead.push_back(n);
  for (const Note& n : melody(rng, chords, 12, 4, rhythms, pentatonic, 69, 88, prev, 79, e))
    lead.push_back(n);
  // The lead itself, with a vibrato that grows on held notes.
  for (const Note& n : lead) {
    const double f = midiHz(n.midi);
    double phase = 0;
    const long first = framesOf(n.at), count = framesOf(n.length + 0.5);
    Env env(0.01, n.length, 0.08);
    for (long i = 0; i < count; ++i) {
      const double t = i / kRate;
      phase += f * (1 + 0.004 * sine(5.5 * t) * std::min(1.0, t / 0.25)) / kRate;
      const float x = 0.16f * n.vel * square(phase) * env.next();
      s.mix.add(first + i, x, leadPan);
      s.echo[(first + i) % s.mix.frames()] += x * 0.5f;
    }
  }
  s.applyEcho(3 * e, 0.35f, 0.6f, panAt(-0.3));
  s.mix.normalize(0.6f);
  return std::move(s.mix.samples());
}

// Calm, 90 beats a minute in A minor: a plucked arpeggio, a round bass, a
// soft pad, a breathy flute that enters in the fifth bar, kick, rim and
// shaker. 12 bars.
std::vector<float> music2() {
  Song s(90, 12);
  Rng rng(77);
  const Chord Am{9, true}, F{5, false}, C{0, false}, G{7, false}, Dm{2, true}, E{4, false};
  const std::vector<Chord> chords = {Am, F, C, G, Am, F, Dm, E, F, C, Dm, E};
  const double e = s.beat / 2;
  const Pan centre{};
  const int arp[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  for (int bar = 0; bar < s.bars; ++bar) {
    const Chord& c = chords[bar];
    std::vector<int> tones = c.notes(57);
    tones.push_back(tones[0] + 12);
    tones.push_back(tones[1] + 12);
    for (int k = 0; k < 8; ++k)
      s.pluck(s.at(bar, k), e * 1.6, midiHz(tones[arp[k]]), 0.42f, panAt(k % 2 ? 0.35 : -0.2), rng);
    const int root = c.notes(33)[0];
    struct B {
      int at, len, interval;
    };
    const B bass[] = {{0, 3, 0}, {3, 1, 0}, {4, 2, 7}, {6, 2, 0}};
    for (const B& b : bass)
      s.note(s.at(bar, b.at), b.len * e * 0.95, midiHz(root + b.interval), 0.55f, 0.01, 0.08, centre, 0,
             [](double ph, double) {
               static const float amp[] = {1, 0.35f, 0.15f};
               return harmonics(ph, amp, 3);
             });
    for (int m : c.notes(60))
      s.note(s.at(bar, 0), 8 * e, midiHz(m), 0.07f, 0.35, 0.25, panAt(-0.4), 0,
             [](double ph, double) { return 0.5f * (triangle(ph * 1.0015) + triangle(ph * 0.9985)); });
    s.kick(s.at(bar, 0), 0.7f);
    s.kick(s.at(bar, 5), 0.45f);
    s.hit(s.at(bar, 4), 0.35f, 0.012, 1700, 0.5f, panAt(-0.1), rng);
    for (int k = 0; k < 8; ++k) s.hit(s.at(bar, k), k % 2 ? 0.1f : 0.06f, 0.035, 0, 0, panAt(0.4), rng);
  }
  const std::vector<std::vector<int>> rhythms = {{4, 4}, {6, 2}, {2, 2, 4}, {8}, {-2, 2, 4}, {3, 1, 4}};
  const std::vector<int> pentatonic = {9, 0, 2, 4, 7};
  int prev = 76;
  std::vector<Note> flute = melody(rng, chords, 4, 4, rhythms, pentatonic, 69, 84, prev, -1, e);
  for (const Note& n : melody(rng, chords, 8, 4, rhythms, pentatonic, 69, 84, prev, 76, e))
    flute.push_back(n);
  const Pan flutePan = panAt(0.15);
  for (const Note& n : flute) {
    const double f = midiHz(n.midi);
    double phase = 0;
    LowPass breath;
    breath.cutoff(2500);
    const long first = framesOf(n.at), count = framesOf(n.length + 1.0);
    Env env(0.06, n.length, 0.18);
    for (long i = 0; i < count; ++i) {
      const double t = i / kRate;
      phase += f * (1 + 0.005 * sine(5 * t) * std::min(1.0, std::max(0.0, t - 0.25) / 0.3)) / kRate;
      const float x =
          0.2f * n.vel * (sine(phase) + 0.15f * sine(2 * phase) + 0.25f * breath(rng.bipolar())) * env.next();
      s.mix.add(first + i, x, flutePan);
      s.echo[(first + i) % s.mix.frames()] += x * 0.6f;
    }
  }
  s.applyEcho(3 * e, 0.4f, 0.55f, panAt(-0.4));
  s.mix.normalize(0.6f);
  return std::move(s.mix.samples());
}

std::vector<float> effect(double seconds, bool wrap, void (*make)(Buffer&)) {
  Buffer b(seconds, 1, wrap);
  make(b);
  return std::move(b.samples());
}

}  // namespace

const std::vector<SoundDef>& sounds() {
  static const std::vector<SoundDef> all = [] {
    struct Effect {
      const char* name;
      double seconds;
      bool wrap;  // loops without a seam
      void (*make)(Buffer&);
      bool early = true;  // needed from the first frame; the jingles come after the music
    };
    static const Effect effects[] = {
        {"EngineLoop", 0.5, true, engineLoop},
        {"Click", 0.045, false, click},
        {"Coin", 0.5, false, coin},
        {"CheckPoint", 0.85, false, checkPoint},
        {"Crash", 0.9, false, crash},
        {"BoneCrack", 0.2, false, boneCrack},
        {"Bomb", 1.8, false, bomb},
        {"Win", 1.9, false, win},
        {"Fail", 1.8, false, fail},
        {"Amazing", 0.9, false, amazing},
        {"Landing", 0.35, false, landing},
        {"MedalBronze", 0.8, false, medalBronze, false},
        {"MedalSilver", 0.9, false, medalSilver, false},
        {"MedalGold", 1.2, false, medalGold, false},
    };
    std::vector<SoundDef> out;
    for (const Effect& e : effects)
      if (e.early)
        out.push_back({e.name, 1, framesOf(e.seconds), AudioClip::Storage::Float,
                       [e] { return effect(e.seconds, e.wrap, e.make); }, true});
    for (int track : {1, 2})
      out.push_back({"Music" + std::to_string(track), 2, musicFrames(track), AudioClip::Storage::Pcm16,
                     [track] { return makeMusic(track); }, false, true});
    // 16-bit, as the music: half the memory, nothing lost at their level.
    for (const Effect& e : effects)
      if (!e.early)
        out.push_back({e.name, 1, framesOf(e.seconds), AudioClip::Storage::Pcm16,
                       [e] { return effect(e.seconds, e.wrap, e.make); }, false});
    return out;
  }();
  return all;
}

int musicFrames(int track) {
  if (track == 1) return framesOf(16 * 4 * 60.0 / 120);
  if (track == 2) return framesOf(12 * 4 * 60.0 / 90);
  throw std::invalid_argument("no music track " + std::to_string(track) + " (1 or 2)");
}

std::vector<float> makeMusic(int track) {
  if (track == 1) return music1();
  if (track == 2) return music2();
  throw std::invalid_argument("no music track " + std::to_string(track) + " (1 or 2)");
}

std::vector<std::shared_ptr<AudioClip>> makeEffects() {
  std::vector<std::shared_ptr<AudioClip>> out;
  for (const SoundDef& s : sounds())
    if (s.effect) out.push_back(std::make_shared<AudioClip>(s.name, s.channels, s.make()));
  return out;
}

void registerSounds() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const SoundDef& s : sounds()) {
    if (s.onDemand)
      audio::addOnDemand(s.name, s.channels, s.frames, s.storage, s.make);
    else
      audio::addSynthesized(s.name, s.channels, s.frames, s.storage, s.make, s.effect);
  }
}

}  // namespace rf::game
