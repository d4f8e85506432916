// Audio benchmarks: making the game's clips (on the audio worker thread at
// start-up, off the path to the first frame), and mixing one device buffer.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "game/content/sounds.h"

namespace {

void BM_AudioMakeEffects(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(rf::game::makeEffects());
  state.SetLabel("every effect (" + std::to_string(rf::game::makeEffects().size()) + ")");
}
BENCHMARK(BM_AudioMakeEffects)->Unit(benchmark::kMillisecond);

void BM_AudioMakeMusic(benchmark::State& state) {
  const int track = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(rf::game::makeMusic(track));
}
BENCHMARK(BM_AudioMakeMusic)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One 512-frame buffer (about 12 ms of sound) with `range` looping sources
// at uneven pitches: the work of the device thread per callback.
void BM_AudioMixBuffer(benchmark::State& state) {
  rf::Engine& e = rf::Engine::get();
  e.reset();
  auto clips = rf::game::makeEffects();
  for (int i = 0; i < state.range(0); ++i) {
    auto* s = e.create("Source")->add<rf::AudioSource>();
    s->setClip(clips[i % clips.size()]);
    s->setLoop(true);
    s->setPitch(0.7f + 0.05f * i);
    s->play();
  }
  float out[2 * 512];
  for (auto _ : state) {
    rf::Mixer::get().render(out, 512);
    benchmark::DoNotOptimize(out);
  }
  e.reset();
  rf::Mixer::get().render(out, 1);
}
BENCHMARK(BM_AudioMixBuffer)->Arg(1)->Arg(16);

}  // namespace
