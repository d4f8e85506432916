// The monkey: the real game from its splash, driven by a seeded random
// player who taps whatever a finger could reach right now. Each step picks
// one of:
//   - a tap on a widget that is shown, enabled, interactable and the top-most
//     one under the point tapped (a button's or toggle's centre, a slider
//     anywhere along its bar), through the same touch path as a finger;
//     now and then an impatient second tap on the same spot;
//   - a long hold of the riding buttons (mostly the accelerator, sometimes
//     with a lean or a jump), so the bike rides, crashes and now and then
//     finishes; sometimes another finger taps whatever is up part way through;
//   - the device back key;
//   - the network going off or coming back;
//   - the ad stand-ins' outcomes (fill, no fill, failure; videos watched or
//     skipped);
// then waits a random number of frames (mostly up to two seconds, sometimes
// ten). Half the runs start as a new install, half as a returning player
// with some levels open; half wait for the close button of a full-screen ad
// as a phone does, half let it close by itself. After every frame it checks
// what a player relies on:
//   - no error line in the log;
//   - the coin balance "Score" is never negative; "Levels" stays in 0..30
//     (30 only as the marker after the last level); "LevelsUnlocked", once
//     stored, in 1..31 (winning the last level with all thirty open counts
//     one past the last level: the count is not capped), never falls and
//     grows by one at a time; a level is played only when it is unlocked;
//   - no reward without a video: every +20 coins and every level unlocked
//     away from a win panel (a skipped level) needs a rewarded video of its
//     own shown before it;
//   - the active scene is one of the three;
//   - time runs at 1, and stands still only while the gameplay coins panel
//     is up (the game's one time-scale pause);
// and after every step that the game is not stuck: some widget can be
// tapped within 20 s of game time (every loading, ad and timed panel ends
// long before that).
// Pressing Exit ends the process as on a phone; the monkey then starts the
// game again from its splash on the same stored settings.
//
// A failure prints the seed and every step so far (what was tapped, held or
// switched, and the frames waited), so the run can be replayed: set
// RIDGEFLIP_MONKEY_SEED to the seed (and RIDGEFLIP_MONKEY_TRACE=1 to print the
// steps, the panels shown and the log's warnings as they run, for a crash).
// The normal suite runs three short seeded runs; RIDGEFLIP_MONKEY_MINUTES asks
// for a long run of that many minutes of game time (scripts/soak).
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/sdk/overlay.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "game/ads/ads_manager.h"
#include "game/common/keys.h"

namespace rf::faults {
namespace {

namespace keys = game::keys;

// Something a finger can reach now, and where.
struct Target {
  Selectable* widget;
  std::string name;
  Rect rect;
  bool slider;
};

// The path of an object from its root, for the step list.
std::string pathOf(const Object* o) {
  std::string p = o->name;
  for (const Object* a = o->parent(); a; a = a->parent()) p = a->name + "/" + p;
  return p;
}

const char* const kRiding[] = {"AccelerateButton", "BrakeButton", "JumpButton", "BackFlipButton",
                               "FrontFlipButton"};

class Monkey : public GameTest {
 protected:
  // The switches a reset of the SDKs leaves alone, back as the process had them.
  void TearDown() override {
    device::setInternetReachable(true);
    sdk::setInteractive(false);
    GameTest::TearDown();
  }

  // Every widget a tap could reach now.
  std::vector<Target> targets() const {
    std::vector<Target> out;
    const Vec2 size = ui::canvasSize();
    const Rect screen(0, 0, size.x, size.y);
    Engine::get().forEachObject([&](Object* o) {
      if (!o->activeInHierarchy()) return;
      for (Selectable* s : o->getAll<Selectable>()) {
        if (!s->enabled() || !s->interactable() || !ui::canvasOf(o)) continue;
        const bool slider = dynamic_cast<Slider*>(s) != nullptr;
        if (!slider && !dynamic_cast<Button*>(s) && !dynamic_cast<Toggle*>(s)) continue;
        const Rect r = ui::worldRectOf(o);
        if (r.width <= 0 || r.height <= 0 || !screen.contains(r.center())) continue;
        if (ui::hitTest(r.center()).widget != s) continue;
        out.push_back({s, o->name, r, slider});
      }
    });
    return out;
  }

