// Whole-game benchmarks: the game started in-process as `ridgeflip
// --headless` starts it (every platform module, component and scene), no
// rendering, frames of 1/60 s.
//   BM_GameplayFrame   one frame of "GamePlay 1" on the busiest level (the
//                      most objects) with the bike riding at full throttle;
//                      counters: the frame's physics time (the physics
//                      system's step: Bullet, placement sync, contact events
//                      and the contact hooks they call) and the rest, game
//                      logic (component hooks, delayed calls, routines, input,
//                      UI, sound mixing, the SDK stand-ins), as shares;
//                      ride_m, how far the bike got in a ride on average.
//   BM_GameplayFrameGhost  the same frames with ghosts on: the run recorded
//                      as the game records it, and a stored ghost of the
//                      level riding along; BM_GameplayFrame has both off.
//                      Counter ghost_kb_100s: the stored size of that ghost
//                      scaled to 100 s.
//   BM_SceneLoad/cold  loading "GamePlay 1" with that level and running the
//                      first frame, which builds the level: its file is read
//                      and parsed again (the first load of a run).
//   BM_SceneLoad/warm  the same with the parsed level kept (a restart).
// The ride restarts every 10 s of game time, outside the timing, so that
// every frame measured is one of riding rather than of a fail panel.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/automation/script.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/sdk/sdk.h"
#include "engine/store/blobs.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/game.h"
#include "game/play/ghost.h"
#include "game/play/keys.h"
#include "game/play/run_clock.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace keys = rf::game::keys;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kRideFrames = 600;

// Time spent in the physics system's fixed steps: one system just before it
// and one just after it in the engine's system order.
struct PhysicsClock {
  struct Before : rf::System {
    Clock::time_point* start;
    void fixedStep(float) override { *start = Clock::now(); }
  };
  struct After : rf::System {
    PhysicsClock* clock;
    void fixedStep(float) override { clock->total += Clock::now() - clock->start; }
  };
  Clock::time_point start;
  Clock::duration total{};
  Before before;
  After after;
};

PhysicsClock& physicsClock() {
  static PhysicsClock c;
  return c;
}

// The headless app's module start-up, with the physics clock around physics.
void startGame() {
  static const bool started = [] {
    rf::log::setStderrLevel(rf::log::Level::Error);
    PhysicsClock& pc = physicsClock();
    pc.before.start = &pc.start;
    pc.after.clock = &pc;
    rf::render::install();
    rf::Engine::get().addSystem(&pc.before);
    rf::physics::install();
    rf::Engine::get().addSystem(&pc.after);
    rf::input::install();
    rf::ui::install();
    rf::audio::install(false);
    rf::device::setLaunchBrowser(false);
    rf::sdk::configure(false, false);
    rf::sdk::installAutomation();
    rf::sdk::setInteractive(false);
    rf::game::registerGame({});
    return true;
  }();
  (void)started;
}

void loadLevel(int level) {
  rf::Settings& st = rf::settings();
  st.setInt(keys::Levels, level);
  st.setInt(keys::LevelsUnlocked, 30);
  st.setString(keys::Continue, "No");
  rf::Engine::get().loadSceneNow("GamePlay 1");
  rf::Engine::get().frame(kFrame);
}

// The level whose gameplay scene holds the most objects.
int busiestLevel(size_t* objects) {
  static size_t most = 0;
  static const int level = [] {
    int best = 0;
    for (int l = 0; l < 30; ++l) {
      loadLevel(l);
      if (size_t n = rf::Engine::get().objectCount(); n > most) {
        most = n;
        best = l;
      }
    }
    return best;
  }();
  *objects = most;
  return level;
}

// Where the bike is along the track (metres), 0 without a bike.
float bikeX() {
  rf::Object* bike = rf::Engine::get().find("Ready_Trials_Bike0(Clone)");
  rf::Object* body = bike ? bike->findChild("Bike/Body") : nullptr;
  return body ? body->position().x : 0;
}

// A fresh attempt, past the instructions, throttle held.
void startRide(int level) {
  loadLevel(level);
  rf::Engine::get().frame(kFrame);
  if (std::string e = rf::automation::hooks().press("InstructionPanelOKbtn"); !e.empty())
    rf::log::error("benchmark: " + e);
  rf::input::injectKey(rf::Key::Right, true);
  rf::Engine::get().frame(kFrame);
}

