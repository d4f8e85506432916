// The rider: a seeded random rider on every level, who holds and releases
// the riding buttons (the throttle mostly, the brake, both leans, the jump)
// through the same touch path as a finger, and restarts the level (the
// "Restart" button, or a fresh load) whenever an attempt ends. After every
// physics step it checks that the ride stays physically sane:
//   - the frame and both wheels have finite positions and velocities;
//   - no part is more than a small margin below the lowest ground surface of
//     the level (it fell through the world), nor far above its highest;
//   - until a crash, both wheels stay attached: each wheel's place in the
//     frame's own space stays within the suspension's travel of where it was
//     built, and the frame and the wheels stay in the riding plane;
//   - an attempt ends or progresses: 30 s of throttle (without the brake)
//     with no forward progress and no crash, finish or fail is "stuck";
// and after every frame that the log holds no error line.
//
// Each level starts from a reset engine and empty settings, and its inputs
// come from the seed and the level index alone, so a failure can be replayed
// on its own: it prints the level, the seed, the game time, where the bike
// was and the recent inputs. RIDGEFLIP_RIDER_SEED sets the seed (default 1),
// RIDGEFLIP_RIDER_LEVEL rides one level index only, RIDGEFLIP_RIDER_MINUTES
// asks for a long run of that many minutes of game time per level (the
// normal suite rides 20 s per level), RIDGEFLIP_RIDER_TRACE=1 prints every
// input and every attempt's end as they happen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/automation/script.h"
#include "engine/core/layers.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "game/bike/moto_controller.h"
#include "game/common/keys.h"
#include "game/play/crashbike.h"
#include "game/play/game_controller.h"