  static bool isRiding(const std::string& name) {
    return std::find(std::begin(kRiding), std::end(kRiding), name) != std::end(kRiding);
  }

  // How often a tap goes to a widget, against 1 for most: quitting ends the
  // run of the screens so far, and the level buttons lead into play.
  static double weightOf(const std::string& name) {
    if (name == "ExitYesButton") return 0.1;
    if (name == "CoinsPlusButton") return 0.3;  // beside the pause button on the whole ride
    if (name == "Pause") return 0.5;
    if (name == "AdCloseButton") return 0.1;  // closing a video early skips it
    if (name.starts_with("Level") && name.size() <= 7 && std::isdigit(static_cast<unsigned char>(name[5])))
      return 4;
    return 1;
  }

  void touch(TouchPhase phase, int64_t finger, Vec2 canvasPos) {
    input::injectTouch(finger, phase, ui::canvasToScreen(canvasPos));
    input::flushPointers();
  }

  // The panels shown now: the shown children of each root canvas (and the
  // menu's coins panel), for the trace.
  static std::string shownPanels() {
    std::string s;
    Engine::get().forEachObject([&](Object* o) {
      if (!o->activeInHierarchy() || !o->parent() || o->parent()->parent() || !o->parent()->get<Canvas>())
        return;
      if (!o->get<Image>() && o->children().empty()) return;
      s += (s.empty() ? "" : " ") + o->name;
    });
    if (const Object* c = Engine::get().find("CoinsPanel"); c && scene() == "Menu") s += " CoinsPanel";
    return s;
  }

  void record(std::string what) {
    if (trace_) std::printf("monkey %u step %zu: %s\n", seed_, steps_.size(), what.c_str());
    steps_.push_back(std::move(what));
  }

  std::string replay() const {
    std::string s = "seed " + std::to_string(seed_) + ", " + std::to_string(steps_.size()) + " steps:\n";
    for (size_t i = 0; i < steps_.size(); ++i) s += "  " + std::to_string(i) + ": " + steps_[i] + "\n";
    return s;
  }

  // What a player relies on; empty when all holds.
  std::string broken() const {
    if (const std::vector<std::string> errors = log.errors(); !errors.empty())
      return "an error line: " + errors.front();
    const std::string sc = scene();
    if (sc != "Splash" && sc != "Menu" && sc != "GamePlay 1") return "the active scene is \"" + sc + "\"";
    Settings& st = settings();
    if (const int score = st.getInt(keys::Score); score < 0) return "Score is " + std::to_string(score);
    if (const int l = st.getInt(keys::Levels); l < 0 || l > 30) return "Levels is " + std::to_string(l);
    if (st.hasKey(keys::LevelsUnlocked)) {
      const int u = st.getInt(keys::LevelsUnlocked);
      if (u < 1 || u > 31) return "LevelsUnlocked is " + std::to_string(u);
    }
    const float scale = Time::timeScale();
    if (scale != 1 && scale != 0) return "the time scale is " + std::to_string(scale);
    if (scale == 0) {
      const Object* coins = sc == "GamePlay 1" ? Engine::get().find("CoinsPanel") : nullptr;
      if (!coins || !coins->activeInHierarchy()) return "time stands still without the coins panel";
    }
    return {};
  }

  // Rewards against the videos that could have earned them: every coin
  // reward (+20) and every level unlocked away from a win panel (a skipped
  // level) needs a rewarded video shown before it, one video each.
  std::string unearned() {
    Settings& st = settings();
    const sdk::FullScreenKind kind = sdk::fullScreen().kind;
    const bool rewarded =
        kind == sdk::FullScreenKind::Rewarded || kind == sdk::FullScreenKind::FallbackRewarded;
    if (rewarded && kind != lastKind_) ++videos_;
    lastKind_ = kind;
    const int score = st.getInt(keys::Score);
    if (score - lastScore_ >= 20) rewards_ += (score - lastScore_) / 20;
    lastScore_ = score;
    const bool hadUnlocked = hasUnlocked_;
    const int unlocked = st.getInt(keys::LevelsUnlocked);
    hasUnlocked_ = st.hasKey(keys::LevelsUnlocked);
    const int grew = unlocked - lastUnlocked_;
    lastUnlocked_ = unlocked;
    if (hadUnlocked && hasUnlocked_) {
      if (grew < 0 || grew > 1)
        return "LevelsUnlocked went from " + std::to_string(unlocked - grew) + " to " +
               std::to_string(unlocked);
      const Object* win = Engine::get().find("WinPanel");
      if (grew == 1 && !win) ++rewards_;
    }
    if (rewards_ > videos_)
      return std::to_string(rewards_) + " rewards (coins or a skipped level) for " + std::to_string(videos_) +
             " rewarded videos shown";
    if (scene() == "GamePlay 1") {
      const int level = st.getInt(keys::Levels);
      if (level != 30 && level >= unlocked)
        return "level index " + std::to_string(level) + " is played with " + std::to_string(unlocked) +
               " levels unlocked";
    }
    return {};
  }

