// Whole-game benchmarks: the game started in-process as `ridgeflip
// --headless` starts it (every platform module, component and scene), no
// rendering, frames of 1/60 s.
//   BM_GameplayFrame   one frame of "GamePlay 1" on the busiest level (the
//                      most objects) with the bike riding at full throttle;
//                      counters, a frame's average: physics_us (the physics
//                      system's step: Bullet, placement sync, contact events
//                      and the contact hooks they call), audio_us (the sound
//                      mix, which a device runs on its audio thread),
//                      logic_us (the rest: component hooks, delayed calls,
//                      routines, input, UI, the SDK stand-ins); vs_bullet, the
//                      frame without the sound mix over the time inside
//                      Bullet's own step in the same frames; allocs_per_frame,
//                      the heap allocations a frame makes on the main thread
//                      on average, and allocating_pct, the share of frames
//                      that make any (a steady riding frame makes none; a
//                      frame where a coin is taken or a checkpoint passed
//                      does); ride_m, how far the bike got in a ride on
//                      average.
//   BM_GameplayFrameInert/N  the same ride with N inert scenery objects
//                      (a mesh each, no hooks, no collider) added to the level;
//                      vs_plain, its frame time over the plain ride's, the two
//                      rides taking turns in the same run.
//   BM_GameplayFrameGhost  the same ride with ghosts on: the run recorded as
//                      the game records it and a stored ghost of the level
//                      riding along (the other rows have both off); vs_plain
//                      as above; ghost_kb_100s, the stored size of that ghost
//                      scaled to 100 s.
//   BM_LevelFrames     every level's winning run (tests/levels/Level_N.script)
//                      played through the automation runner, the thirty
//                      taking turns in one run; counters: the time of a
//                      riding frame (the gameplay scene shown, time running)
//                      of the median level, of the worst one and their ratio
//                      worst_vs_median, the worst level's index, and each
//                      level's frame as L0_us .. L29_us.
//   BM_SceneLoad/cold  loading "GamePlay 1" with that level and running the
//                      first frame, which builds the level: its file is read
//                      and parsed again (the first load of a run).
//   BM_SceneLoad/warm  the same with the parsed level kept (a restart).
// The ride restarts every 10 s of game time, outside the timing, so that
// every frame measured is one of riding rather than of a fail panel.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/audio/audio.h"
#include "engine/automation/script.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/sdk/sdk.h"
#include "engine/store/blobs.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/common/keys.h"
#include "game/game.h"
#include "game/play/ghost.h"
#include "game/play/run_clock.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace keys = rf::game::keys;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kRideFrames = 600;

// Time spent in one system's part of the frame: one system just before it
// and one just after it in the engine's system order.
struct SystemClock {
  struct Before : rf::System {
    SystemClock* clock;
    void fixedStep(float) override { clock->start = Clock::now(); }
    void endFrame() override { clock->start = Clock::now(); }
  };
  struct After : rf::System {
    SystemClock* clock;
    void fixedStep(float) override {
      if (clock->onFixed) clock->total += Clock::now() - clock->start;
    }
    void endFrame() override {
      if (!clock->onFixed) clock->total += Clock::now() - clock->start;
    }
  };
  explicit SystemClock(bool fixed) : onFixed(fixed) {
    before.clock = this;
    after.clock = this;
  }
  bool onFixed;  // the system's fixed step, else its end of frame
  Clock::time_point start;
  Clock::duration total{};
  Before before;
  After after;
};

SystemClock& physicsClock() {
  static SystemClock c(true);
  return c;
}
SystemClock& audioClock() {
  static SystemClock c(false);
  return c;
}

