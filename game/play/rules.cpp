// The plain rules of level play (see rules.h) and the objective table.
#include "game/play/rules.h"

#include <array>
#include <cstdio>

#include "game/play/level_task.h"

namespace rf::game {

namespace {
// Level number 1..30 -> coin target, time limit (s), front flip, back flip.
// 0 means no such objective. Every level has coins, a time limit or both.
constexpr std::array<Objective, 30> kObjectives{{
    {5, 0, false, false},    // 1
    {0, 61, false, false},   // 2
    {8, 0, true, false},     // 3
    {3, 80, false, false},   // 4
    {5, 0, false, true},     // 5
    {0, 80, true, true},     // 6
    {7, 100, false, false},  // 7
    {0, 100, true, true},    // 8
    {4, 0, false, true},     // 9
    {0, 100, false, false},  // 10
    {5, 100, true, false},   // 11
    {5, 90, false, false},   // 12
    {10, 0, false, true},    // 13
    {0, 100, true, false},   // 14
    {5, 100, true, true},    // 15
    {0, 100, true, true},    // 16
    {5, 0, false, false},    // 17
    {0, 61, false, false},   // 18
    {8, 0, true, false},     // 19
    {3, 80, false, false},   // 20
    {5, 0, false, true},     // 21
    {0, 80, true, true},     // 22
    {7, 100, false, false},  // 23
    {4, 0, false, true},     // 24
    {0, 100, false, false},  // 25
    {5, 100, true, false},   // 26
    {5, 100, false, false},  // 27
    {10, 0, false, true},    // 28
    {0, 100, true, false},   // 29
    {5, 100, true, true},    // 30
}};
}  // namespace

// Takes the 1-based level number, so a caller holding the stored index 0..29 adds 1 first; number
// 1 reads row 0 and number 30 row 29. Outside that range the result is null, which callers have to
// check. The pointer leads into the constant table and stays valid for the whole run.
const Objective* objectiveOf(int level) {
  if (level < 1 || level > static_cast<int>(kObjectives.size())) return nullptr;
  return &kObjectives[static_cast<size_t>(level - 1)];
}

// A negative rest shows as "00:00". The leading "0" is a literal, not padding, so the text keeps
// its five characters only below ten minutes: 125 gives "02:05", 600 gives "010:00".
std::string countdownText(int seconds) {
  if (seconds < 0) seconds = 0;
  char buf[32];
  std::snprintf(buf, sizeof buf, "0%d:%02d", seconds / 60, seconds % 60);
  return buf;
}

// Dividing before doubling matters: 80 / 3 is 26 and doubles to 52, while 2 * 80 / 3 would give
// 53. A limit of 0 stays 0.
int continueTime(int limit) {
  return 2 * (limit / 3);
}

// The cases are level indices, so 21 is level number 22. They apply only after exactly one
// checkpoint; with two, the same level falls through to the default placement.
Respawn respawnOf(int levels, int checkpointcount) {
  if (checkpointcount == 1) {
    switch (levels) {
      case 21:
        return {-5, 7};
      case 23:
        return {-5, 4};
      case 26:
        return {0, 6};
      case 28:
        return {-5, 15};
      default:
        break;
    }
  }
  return {0, -2};
}

// Only x follows the checkpoint; its height is ignored. With one checkpoint at x 120 on index 23,
// the bike goes to x 115, y 4.
Vec3 respawnPosition(int levels, int checkpointcount, Vec3 lastPointpos, float ownZ) {
  Respawn r = respawnOf(levels, checkpointcount);
  return {lastPointpos.x + r.dx, r.y, ownZ};
}

ContactKind sortContact(std::string_view tag) {
  static constexpr std::string_view kHarmless[] = {"windArea",       "CheckPoint",         "FinishTrigger",
                                                   "GravityTrigger", "TransparentTrigger", "Fan",
                                                   "Coin",           "SpeedTriger",        "Ring"};
  // This test has to come before the loop, because the harmless list holds the finish tag too and
  // would turn a win into a harmless touch.
  if (tag == "FinishTrigger") return ContactKind::Finish;
  for (std::string_view h : kHarmless)
    if (tag == h) return ContactKind::Harmless;
  // Tags are compared letter for letter, so an object with an unlisted or empty tag crashes the
  // bike.
  return ContactKind::Crash;
}

// Both flips are tested first, or level 6, which asks for both, would end as FrontOnly. A number
// outside the table gives None.
FlipGroup flipGroupOf(int level) {
  const Objective* o = objectiveOf(level);
  if (!o) return FlipGroup::None;
  if (o->front && o->back) return FlipGroup::Both;
  if (o->front) return FlipGroup::FrontOnly;
  if (o->back) return FlipGroup::BackOnly;
  return FlipGroup::None;
}

}  // namespace rf::game