  // Advances `n` frames, checking after each; false (with the failure
  // reported) when something broke.
  bool advance(int n) {
    for (int i = 0; i < n; ++i) {
      Engine::get().frame(1.0 / 60.0);
      ++frames_;
      if (Engine::get().quitRequested()) {
        relaunch();
        record("the game quit; started again from the splash");
      }
      std::string b = broken();
      if (b.empty()) b = unearned();
      if (!b.empty()) {
        ADD_FAILURE() << b << "\n  (" << (i + 1) << " frames into the wait of the last step)\n" << replay();
        return false;
      }
    }
    return true;
  }

  // A new start of the application on the stored settings the last run left.
  void relaunch() {
    ui::resetPointers();
    input::reset();
    Engine::get().reset();
    game::forgetProcessState();
    settings().close();
    settings().open(dataDir().string());
    ++launches_;
    Engine::get().loadSceneNow(0);
  }

  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

  int waitFrames() {
    const int roll = pick(0, 99);
    if (roll < 70) return pick(1, 120);
    if (roll < 95) return pick(120, 360);
    return pick(360, 600);
  }

  // One random step; false when an invariant broke.
  bool step() {
    const std::vector<Target> now = targets();
    const int roll = pick(0, 99);
    int wait = waitFrames();
    if (roll < 4) {
      const bool online = pick(0, 2) != 0;
      device::setInternetReachable(online);
      record(online ? "network online" : "network offline");
    } else if (roll < 9) {
      static const sdk::Format formats[] = {sdk::Format::Banner,   sdk::Format::Interstitial,
                                            sdk::Format::Rewarded, sdk::Format::AppOpen,
                                            sdk::Format::Native,   sdk::Format::Fallback};
      static const char* const formatNames[] = {"banner",  "interstitial", "rewarded",
                                                "appopen", "native",       "fallback"};
      if (pick(0, 3) == 0) {
        const bool watched = pick(0, 2) != 0;
        sdk::setVideoWatched(watched);
        record(watched ? "ads video watch" : "ads video skip");
      } else {
        const int f = pick(0, 5);
        const int o = pick(0, 3);  // fill twice as often as the others
        const sdk::Outcome outcome = o == 2   ? sdk::Outcome::NoFill
                                     : o == 3 ? sdk::Outcome::Fail
                                              : sdk::Outcome::Fill;
        sdk::setOutcome(formats[f], outcome);
        record(std::string("ads ") + formatNames[f] + (o == 2 ? " nofill" : o == 3 ? " fail" : " fill"));
      }
      wait = 0;
    } else if (roll < 14) {
      input::injectKey(Key::Escape, true);
      record("key Escape");
      if (!advance(1)) return false;
      input::injectKey(Key::Escape, false);
    } else {
      std::vector<const Target*> riding, others;
      for (const Target& t : now) (isRiding(t.name) ? riding : others).push_back(&t);
      if (!riding.empty() && (others.empty() || pick(0, 99) < 60)) {
        // A ride: the accelerator most of the time, with a lean or a jump now
        // and then, held for one to eight seconds.
        const Target* main = riding[0];
        for (const Target* t : riding)
          if (t->name == "AccelerateButton" && pick(0, 3) != 0) main = t;
        if (main->name != "AccelerateButton") main = riding[pick(0, static_cast<int>(riding.size()) - 1)];
        const Target* second = riding.size() > 1 && pick(0, 2) == 0
                                   ? riding[pick(0, static_cast<int>(riding.size()) - 1)]
                                   : nullptr;
        if (second == main) second = nullptr;
        const int64_t a = nextFinger_++, b = nextFinger_++;
        const int hold = pick(60, 480);
        touch(TouchPhase::Began, a, main->rect.center());
        record("hold " + main->name + (second ? " and " + second->name : std::string()) + " for " +
               std::to_string(hold) + " frames");
        if (second) touch(TouchPhase::Began, b, second->rect.center());
        bool ok = true;
        if (!others.empty() && pick(0, 3) == 0) {
          // A tap with another finger part way through the ride (pause, the
          // coins button, whatever is up by then).
          const int before = pick(1, hold - 1);
          ok = advance(before);
          if (ok) {
            const std::vector<Target> then = targets();
            std::vector<const Target*> free;
            for (const Target& t : then)
              if (!isRiding(t.name)) free.push_back(&t);
            if (!free.empty()) {
              const Target& t = *free[pick(0, static_cast<int>(free.size()) - 1)];
              record("  and after " + std::to_string(before) + " frames tap " + pathOf(&t.widget->object()));
              touch(TouchPhase::Began, nextFinger_, t.rect.center());
              touch(TouchPhase::Ended, nextFinger_++, t.rect.center());
            }
            ok = advance(hold - before);
          }
        } else {
          ok = advance(hold);
        }
        touch(TouchPhase::Ended, a, main->rect.center());
        if (second) touch(TouchPhase::Ended, b, second->rect.center());
        if (!ok) return false;
      } else if (!others.empty()) {
        std::vector<double> weights;
        for (const Target* o : others) weights.push_back(weightOf(o->name));
        const Target& t = *others[std::discrete_distribution<size_t>(weights.begin(), weights.end())(rng_)];
        // A rarely tapped widget left alone this step, even when it is the
        // only one (a video's close button: the player watches on).
        if (const double w = weightOf(t.name);
            w < 1 && std::uniform_real_distribution<double>(0, 1)(rng_) > w) {
          record("leave " + t.name + " alone");
          if (wait > 0) record("wait " + std::to_string(wait) + " frames");
          return advance(wait) && afterWait(wait);
        }
        Vec2 at = t.rect.center();
        if (t.slider) at.x = t.rect.x + t.rect.width * static_cast<float>(pick(0, 100)) / 100.0f;
        if (t.slider && ui::hitTest(at).widget != t.widget) at = t.rect.center();
        const int64_t f = nextFinger_++;
        record("tap " + pathOf(&t.widget->object()) + (t.slider ? " at " + std::to_string(at.x) : ""));
        touch(TouchPhase::Began, f, at);
        touch(TouchPhase::Ended, f, at);
        if (pick(0, 4) == 0) {
          // An impatient second tap on the same spot, at once or a few
          // frames later: whatever is there now gets it.
          const int gap = pick(0, 12);
          record("tap the same spot again after " + std::to_string(gap) + " frames");
          if (!advance(gap)) return false;
          touch(TouchPhase::Began, nextFinger_, at);
          touch(TouchPhase::Ended, nextFinger_++, at);
        }
      } else {
        record("nothing to tap");
      }
    }
    if (wait > 0) record("wait " + std::to_string(wait) + " frames");
    return advance(wait) && afterWait(wait);
  }