// The headless app's module start-up, with clocks around physics and audio.
void startGame() {
  static const bool started = [] {
    rf::log::setStderrLevel(rf::log::Level::Error);
    rf::Engine& e = rf::Engine::get();
    rf::render::install();
    e.addSystem(&physicsClock().before);
    rf::physics::install();
    e.addSystem(&physicsClock().after);
    rf::input::install();
    rf::ui::install();
    e.addSystem(&audioClock().before);
    rf::audio::install(false);
    e.addSystem(&audioClock().after);
    rf::audio::waitForClips();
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

// Scenery that does nothing each frame: a box mesh, no hooks, no collider,
// behind the riding plane along the track.
void addInertScenery(int count) {
  rf::Engine& e = rf::Engine::get();
  auto box = rf::Assets::get<rf::Mesh>("Box");
  rf::Object* root = e.create("InertScenery");
  for (int i = 0; i < count; ++i) {
    rf::Object* o = e.create("Scenery", root);
    o->setLocalPosition({static_cast<float>(i % 1000), static_cast<float>(i / 1000) * 3.0f, 30});
    o->add<rf::MeshRenderer>()->mesh = box;
  }
}

// Frames of riding, timed, with what physics, Bullet and the mix took.
struct RideTimes {
  Clock::duration frames{}, physics{}, audio{};
  double bullet = 0;  // seconds
  long long count = 0;
  uint64_t allocs = 0;
  long long allocatingFrames = 0;
  float travelled = 0;
  int rides = 0;
  double us(Clock::duration d) const {
    return std::chrono::duration<double, std::micro>(d).count() / static_cast<double>(count);
  }
  double frameUs() const { return us(frames); }
};

// One timed frame of the ride.
void timedFrame(RideTimes& t) {
  SystemClock& pc = physicsClock();
  SystemClock& ac = audioClock();
  const auto p0 = pc.total, a0 = ac.total;
  const double b0 = rf::physics::bulletSeconds();
  const uint64_t n0 = rf::bench::allocations();
  const auto t0 = Clock::now();
  rf::Engine::get().frame(kFrame);
  t.frames += Clock::now() - t0;
  const uint64_t made = rf::bench::allocations() - n0;
  t.allocs += made;
  t.allocatingFrames += made > 0;
  t.physics += pc.total - p0;
  t.audio += ac.total - a0;
  t.bullet += rf::physics::bulletSeconds() - b0;
  ++t.count;
}

void rideCounters(benchmark::State& state, const RideTimes& t, size_t objects, int level) {
  const double frame = t.frameUs(), physics = t.us(t.physics), audio = t.us(t.audio);
  const double bullet = t.bullet * 1e6 / static_cast<double>(t.count);
  state.counters["physics_us"] = physics;
  state.counters["audio_us"] = audio;
  state.counters["logic_us"] = frame - physics - audio;
  state.counters["bullet_us"] = bullet;
  state.counters["vs_bullet"] = bullet > 0 ? (frame - audio) / bullet : 0;
  state.counters["allocs_per_frame"] = static_cast<double>(t.allocs) / static_cast<double>(t.count);
  state.counters["allocating_pct"] =
      100.0 * static_cast<double>(t.allocatingFrames) / static_cast<double>(t.count);
  state.counters["objects"] = static_cast<double>(objects);
  // How far the bike got in a ride on average, to show that it rides.
  state.counters["ride_m"] = t.travelled / static_cast<float>(std::max(1, t.rides));
  state.SetLabel("Level_" + std::to_string(level));
}

// Ends a ride: how far it got, the throttle let go.
void endRide(RideTimes& t, float from) {
  t.travelled += bikeX() - from;
  ++t.rides;
  rf::input::injectKey(rf::Key::Right, false);
}

// Times every frame of the benchmark's loop into `t`; every kRideFrames
// frames, outside the timing, the ride ends and `next` starts another.
void timedRides(benchmark::State& state, RideTimes& t, const std::function<void()>& next) {
  next();
  float from = bikeX();
  int n = 0;
  for (auto _ : state) {
    if (++n % kRideFrames == 0) {
      state.PauseTiming();
      endRide(t, from);
      next();
      from = bikeX();
      state.ResumeTiming();
    }
    timedFrame(t);
  }
  endRide(t, from);
}

void BM_GameplayFrame(benchmark::State& state) {
  startGame();
  rf::game::RunClock::ghosts = false;
  size_t objects = 0;
  const int level = busiestLevel(&objects);
  RideTimes t;
  timedRides(state, t, [&] { startRide(level); });
  rideCounters(state, t, objects, level);
  rf::Engine::get().reset();
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMicrosecond);

void BM_GameplayFrameInert(benchmark::State& state) {
  startGame();
  size_t objects = 0;
  const int level = busiestLevel(&objects);
  const int inert = static_cast<int>(state.range(0));
  RideTimes plain, with;
  // A whole plain ride (outside the timing) before each ride with the
  // scenery, so that both see the same machine.
  auto plainRide = [&] {
    startRide(level);
    const float from = bikeX();
    for (int i = 0; i < kRideFrames; ++i) timedFrame(plain);
    endRide(plain, from);
  };
  timedRides(state, with, [&] {
    plainRide();
    startRide(level);
    addInertScenery(inert);
    rf::Engine::get().frame(kFrame);
  });
  rideCounters(state, with, objects + static_cast<size_t>(inert) + 1, level);
  state.counters["vs_plain"] = with.frameUs() / plain.frameUs();
  state.counters["plain_us"] = plain.frameUs();
  rf::Engine::get().reset();
}
BENCHMARK(BM_GameplayFrameInert)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Stores a ghost of a ride of the level: the bike's poses after every frame
// of kRideFrames at full throttle (a little longer than a ride at 50 samples
// a second, so it rides along all the time). Returns its size in bytes
// scaled to 100 s.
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

void BM_GameplayFrameGhost(benchmark::State& state) {
  startGame();
  size_t objects = 0;
  const int level = busiestLevel(&objects);
  rf::settings().blobs().clear();
  rf::game::RunClock::ghosts = true;
  state.counters["ghost_kb_100s"] = static_cast<double>(storeRideGhost(level)) / 1000;
  RideTimes plain, with;
  // A whole ride without ghosts (outside the timing) before each ride with
  // them, so that both see the same machine.
  auto plainRide = [&] {
    rf::game::RunClock::ghosts = false;
    startRide(level);
    const float from = bikeX();
    for (int i = 0; i < kRideFrames; ++i) timedFrame(plain);
    endRide(plain, from);
    rf::game::RunClock::ghosts = true;
  };
  bool rode = true;
  timedRides(state, with, [&] {
    plainRide();
    startRide(level);
    rode = rode && rf::Engine::get().findAny("Ghost") != nullptr;
  });
  if (!rode) rf::log::error("benchmark: no ghost rode along");
  rideCounters(state, with, objects, level);
  state.counters["vs_plain"] = with.frameUs() / plain.frameUs();
  state.counters["plain_us"] = plain.frameUs();
  rf::Engine::get().reset();
  rf::game::RunClock::ghosts = true;
}
BENCHMARK(BM_GameplayFrameGhost)->Unit(benchmark::kMicrosecond);

// The winning run of level index `level` from the source tree beside the
// content folder.
const rf::automation::Script& levelScript(int level) {
  static std::vector<rf::automation::Script> scripts = [] {
    std::vector<rf::automation::Script> all;
    for (int l = 0; l < 30; ++l)
      all.push_back(rf::automation::parseFile(rf::files::contentRoot() + "/../tests/levels/Level_" +
                                              std::to_string(l) + ".script"));
    return all;
  }();
  return scripts[static_cast<size_t>(level)];
}

void BM_LevelFrames(benchmark::State& state) {
  startGame();
  rf::game::RunClock::ghosts = false;
  constexpr int kLevels = 30;
  std::vector<Clock::duration> spent(kLevels);
  std::vector<long long> frames(kLevels);
  bool passed = true;
  for (auto _ : state) {
    for (int l = 0; l < kLevels; ++l) {
      rf::Engine& e = rf::Engine::get();
      auto frame = [&] {
        const bool riding = e.activeSceneName() == "GamePlay 1" && rf::Time::timeScale() > 0;
        const auto t0 = Clock::now();
        e.frame(kFrame);
        if (!riding) return;
        spent[static_cast<size_t>(l)] += Clock::now() - t0;
        ++frames[static_cast<size_t>(l)];
      };
      const rf::automation::Result r = rf::automation::run(levelScript(l), frame);
      if (!r.passed) {
        passed = false;
        rf::log::error("benchmark: " + r.message);
      }
      // A run may end with controls held; the next one starts with none.
      for (const char* b :
           {"AccelerateButton", "BrakeButton", "JumpButton", "BackFlipButton", "FrontFlipButton"})
        (void)rf::automation::hooks().release(b);
    }
  }
  std::vector<double> us(kLevels);
  for (size_t l = 0; l < us.size(); ++l) {
    us[l] = std::chrono::duration<double, std::micro>(spent[l]).count() /
            static_cast<double>(std::max(1LL, frames[l]));
    char name[16];
    std::snprintf(name, sizeof name, "L%zu_us", l);
    state.counters[name] = us[l];
  }
  std::vector<double> sorted = us;
  std::sort(sorted.begin(), sorted.end());
  const double median = (sorted[kLevels / 2 - 1] + sorted[kLevels / 2]) / 2;
  const auto worst = std::max_element(us.begin(), us.end());
  state.counters["median_us"] = median;
  state.counters["worst_us"] = *worst;
  state.counters["worst_level"] = static_cast<double>(worst - us.begin());
  state.counters["worst_vs_median"] = *worst / median;
  if (!passed) state.SkipWithError("a level's winning run did not win");
  rf::Engine::get().reset();
}
BENCHMARK(BM_LevelFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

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
