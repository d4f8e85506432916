// The soak: one long headless run of the whole game. It plays every winning
// level script, then a seeded random rider (holds and releases of the riding
// buttons, keys, presses of whatever panel button is shown: pause, resume,
// continue, restart, skip, next, home; trips to the menu; restarts) for
// MINUTES of game time on each level, and checks that nothing grows over the
// last half of a run:
//   - the objects, live routines and delayed calls right after each fresh
//     load of a level (the same scene every time), over each level's ride;
//     and the same in the menu after each level's ride, over the whole soak;
//   - the process's memory (resident), sampled every second of game time,
//     over each level's ride (4 MB of slack for the allocator);
// that no log line is an error, and that no stored key is lost: every key of
// the catalogue stored before the rider is still stored at the end, and the
// database holds what memory holds.
// Run by scripts/soak (RIDGEFLIP_SOAK_MINUTES, RIDGEFLIP_SOAK_SEED); skipped
// otherwise.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <utility>

#include "engine/automation/script.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "game/common/keys.h"

namespace rf::faults {
namespace {

namespace keys = game::keys;

const char* const kCatalogue[] = {
    keys::Levels,
    keys::LevelsUnlocked,
    keys::CurrentLevel,
    keys::Score,
    keys::FailNumber,
    keys::Continue,
    keys::levelsCoin,
    keys::LevelsTime,
    keys::timerUI,
    keys::FrontFlipCount,
    keys::BackFlipCount,
    keys::FrontFlipRequired,
    keys::BackFlipRequired,
    keys::BikeIndex,
    keys::CustomAds,
    keys::IsNext,
    keys::Skip,
    keys::LevelCompleted,
    keys::LevelFailed,
    keys::LevelPaused,
    keys::LevelSelectionLoading,
    keys::SoundSettings,
    keys::SoundVolume,
    keys::MusicVolume,
    keys::Soundtype,
    keys::PrivacyPolicy,
    keys::NetworkOffFromSplash,
    keys::NetworkOffInGame,
};

const char* const kHolds[] = {"AccelerateButton", "BrakeButton", "JumpButton", "BackFlipButton",
                              "FrontFlipButton"};
const char* const kPresses[] = {
    "InstructionPanelOKbtn",
    "TutorialStep0",
    "TutorialStep1",
    "TutorialStep2",
    "TutorialStep3",
    "TutorialStep4",
    "Skip",
    "Pause",
    "Resume",
    "Restart",
    "Next",
    "Continue",
    "ContinueByWatchAd",
    "ContinueByPayCoins",
    "ContinueCross",
    "SkipLevel",
    "SkipLevelYes",
    "SkipLevelNo",
    "TaskFailedOk",
    "CoinsPlusButton",
    "CoinsPlusok",
    "CoinsPlusCross",
    "MainMenu",
};
const char* const kKeys[] = {"Right", "Left", "Up", "Down", "A", "D", "W", "S", "Space", "Escape"};

size_t residentBytes() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<size_t>(resident) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

struct Counts {
  double objects, routines, invokes;
};
Counts counts() {
  const Engine& e = Engine::get();
  return {static_cast<double>(e.objectCount()), static_cast<double>(e.liveRoutines()),
          static_cast<double>(e.liveInvokes())};
}

// A stored value read as each of the three types.
struct Stored {
  int i;
  float f;
  std::string s;
  bool operator==(const Stored& o) const {
    return i == o.i && s == o.s && (f == o.f || (std::isnan(f) && std::isnan(o.f)));
  }
};
Stored stored(Settings& st, const char* key) {
  return {st.getInt(key, -123456789), st.getFloat(key, -123456.75f), st.getString(key, "\x01none")};
}

// The largest value of the first half of `v`, and the largest and the
// smallest of the second half.
struct Halves {
  double firstMax = 0, secondMax = 0, secondMin = 0;
};
template <class T>
Halves halves(const std::vector<T>& v, double (*get)(const T&)) {
  Halves h;
  const size_t half = v.size() / 2;
  for (size_t i = 0; i < v.size(); ++i) {
    const double x = get(v[i]);
    if (i < half) {
      h.firstMax = std::max(h.firstMax, x);
    } else {
      h.secondMax = i == half ? x : std::max(h.secondMax, x);
      h.secondMin = i == half ? x : std::min(h.secondMin, x);
    }
  }
  return h;
}

// Counts grow when even their low points in the second half are above the
// first half's highest: a transient extra (an ad's overlay that happens to be
// up at a load) is not growth, a leak lifts every later value.
void expectFlat(const std::vector<Counts>& v, const std::string& where) {
  if (v.size() < 2) return;
  const std::pair<const char*, double (*)(const Counts&)> metrics[] = {
      {"objects", [](const Counts& c) { return c.objects; }},
      {"live routines", [](const Counts& c) { return c.routines; }},
      {"delayed calls", [](const Counts& c) { return c.invokes; }}};
  for (const auto& [name, get] : metrics) {
    const Halves h = halves(v, get);
    EXPECT_LE(h.secondMin, h.firstMax) << where << ": " << name << " grew over the second half";
  }
}

// The process-wide attempt state that Restart, Home and Next clear.
class Soak : public GameTest {
 protected:
  void frame() {
    Engine::get().frame(1.0 / 60.0);
    if (++frames_ % 60 == 0 && memory_) {
      memory_->push_back(residentBytes() / 1048576.0);
      mostObjects_ = std::max(mostObjects_, Engine::get().objectCount());
    }
  }