  // The stuck check after a step's wait of `wait` frames.
  bool afterWait(int wait) {
    if (trace_)
      std::printf("monkey %u shown: %s, time scale %g\n", seed_, shownPanels().c_str(), Time::timeScale());
    if (targets().empty()) {
      stuckFrames_ += wait;
      if (stuckFrames_ > longestWait_) {
        longestWait_ = stuckFrames_;
        longestWaitAt_ = scene() + ": " + shownPanels();
      }
      if (stuckFrames_ > 20 * 60) {
        ADD_FAILURE() << "stuck: nothing to tap for " << stuckFrames_ / 60 << " s, scene " << scene()
                      << (Engine::get().sceneLoadPending() ? " (a load is pending)" : "") << "\n"
                      << replay();
        return false;
      }
    } else {
      stuckFrames_ = 0;
    }
    return true;
  }

  // Runs from the splash for `steps` steps or `frames` frames of game time,
  // whichever comes first.
  void run(unsigned seed, size_t steps, long long frames) {
    seed_ = seed;
    rng_.seed(seed);
    trace_ = std::getenv("RIDGEFLIP_MONKEY_TRACE") != nullptr;
    if (trace_) log::setStderrLevel(log::Level::Warning);
    log.keepOnlyErrors();
    game::forgetProcessState();  // a process of its own
    ASSERT_TRUE(settings().open(dataDir().string()));
    // Half the runs are a new install; the others a returning player with
    // some levels open and some coins.
    if (pick(0, 1)) {
      settings().setInt(keys::PrivacyPolicy, 1);
      settings().setInt(keys::LevelsUnlocked, pick(1, 30));
      settings().setInt(keys::Score, pick(0, 3) * 40);
      record("a returning player: " + std::to_string(settings().getInt(keys::LevelsUnlocked)) +
             " levels open, " + std::to_string(settings().getInt(keys::Score)) + " coins");
    } else {
      record("a new install");
    }
    // Half the runs wait for the close button of a full-screen ad, as a
    // phone does; the others let it close by itself.
    const bool interactive = pick(0, 1) != 0;
    sdk::setInteractive(interactive);
    record(interactive ? "full-screen ads wait for their close button"
                       : "full-screen ads close by themselves");
    lastScore_ = settings().getInt(keys::Score);
    Engine::get().loadSceneNow(0);
    while (steps_.size() < steps && frames_ < frames && step()) {
    }
    std::printf(
        "monkey: seed %u, %zu steps, %lld frames (%.1f minutes of game time), %d relaunches, %d rewarded "
        "videos, %d rewards; at most %.1f s without anything to tap (%s)\n",
        seed, steps_.size(), frames_, frames_ / 3600.0, launches_, videos_, rewards_, longestWait_ / 60.0,
        longestWaitAt_.c_str());
  }

