// The plain rules of level play: countdown texts, the continue time, the
// respawn table, contact sorting and the objective table's flip groups.
#include "game/play/rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/play/level_task.h"
#include "game/play/medal_times.h"

namespace rf::game {
namespace {

// The expected strings pin the format as a fixed 0 in front of the minutes, not minutes padded to
// two digits: 600 s is ten minutes and reads 010:00.
TEST(Countdown, TextsAndContinueTimes) {
  const std::pair<int, const char*> texts[] = {{99, "01:39"}, {60, "01:00"}, {59, "00:59"},
                                               {9, "00:09"},  {0, "00:00"},  {600, "010:00"}};
  for (auto [s, t] : texts) EXPECT_EQ(countdownText(s), t) << s;
  // The limit is divided by three in whole numbers first and then doubled, so the remainder is
  // lost before the doubling: 80 gives 26 * 2 = 52, not 53, and a limit of 2 gives 0.
  const std::pair<int, int> thirds[] = {{61, 40}, {80, 52}, {90, 60}, {100, 66}, {2, 0}};
  for (auto [limit, start] : thirds) EXPECT_EQ(continueTime(limit), start) << limit;
}

// Each medal's own time decides it, and a run exactly on a medal time earns it.
TEST(Medals, EachTimeEarnsItsMedalUpToAndIncludingIt) {
  MedalTimes m;
  m.gold = 19.5f;
  m.silver = 23;
  m.bronze = 30;
  const std::pair<float, int> runs[] = {
      {10, 3}, {19.5f, 3},  {19.51f, 2}, {21, 2}, {23, 2}, {23.01f, 1},        {25, 1},
      {30, 1}, {30.01f, 0}, {90, 0},     {0, 0},  {-1, 0}, {std::nanf(""), 0},
  };
  for (auto [seconds, medal] : runs) EXPECT_EQ(m.medalFor(seconds), medal) << seconds << " s";
}

TEST(Respawn, SpecialLevelsOnlyAfterTheFirstCheckpoint) {
  struct Case {
    int levels, count;
    float x, y;
  };
  const Vec3 last{100, 3, 0};
  // The first row of cases has the levels with a place of their own, used at a count of exactly 1:
  // level 21 moves x from 100 to 95 and sets y to 7. The second row has the rule for the rest,
  // which keeps the checkpoint's x and sets y to -2. It applies to the special levels too once the
  // count passes 1.
  const Case cases[] = {
      {21, 1, 95, 7},   {23, 1, 95, 4},   {26, 1, 100, 6}, {28, 1, 95, 15},
      {21, 2, 100, -2}, {28, 3, 100, -2}, {0, 1, 100, -2}, {22, 1, 100, -2},
  };
  for (const Case& c : cases) {
    Vec3 p = respawnPosition(c.levels, c.count, last, 4.5f);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.levels << "/" << c.count;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.levels << "/" << c.count;
    EXPECT_FLOAT_EQ(p.z, 4.5f) << "the bike keeps its own plane";
  }
}

// Tags are matched exactly, case included. The harmless tag is spelled SpeedTriger, so an object
// tagged SpeedTrigger would crash the bike; the spelling in the content and in the rule must
// change together.
TEST(ContactSorting, HarmlessFinishAndCrash) {
  for (const char* t : {"windArea", "CheckPoint", "GravityTrigger", "TransparentTrigger", "Fan", "Coin",
                        "SpeedTriger", "Ring"})
    EXPECT_EQ(sortContact(t), ContactKind::Harmless) << t;
  EXPECT_EQ(sortContact("FinishTrigger"), ContactKind::Finish);
  // Anything else crashes, untagged objects and near-misses of a harmless tag included.
  for (const char* t : {"Untagged", "", "Ground", "coin", "SpeedTrigger", "Finish", "Motorcycle"})
    EXPECT_EQ(sortContact(t), ContactKind::Crash) << t;
}

// The sets repeat the flip groups by level number, counted from 1, so a change to the table has to
// be made here as well. A level in none of them must come out as None.
TEST(Objectives, TableAgreesWithItsFlipGroupsAndHasAGoalPerLevel) {
  const std::set<int> front{3, 11, 14, 19, 26, 29}, back{5, 9, 13, 21, 24, 28}, both{6, 8, 15, 16, 22, 30};
  for (int lvl = 1; lvl <= 30; ++lvl) {
    const Objective* o = objectiveOf(lvl);
    // Has to be an ASSERT, since the next lines read through the pointer.
    ASSERT_NE(o, nullptr) << lvl;
    EXPECT_TRUE(o->coins > 0 || o->time > 0) << "level " << lvl << " has no goal";
    FlipGroup want = both.count(lvl)    ? FlipGroup::Both
                     : front.count(lvl) ? FlipGroup::FrontOnly
                     : back.count(lvl)  ? FlipGroup::BackOnly
                                        : FlipGroup::None;
    EXPECT_EQ(flipGroupOf(lvl), want) << lvl;
  }
  EXPECT_EQ(objectiveOf(0), nullptr);
  EXPECT_EQ(objectiveOf(31), nullptr);
  EXPECT_EQ(flipGroupOf(31), FlipGroup::None);
  // Spot checks of the numbers: level 2's 61 s, level 13's ten coins, level 12's 90 s.
  EXPECT_EQ(objectiveOf(2)->time, 61);
  EXPECT_EQ(objectiveOf(2)->coins, 0);
  EXPECT_EQ(objectiveOf(13)->coins, 10);
  EXPECT_EQ(objectiveOf(12)->time, 90);
}

}  // namespace
}  // namespace rf::game
