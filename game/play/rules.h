// The plain rules of level play, kept apart from the components so they can
// be read and tested on their own: countdown texts, the continue time, the
// respawn placement after a checkpoint, contact sorting, and the flip group
// of a level. The objective table itself is objectiveOf() in level_task.h.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace rf::game {

// The countdown display of `seconds` left: "0" + minutes + ":" + two-digit
// seconds (99 -> "01:39", 60 -> "01:00", 9 -> "00:09").
std::string countdownText(int seconds);

// The time a continued attempt starts its countdown with: two thirds of the
// limit, the division truncating (61 -> 40, 80 -> 52, 90 -> 60, 100 -> 66).
int continueTime(int limit);

// Where a respawned bike goes after `checkpointcount` checkpoints on level
// index `levels`: x relative to the last checkpoint and an absolute height.
struct Respawn {
  float dx = 0;
  float y = -2;
};
Respawn respawnOf(int levels, int checkpointcount);
// The bike's position for a respawn at the last checkpoint; z stays `ownZ`.
Vec3 respawnPosition(int levels, int checkpointcount, Vec3 lastPointpos, float ownZ);

// What a contact of the bike's trigger volume means, by the other object's tag.
enum class ContactKind { Harmless, Finish, Crash };
ContactKind sortContact(std::string_view tag);

// Which flip icons a level number 1..30 shows.
enum class FlipGroup { None, FrontOnly, BackOnly, Both };
FlipGroup flipGroupOf(int level);

}  // namespace rf::game