namespace rf::faults {
namespace {

namespace keys = game::keys;
using game::Crashbike;
using game::GameController;
using game::Moto_Controller;

constexpr double kStep = 0.02;  // seconds of one physics step
// Below the lowest ground surface: a wheel's centre sits 0.35 m above the
// surface it rolls on and sinks up to about a quarter of a metre into it on
// hard landings; a metre below the lowest surface is under the world.
constexpr float kBelowMargin = 1.0f;
// Above the highest surface: the highest jumps rise a few metres over their
// lips, even from a speed zone.
constexpr float kAboveMargin = 40.0f;
// A wheel's place in the frame's space moves along the suspension's travel:
// the rear arm swings 31.5 degrees on a 0.48 m arm (0.26 m of arc), the fork
// slides 0.25 m; 5 cm more for the joints' give on landings.
constexpr float kTravel = 0.3f;
// Past the travel for longer than this, or farther than this at all, the
// wheel has come off.
constexpr double kDetachedSeconds = 0.2;
constexpr float kDetached = 0.75f;
constexpr float kPlaneTolerance = 1e-3f;  // metres off the riding plane
constexpr double kStuckSeconds = 30;      // throttle with no progress
constexpr float kProgress = 1.0f;         // metres along the track that count as progress

const char* const kButtons[] = {"AccelerateButton", "BrakeButton", "JumpButton", "BackFlipButton",
                                "FrontFlipButton"};
enum ButtonIndex { Throttle, Brake, Jump, BackLean, FrontLean, kButtonCount };

bool finite(Vec3 v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
std::string fmt(double v, int decimals = 2) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", decimals, v == 0 ? 0.0 : v);  // no "-0.00"
  return b;
}
std::string fmt(Vec3 v) {
  std::string s = "(";
  s += fmt(v.x);
  s += ", ";
  s += fmt(v.y);
  s += ", ";
  s += fmt(v.z);
  s += ")";
  return s;
}

// Runs a callback after every physics step: registered after the physics
// system, its fixed step comes after the world's.
class AfterStep : public System {
 public:
  std::function<void()> onStep;
  long long loads = 0;  // scene loads so far
  void fixedStep(float) override {
    if (onStep) onStep();
  }
  void sceneLoaded() override { ++loads; }
};

// The ground of the riding plane, found with rays straight down at every
// quarter metre from before the start to beyond the finish.
struct Ground {
  float lowest = std::numeric_limits<float>::infinity();
  float highest = -std::numeric_limits<float>::infinity();
  float lowestAt = 0;
  std::vector<std::pair<float, float>> gaps;  // x ranges between start and finish with nothing under them
};
// Every layer but the bike's and its rider's.
uint32_t groundMask() {
  uint32_t mask = ~0u;
  for (const char* l : {"Motorcycle", "Ragdoll"})
    if (int n = layers::byName(l); n >= 0) mask &= ~(1u << n);
  return mask;
}

Ground scanGround(float x0, float x1, float trackFrom, float trackTo) {
  const uint32_t mask = groundMask();
  Ground g;
  float gapStart = NAN;
  for (float x = x0; x <= x1; x += 0.25f) {
    // Down through every surface at this x: a bridge may span a pit.
    RaycastHit hit;
    bool any = false;
    for (Vec3 from{x, 500, 0}; Physics::raycast(from, {0, -1, 0}, hit, from.y + 500, mask);
         from.y = hit.point.y - 0.01f) {
      if (!any) g.highest = std::max(g.highest, hit.point.y);
      any = true;
      if (hit.point.y < g.lowest) g.lowest = hit.point.y, g.lowestAt = x;
    }
    const bool onTrack = x >= trackFrom && x <= trackTo;
    if (!any && onTrack && std::isnan(gapStart)) gapStart = x;
    if ((any || !onTrack) && !std::isnan(gapStart)) {
      g.gaps.push_back({gapStart, x});
      gapStart = NAN;
    }
  }
  return g;
}

// What one level's ride saw, for its summary line.
struct Tally {
  int attempts = 0, crashes = 0, wins = 0, restartsByButton = 0;
  float fastest = 0;      // m/s, any part, before a crash
  float highest = -1e9f;  // any part's height above the highest ground
  float lowest = 1e9f;    // any part's height above the lowest ground, before a crash
  float mostTravel = 0;   // a wheel's largest move in the frame's space, m
  float farthest = -1e9f;
  int overTravel = 0;  // times a wheel went past its travel
  struct {
    float moved = 0;
    double time = 0;
    Vec3 frameAt;
    const char* wheel = "";
    Vec3 frameVelocity;
  } worstOverTravel;
  int offTheSide = 0;  // crashed bikes that fell off the side of the track
};

class Rider : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    if (IsSkipped()) return;
    afterStep_.onStep = [this] { checkStep(); };
    Engine::get().addSystem(&afterStep_);
    trace_ = std::getenv("RIDGEFLIP_RIDER_TRACE") != nullptr;
  }
  void TearDown() override {
    Engine::get().removeSystem(&afterStep_);
    GameTest::TearDown();
  }

  // ---------------- the ride ----------------

  void rideLevel(int level, unsigned seed, double seconds) {
    level_ = level;
    seed_ = seed;
    rng_.seed(mix(seed, level));
    frame_ = 0;
    levelTime_ = 0;
    tally_ = {};
    recent_.clear();
    findings_.clear();
    // Every level from the same state, so that it replays alone.
    Engine::get().reset();
    sdk::reset();
    ui::resetPointers();
    input::reset();
    settings().deleteAll();
    log.clear();

    const long long frames = static_cast<long long>(seconds * 60 + 0.5);
    startAttempt();
    while (frame_ < frames) {
      if (attempt_.over) {
        restartWhenDue(frames);
        continue;
      }
      ride();
      frame();
    }
    releaseAll();
    attempt_ = {};

    std::printf(
        "rider: level %2d seed %u: %3d attempts, %3d crashes, %2d wins, %2d restarts by button;"
        " farthest x %6.1f; fastest %5.1f m/s; highest %5.1f m over the highest ground,"
        " lowest %5.2f m over the lowest (ground from y %.1f to %.1f); wheel travel up to %.3f m\n",
        level, seed, tally_.attempts, tally_.crashes, tally_.wins, tally_.restartsByButton, tally_.farthest,
        tally_.fastest, tally_.highest, tally_.lowest, ground_.ground.lowest + 0.0f, ground_.ground.highest,
        tally_.mostTravel);
    if (tally_.overTravel > 0) {
      const auto& w = tally_.worstOverTravel;
      std::printf(
          "rider: level %2d seed %u: a wheel past its travel %d times, at most %.3f m"
          " (the %s at %.2f s, the frame at %s moving %s)\n",
          level, seed, tally_.overTravel, w.moved, w.wheel, w.time, fmt(w.frameAt).c_str(),
          fmt(w.frameVelocity).c_str());
    }
    if (tally_.offTheSide > 0)
      std::printf("rider: level %2d seed %u: %d crashed bikes fell off the side of the track\n", level, seed,
                  tally_.offTheSide);
    for (const auto& [kind, n] : findings_)
      if (n > 1)
        std::printf("rider: level %2d seed %u: \"%s\" %d times in all\n", level, seed, kind.c_str(), n);
  }

