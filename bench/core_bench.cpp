// Engine core benchmarks.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"

namespace {

// One headless frame of an empty scene: the fixed cost of the loop itself.
void BM_EmptyFrame(benchmark::State& state) {
  rf::Engine& e = rf::Engine::get();
  e.reset();
  for (auto _ : state) e.frame(1.0 / 60.0);
  e.reset();
}
BENCHMARK(BM_EmptyFrame);

}  // namespace
