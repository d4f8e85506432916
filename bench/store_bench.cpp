// The stored settings are read and written from per-frame code: the settings
// panel writes its two volume sliders every frame, gameplay reads keys freely.
// Each operation must stay well under 100 ns.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/store/settings.h"

namespace {

// A store opened on a scratch directory, so the writer thread is running.
struct OpenStore {
  std::string dir;
  rf::Settings settings;
  OpenStore() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rf-store-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    settings.open(dir);
    for (int i = 0; i < 40; ++i) settings.setInt("key" + std::to_string(i), i);
  }
  ~OpenStore() {
    settings.close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_StoreReadInt(benchmark::State& state) {
  OpenStore store;
  const std::string key = "LevelsUnlocked";
  store.settings.setInt(key, 12);
  for (auto _ : state) benchmark::DoNotOptimize(store.settings.getInt(key));
}
BENCHMARK(BM_StoreReadInt);

// One frame of the settings panel: both sliders written, unchanged.
void BM_StoreWriteSameFloat(benchmark::State& state) {
  OpenStore store;
  const std::string music = "MusicVolume", sound = "SoundVolume";
  float m = 0.8f, s = 0.6f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(m);
    benchmark::DoNotOptimize(s);
    store.settings.setFloat(music, m);
    store.settings.setFloat(sound, s);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_StoreWriteSameFloat);

// A slider being dragged: a new value every frame, queued for the writer.
void BM_StoreWriteChangingFloat(benchmark::State& state) {
  OpenStore store;
  const std::string key = "MusicVolume";
  float v = 0.0f;
  for (auto _ : state) {
    v += 1e-6f;
    store.settings.setFloat(key, v);
  }
}
BENCHMARK(BM_StoreWriteChangingFloat);

}  // namespace