  void rideAt(int level, long long frames, std::mt19937& rng) {
    Settings& st = settings();
    std::vector<Counts> atStart;
    std::vector<double> memory;
    auto startAttempt = [&] {
      game::forgetProcessState();  // the checkpoints passed, as the Restart button forgets them
      st.setInt(keys::Levels, level);
      st.setString(keys::Continue, "No");
      Engine::get().loadSceneNow("GamePlay 1");
      frame();
      atStart.push_back(counts());
    };
    memory_ = &memory;
    mostObjects_ = 0;
    startAttempt();
    std::set<std::string> held, down;
    auto pick = [&](auto& list) {
      return list[std::uniform_int_distribution<size_t>(0, std::size(list) - 1)(rng)];
    };
    auto& h = automation::hooks();
    std::string lastScene = scene();
    int inMenu = 0;
    for (long long f = 0; f < frames;) {
      const int wait = std::uniform_int_distribution<int>(3, 45)(rng);
      for (int i = 0; i < wait && f < frames; ++i, ++f) frame();
      if (scene() != lastScene) {
        held.clear();
        lastScene = scene();
      }
      if (scene() == "Menu") {  // a trip to the menu: back to the level a little later
        if (++inMenu > 4) {
          inMenu = 0;
          startAttempt();
        }
        continue;
      }
      const int roll = std::uniform_int_distribution<int>(0, 99)(rng);
      if (roll < 45) {
        std::string b = pick(kHolds);
        if (held.erase(b))
          (void)h.release(b);
        else if (h.hold(b).empty())
          held.insert(b);
      } else if (roll < 60) {
        std::string k = pick(kKeys);
        const bool isDown = !down.count(k);
        (void)h.key(isDown, k);
        isDown ? (void)down.insert(k) : (void)down.erase(k);
      } else if (roll < 97) {
        (void)h.press(pick(kPresses));
      } else {
        startAttempt();  // a restart from outside: a fresh load of the scene
      }
    }
    for (const auto& b : held) (void)h.release(b);
    for (const auto& k : down) (void)h.key(false, k);
    memory_ = nullptr;

    const std::string where = "level index " + std::to_string(level);
    expectFlat(atStart, where + ", fresh loads");
    const Halves mem = halves<double>(memory, [](const double& m) { return m; });
    const double first = mem.firstMax, second = mem.secondMax;
    EXPECT_LE(second, first + 4) << where << ": resident memory grew over the second half of the ride";
    std::printf(
        "soak: level %2d  %3zu fresh loads with %4.0f objects, %2.0f routines, %2.0f delayed calls;"
        " up to %5zu objects; resident %6.1f then %6.1f MB\n",
        level, atStart.size(), atStart.back().objects, atStart.back().routines, atStart.back().invokes,
        mostObjects_, first, second);
  }