// Stores a ghost of a ride of the level: the bike's poses after every frame
// of kRideFrames at full throttle (a little longer than a ride at 50 samples
// a second, so it rides along all the time). Returns its size in bytes.
std::size_t storeRideGhost(int level) {
  startRide(level);
  rf::Object* bike = rf::Engine::get().find("Ready_Trials_Bike0(Clone)");
  std::vector<rf::Object*> objects;
  rf::game::GhostWriter writer(rf::game::ghostPartsOf(bike, objects));
  std::vector<rf::game::GhostPose> poses(objects.size());
  for (int i = 0; i < kRideFrames; ++i) {
    rf::Engine::get().frame(kFrame);
    rf::game::samplePoses(objects, poses.data());
    writer.add(poses.data());
  }
  rf::input::injectKey(rf::Key::Right, false);
  rf::game::storeGhost(level + 1, writer);
  return writer.finish(level + 1, 0).size() * 5000 / static_cast<std::size_t>(writer.samples());
}

void gameplayFrames(benchmark::State& state, bool ghosts) {
  startGame();
  size_t objects = 0;
  const int level = busiestLevel(&objects);
  rf::Engine& engine = rf::Engine::get();
  rf::game::RunClock::ghosts = ghosts;
  rf::settings().blobs().clear();
  if (ghosts) state.counters["ghost_kb_100s"] = static_cast<double>(storeRideGhost(level)) / 1000;
  startRide(level);
  PhysicsClock& pc = physicsClock();
  pc.total = {};
  Clock::duration frames{};
  int n = 0, rides = 1;
  float from = bikeX(), travelled = 0;
  for (auto _ : state) {
    if (++n % kRideFrames == 0) {
      state.PauseTiming();
      travelled += bikeX() - from;
      ++rides;
      rf::input::injectKey(rf::Key::Right, false);
      const auto keep = pc.total;
      startRide(level);
      from = bikeX();
      pc.total = keep;
      state.ResumeTiming();
    }
    const auto t0 = Clock::now();
    engine.frame(kFrame);
    frames += Clock::now() - t0;
  }
  travelled += bikeX() - from;
  rf::input::injectKey(rf::Key::Right, false);
  const double total = std::chrono::duration<double, std::micro>(frames).count();
  const double physics = std::chrono::duration<double, std::micro>(pc.total).count();
  const double iterations = static_cast<double>(state.iterations());
  state.counters["physics_us"] = physics / iterations;
  state.counters["logic_us"] = (total - physics) / iterations;
  state.counters["physics_share"] = total > 0 ? physics / total : 0;
  state.counters["logic_share"] = total > 0 ? 1 - physics / total : 0;
  state.counters["objects"] = static_cast<double>(objects);
  // How far the bike got in a ride on average, to show that it rides.
  state.counters["ride_m"] = travelled / static_cast<float>(rides);
  state.SetLabel("Level_" + std::to_string(level));
  if (ghosts && !engine.findAny("Ghost")) rf::log::error("benchmark: no ghost rode along");
  engine.reset();
  rf::game::RunClock::ghosts = true;
}

void BM_GameplayFrame(benchmark::State& state) {
  gameplayFrames(state, false);
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMicrosecond);

void BM_GameplayFrameGhost(benchmark::State& state) {
  gameplayFrames(state, true);
}
BENCHMARK(BM_GameplayFrameGhost)->Unit(benchmark::kMicrosecond);

void BM_SceneLoad(benchmark::State& state, bool cold) {
  startGame();
  size_t objects = 0;
  const int level = busiestLevel(&objects);
  loadLevel(level);
  for (auto _ : state) {
    if (cold) rf::clearTemplateCache();
    loadLevel(level);
  }
  state.counters["objects"] = static_cast<double>(rf::Engine::get().objectCount());
  state.SetLabel("Level_" + std::to_string(level));
  rf::Engine::get().reset();
}
BENCHMARK_CAPTURE(BM_SceneLoad, cold, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SceneLoad, warm, false)->Unit(benchmark::kMillisecond);

}  // namespace