  std::mt19937 rng_;
  unsigned seed_ = 0;
  bool trace_ = false;
  std::vector<std::string> steps_;
  long long frames_ = 0;
  int stuckFrames_ = 0, launches_ = 0;
  int64_t nextFinger_ = 2'000'000;
  sdk::FullScreenKind lastKind_ = sdk::FullScreenKind::None;
  int videos_ = 0, rewards_ = 0, lastScore_ = 0, lastUnlocked_ = 0;
  bool hasUnlocked_ = false;
  int longestWait_ = 0;  // frames without anything to tap
  std::string longestWaitAt_;
};

// Short runs in the normal suite, each with a seed of its own (ctest runs each
// in a process of its own). RIDGEFLIP_MONKEY_SEED shifts the seeds, to try
// other runs of the same length.
constexpr long long kForever = std::numeric_limits<long long>::max();
unsigned seedFor(unsigned n) {
  const char* s = std::getenv("RIDGEFLIP_MONKEY_SEED");
  return s ? static_cast<unsigned>(std::strtoul(s, nullptr, 10)) + n - 1 : n;
}
constexpr size_t kShortRun = 1000;  // steps: about twenty minutes of game time
TEST_F(Monkey, FirstSeed) {
  run(seedFor(1), kShortRun, kForever);
}
TEST_F(Monkey, SecondSeed) {
  run(seedFor(2), kShortRun, kForever);
}
TEST_F(Monkey, ThirdSeed) {
  run(seedFor(3), kShortRun, kForever);
}

// The long run: RIDGEFLIP_MONKEY_MINUTES of game time (scripts/soak).
TEST_F(Monkey, LongRun) {
  const char* minutes = std::getenv("RIDGEFLIP_MONKEY_MINUTES");
  if (!minutes) GTEST_SKIP() << "run by scripts/soak";
  const unsigned seed =
      std::getenv("RIDGEFLIP_MONKEY_SEED") ? std::atoi(std::getenv("RIDGEFLIP_MONKEY_SEED")) : 1;
  run(seed, std::numeric_limits<size_t>::max(), static_cast<long long>(std::atof(minutes) * 3600));
}

}  // namespace
}  // namespace rf::faults