  static unsigned mix(unsigned seed, int level) {
    std::seed_seq s{seed, static_cast<unsigned>(level)};
    unsigned out;
    s.generate(&out, &out + 1);
    return out;
  }

  void frame() {
    Engine::get().frame(1.0 / 60.0);
    ++frame_;
    levelTime_ = frame_ / 60.0;
    if (const auto errors = log.errors(); !errors.empty()) {
      fail("an error in the log", errors.front());
      log.clear();
    }
  }
  void wait(double s) {
    for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) frame();
  }

  // A fresh load of the level, as the level scripts start one, then the
  // instructions (and on the first level the tutorial) confirmed.
  void startAttempt() {
    releaseAll();
    game::forgetProcessState();
    Settings& st = settings();
    st.setInt(keys::Levels, level_);
    st.setInt(keys::LevelsUnlocked, level_ + 1);
    st.setString(keys::Continue, "No");
    Engine::get().loadSceneNow("GamePlay 1");
    beginAttempt();
  }

  // The scene of a new attempt is up: confirm what covers the ride.
  void beginAttempt() {
    attempt_ = {};
    attempt_.startFrame = frame_;
    ++tally_.attempts;
    wait(0.1);
    auto& h = automation::hooks();
    for (double waited = 0; waited < 10; waited += 0.1) {
      GameController* gc = GameController::instance.get();
      if (gc && !gc->ridingInputBlocked()) break;
      for (const char* b : {"TutorialStep0", "TutorialStep1", "TutorialStep2", "TutorialStep3",
                            "TutorialStep4", "InstructionPanelOKbtn"})
        (void)h.press(b);
      wait(0.1);
    }
    GameController* gc = GameController::instance.get();
    Moto_Controller* mc = Moto_Controller::Instant.get();
    if (!gc || gc->ridingInputBlocked() || !mc || !mc->body || !mc->rearWheel || !mc->frontWheel) {
      fail("the level did not start",
           !gc || gc->ridingInputBlocked() ? "the instructions stay up" : "no bike");
      attempt_.over = true;
      attempt_.restartAt = frame_;
      return;
    }
    attempt_.controller = mc;
    if (ground_.level != level_) {
      const float start = mc->body->position().x;
      Object* finish = Engine::get().findWithTag("FinishTrigger");
      const float end = finish ? finish->position().x : start + 100;
      const Ground g = scanGround(start - 30, end + 30, start - 1, end);
      ground_ = {level_, g};
      for (const auto& [a, b] : g.gaps)
        std::printf("rider: level %2d: no ground under x %.2f .. %.2f\n", level_, a, b);
    }
    attempt_.parts = {{"frame", mc->body, {}, 0},
                      {"rear wheel", mc->rearWheel, {}, 0},
                      {"front wheel", mc->frontWheel, {}, 0}};
    for (Part& p : attempt_.parts) p.rest = inFrame(mc->body, p.body->position());
    attempt_.planeZ = mc->body->position().z;
    attempt_.bestX = mc->body->position().x;
    attempt_.started = true;
    nextDecision_ = frame_;
    std::fill(std::begin(held_), std::end(held_), false);
    std::fill(std::begin(releaseAt_), std::end(releaseAt_), 0);
    record("attempt " + std::to_string(tally_.attempts) + " starts");
  }

  static Vec3 inFrame(Rigidbody* frame, Vec3 world) {
    return frame->rotation().inverse() * (world - frame->position());
  }

  // One decision of the rider every 0.1 to 0.8 s: the throttle held for
  // long stretches with short gaps, now and then a lean, a jump or the brake
  // for a moment; whatever the rider holds is let go when its time is up.
  void ride() {
    for (int b = 0; b < kButtonCount; ++b)
      if (held_[b] && frame_ >= releaseAt_[b]) setHeld(b, false);
    Moto_Controller* mc = attempt_.controller.get();
    // Leaving a speed zone lets go of the throttle: a rider presses again.
    if (held_[Throttle] && mc && !mc->accelerate && uniform(0, 1) < 0.1) {
      setHeld(Throttle, false);
      setHeld(Throttle, true, framesBetween(2, 15));
    }
    if (frame_ < nextDecision_) return;
    nextDecision_ = frame_ + framesBetween(0.1, 0.8);
    const double roll = uniform(0, 1);
    if (!held_[Throttle]) {
      if (roll < 0.6) setHeld(Throttle, true, framesBetween(2, 15));
    } else if (roll < 0.16) {
      setHeld(BackLean + (roll < 0.09 ? 0 : 1), true, framesBetween(0.15, 1.5));
    } else if (roll < 0.24) {
      setHeld(Jump, true, framesBetween(0.05, 0.6));
    } else if (roll < 0.28) {
      setHeld(Brake, true, framesBetween(0.2, 1.5));
    } else if (roll < 0.31) {
      setHeld(Throttle, false);
    }
  }

  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
  long long framesBetween(double a, double b) { return static_cast<long long>(uniform(a, b) * 60); }

  void setHeld(int b, bool on, long long forFrames = 0) {
    auto& h = automation::hooks();
    if (on == held_[b]) {
      if (on) releaseAt_[b] = std::max(releaseAt_[b], frame_ + forFrames);
      return;
    }
    const std::string error = on ? h.hold(kButtons[b]) : h.release(kButtons[b]);
    if (on && !error.empty()) return;  // not reachable now (the buttons hide at a crash)
    held_[b] = on;
    releaseAt_[b] = frame_ + forFrames;
    record(std::string(on ? "hold " : "release ") + kButtons[b]);
  }

  void releaseAll() {
    for (int b = 0; b < kButtonCount; ++b)
      if (held_[b]) setHeld(b, false);
    ui::resetPointers();
  }

  // After an attempt ends: the crash or the finish plays out under the
  // checks for a moment, then either the "Restart" button of the panel that
  // opens, or a fresh load.
  void restartWhenDue(long long lastFrame) {
    if (!attempt_.restartChosen) {
      attempt_.restartChosen = true;
      attempt_.byButton = uniform(0, 1) < 0.5;
      attempt_.restartAt = frame_ + (attempt_.byButton ? framesBetween(8, 16) : framesBetween(0.5, 3));
    }
    if (attempt_.byButton) {
      auto& h = automation::hooks();
      // The fingers come off the riding buttons to tap the panel.
      if (frame_ % 30 == 0 && std::any_of(std::begin(held_), std::end(held_), [](bool b) { return b; }))
        releaseAll();
      if (h.press("Restart").empty()) {
        record("press Restart");
        ++tally_.restartsByButton;
        const long long before = afterStep_.loads;
        for (int i = 0; i < 6 * 60 && frame_ < lastFrame && afterStep_.loads == before; ++i) frame();
        if (frame_ >= lastFrame) return;
        if (afterStep_.loads != before) {
          beginAttempt();
          return;
        }
        fail("Restart did not load the level again", "");
      }
    }
    if (frame_ < attempt_.restartAt) {
      frame();
      return;
    }
    startAttempt();
  }

  // ---------------- the checks ----------------

  struct Part {
    const char* name;
    Rigidbody* body;
    Vec3 rest;       // in the frame's space, as built
    int overTravel;  // steps in a row past the travel
  };
  struct Attempt {
    bool started = false, over = false, restartChosen = false, byButton = false;
    bool failedHere = false;  // a check failed: the rest of the attempt goes unchecked
    bool offTheSide = false;  // crashed and fell off the side of the track
    long long startFrame = 0, restartAt = 0;
    Ref<Moto_Controller> controller;
    std::vector<Part> parts;
    float planeZ = 0;
    float bestX = 0;
    double throttleSinceProgress = 0;  // seconds
  };

  void checkStep() {
    if (!attempt_.started || attempt_.failedHere) return;
    Moto_Controller* mc = attempt_.controller.get();
    if (!mc) return;  // the scene is going
    Crashbike* cb = Crashbike::Instant.get();
    const bool crashed = cb && cb->Iscrashed;
    const Ground& g = ground_.ground;
    Rigidbody* frameBody = attempt_.parts.front().body;
    const Vec3 at = frameBody->position();
    for (Part& p : attempt_.parts) {
      const Vec3 pos = p.body->position(), v = p.body->velocity(), w = p.body->angularVelocity();
      const std::string part = std::string("the ") + p.name + " at " + fmt(pos);
      if (!finite(pos) || !finite(v) || !finite(w))
        return stepFailure("not finite", part + ", velocity " + fmt(v) + ", spin " + fmt(w));
      if (pos.y < g.lowest - kBelowMargin) {
        // Free after a crash, the bike may topple off the side of the track
        // and drop past the edge of the world: nothing above it to fall through.
        const float above = groundAbove(pos);
        if (crashed && std::isnan(above)) {
          if (!attempt_.offTheSide) ++tally_.offTheSide;
          attempt_.offTheSide = true;
          continue;
        }
        return stepFailure("below the world",
                           part + ", the lowest ground is at y " + fmt(g.lowest) + " (x " + fmt(g.lowestAt) +
                               "), " +
                               (std::isnan(above) ? std::string("no ground above it")
                                                  : "the ground above it at y " + fmt(above)) +
                               (crashed ? ", after a crash" : ", riding"));
      }
      if (pos.y > g.highest + kAboveMargin)
        return stepFailure("flew off", part + ", the highest ground is at y " + fmt(g.highest));
      tally_.highest = std::max(tally_.highest, pos.y - g.highest);
      if (crashed) continue;
      tally_.lowest = std::min(tally_.lowest, pos.y - g.lowest);
      tally_.fastest = std::max(tally_.fastest, v.length());
      if (std::fabs(pos.z - attempt_.planeZ) > kPlaneTolerance)
        return stepFailure("left the riding plane", part + ", the plane is z = " + fmt(attempt_.planeZ));
      if (p.body == frameBody) continue;
      const float moved = distance(inFrame(frameBody, pos), p.rest);
      tally_.mostTravel = std::max(tally_.mostTravel, moved);
      if (moved <= kTravel) {
        p.overTravel = 0;
        continue;
      }
      // A hard hit pushes a wheel past its travel for a few steps (the
      // joints are not rigid); a wheel that has come off stays off.
      if (p.overTravel++ == 0) ++tally_.overTravel;
      if (moved > tally_.worstOverTravel.moved)
        tally_.worstOverTravel = {moved, levelTime_, at, p.name, frameBody->velocity()};
      if (moved > kDetached || p.overTravel * kStep > kDetachedSeconds)
        return stepFailure("a wheel came off", std::string("the ") + p.name + " moved " + fmt(moved, 3) +
                                                   " m in the frame's space from where it was built, " +
                                                   fmt(p.overTravel * kStep) + " s past the travel of " +
                                                   fmt(kTravel) + " m");
    }
    tally_.farthest = std::max(tally_.farthest, at.x);
    if (GameController::islevelfinish) {
      if (!attempt_.over) {
        attempt_.over = true;
        if (crashed) ++tally_.crashes;
        if (GameController::levelCompleted) ++tally_.wins;
        record(std::string(crashed ? "the attempt ends in a crash" : "the attempt ends") + " at " + fmt(at));
      }
      return;
    }
    if (at.x > attempt_.bestX + kProgress) {
      attempt_.bestX = at.x;
      attempt_.throttleSinceProgress = 0;
    } else if (mc->accelerate && !mc->brake) {
      attempt_.throttleSinceProgress += kStep;
      if (attempt_.throttleSinceProgress >= kStuckSeconds)
        return stepFailure("stuck", "no progress past x " + fmt(attempt_.bestX) + " in " +
                                        fmt(kStuckSeconds, 0) + " s of throttle");
    }
  }

  // The height of the lowest ground hit straight down from high above a
  // point, down to the point (at its own depth); NaN when none is.
  static float groundAbove(Vec3 p) {
    RaycastHit hit;
    float lowest = NAN;
    for (Vec3 from{p.x, 500, p.z}; Physics::raycast(from, {0, -1, 0}, hit, from.y - p.y, groundMask());
         from.y = hit.point.y - 0.01f)
      lowest = hit.point.y;
    return lowest;
  }

  // A failed check ends the attempt: the rider starts a fresh one.
  void stepFailure(const std::string& kind, const std::string& detail) {
    attempt_.failedHere = true;
    fail(kind, detail);
    attempt_.over = true;
    attempt_.restartChosen = true;
    attempt_.byButton = false;
    attempt_.restartAt = frame_;
  }

  // The first of each kind of failure on a level in full; later ones of the
  // same kind are counted in the level's summary.
  void fail(const std::string& kind, const std::string& detail) {
    if (++findings_[kind] > 1) {
      ADD_FAILURE() << "level index " << level_ << " seed " << seed_ << ": " << kind << " again at "
                    << fmt(levelTime_, 2) << " s";
      return;
    }
    std::string inputs;
    for (const std::string& r : recent_) inputs += "    " + r + "\n";
    ADD_FAILURE()
        << "level index " << level_ << " (Level_" << level_ << "), seed " << seed_ << ", at "
        << fmt(levelTime_, 2) << " s of the level's game time (" << fmt((frame_ - attempt_.startFrame) / 60.0)
        << " s into attempt " << tally_.attempts << "): " << kind << (detail.empty() ? "" : ": ") << detail
        << "\n  replay: RIDGEFLIP_RIDER_SEED=" << seed_ << " RIDGEFLIP_RIDER_LEVEL=" << level_
        << " (RIDGEFLIP_RIDER_MINUTES as in this run) build/tests/test_faults --gtest_filter='Rider.*'"
        << "\n  the recent inputs (game time of the level):\n"
        << inputs;
  }

  void record(const std::string& what) {
    std::string line = fmt(levelTime_, 2) + " s: " + what;
    if (trace_) std::printf("rider: level %d: %s\n", level_, line.c_str());
    recent_.push_back(std::move(line));
    while (recent_.size() > 40) recent_.pop_front();
  }

  AfterStep afterStep_;
  bool trace_ = false;
  int level_ = 0;
  unsigned seed_ = 1;
  std::mt19937 rng_;
  long long frame_ = 0;
  double levelTime_ = 0;
  Attempt attempt_;
  struct {
    int level = -1;
    Ground ground;
  } ground_;
  bool held_[kButtonCount] = {};
  long long releaseAt_[kButtonCount] = {};
  long long nextDecision_ = 0;
  Tally tally_;
  std::deque<std::string> recent_;
  std::map<std::string, int> findings_;
};

TEST_F(Rider, EveryLevelStaysSane) {
  const char* minutes = std::getenv("RIDGEFLIP_RIDER_MINUTES");
  const double perLevel = minutes ? std::atof(minutes) * 60 : 20;
  ASSERT_GT(perLevel, 0) << "RIDGEFLIP_RIDER_MINUTES must be a number of minutes above 0, found " << minutes;
  const char* seedText = std::getenv("RIDGEFLIP_RIDER_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10)) : 1;
  int first = 0, last = 29;
  if (const char* l = std::getenv("RIDGEFLIP_RIDER_LEVEL")) {
    first = last = std::atoi(l);
    ASSERT_TRUE(first >= 0 && first <= 29)
        << "RIDGEFLIP_RIDER_LEVEL must be a level index 0..29, found " << l;
  }
  log.keepOnlyErrors();
  for (int level = first; level <= last; ++level) rideLevel(level, seed, perLevel);
}

}  // namespace
}  // namespace rf::faults