  std::vector<double>* memory_ = nullptr;
  size_t mostObjects_ = 0;  // in the ride, sampled every second
  long long frames_ = 0;
};

TEST_F(Soak, LevelScriptsThenARandomRiderLeaveNothingBehind) {
  const char* minutes = std::getenv("RIDGEFLIP_SOAK_MINUTES");
  if (!minutes) GTEST_SKIP() << "run by scripts/soak";
  const double perLevel = std::atof(minutes);
  const unsigned seed =
      std::getenv("RIDGEFLIP_SOAK_SEED") ? std::atoi(std::getenv("RIDGEFLIP_SOAK_SEED")) : 1;
  ASSERT_GT(perLevel, 0);
  log.keepOnlyErrors();
  ASSERT_TRUE(settings().open(dataDir().string()));

  // The thirty winning scripts, one after another in this one process.
  const fs::path levels = fs::path(RIDGEFLIP_TEST_DATA) / ".." / "levels";
  for (int l = 0; l < 30; ++l) {
    const fs::path file = levels / ("Level_" + std::to_string(l) + ".script");
    if (!fs::exists(file)) {
      ADD_FAILURE() << "no " << file;
      continue;
    }
    automation::Result r = automation::run(automation::parseFile(file.string()), [this] { frame(); });
    EXPECT_TRUE(r.passed) << r.message;
    // Each script is written for a process of its own: what one leaves held,
    // or the checkpoints it passed, would carry over to the next.
    ui::resetPointers();
    input::reset();
    game::forgetProcessState();
  }
  std::printf("soak: the thirty level scripts ran\n");

  Settings& st = settings();
  st.setInt(keys::LevelsUnlocked, 30);
  st.setInt(keys::Score, 1000);
  std::vector<const char*> before;
  for (const char* k : kCatalogue)
    if (st.hasKey(k)) before.push_back(k);

  // Then as a returning player starts: the splash (the ad and services
  // start-up), the menu.
  settings().setInt(keys::PrivacyPolicy, 1);
  Engine::get().loadSceneNow(0);
  for (int i = 0; i < 9 * 60; ++i) frame();
  EXPECT_EQ(scene(), "Menu");

  std::mt19937 rng(seed);
  std::vector<Counts> inMenu;
  for (int level = 0; level < 30; ++level) {
    rideAt(level, static_cast<long long>(perLevel * 60 * 60), rng);
    Engine::get().loadSceneNow("Menu");
    frame();
    inMenu.push_back(counts());
  }
  expectFlat(inMenu, "the menu after each ride");
  std::printf("soak: the menu after the first and the last ride: %.0f and %.0f objects\n",
              inMenu.front().objects, inMenu.back().objects);

  for (const char* k : before) EXPECT_TRUE(st.hasKey(k)) << "the stored key " << k << " was lost";
  std::vector<std::pair<const char*, Stored>> memory;
  for (const char* k : kCatalogue)
    if (st.hasKey(k)) memory.push_back({k, stored(st, k)});
  st.close();
  Settings disk;
  ASSERT_TRUE(disk.open(dataDir().string()));
  for (const auto& [k, v] : memory) EXPECT_TRUE(stored(disk, k) == v) << "the database lost or changed " << k;

  const std::vector<std::string> errors = log.errors();
  EXPECT_TRUE(errors.empty()) << errors.size() << " error lines, the first: " << errors.front();
  std::printf("soak: %lld frames (%.0f minutes of game time), %zu error lines\n", frames_, frames_ / 3600.0,
              errors.size());
}

}  // namespace
}  // namespace rf::faults
