// The process-wide values of level play (play/ and bike/): what outlives a
// scene load within one run of the program. They live in one struct, so
// forgetProcessState() puts every one back with one assignment and a value
// added here later cannot be forgotten; the classes reach them under their
// own names (CheckPoint::checkpointcount is playState().checkpointcount).
#pragma once

#include <memory>

#include "engine/core/math.h"

namespace rf::game {

class GhostWriter;

// What a continue carries over the reload: the time and the recording of the
// attempt so far.
struct RunAttempt {
  int level = 0;
  int ticks = 0;
  std::unique_ptr<GhostWriter> writer;

  RunAttempt();
  RunAttempt(RunAttempt&&) noexcept;
  RunAttempt& operator=(RunAttempt&&) noexcept;
  ~RunAttempt();
};

struct PlayState {
  // CheckPoint: the checkpoints passed in this attempt, where the last one
  // stands and the minimap marker's x there.
  int checkpointcount = 0;
  Vec3 lastPointpos{};
  float xvalue = 0;
  // GameController: the level has finished; the attempt ended in a win.
  bool islevelfinish = false;
  bool levelCompleted = false;
  // RunClock: ghosts recorded and ridden (false: the benchmarks' baseline).
  bool ghosts = true;
  RunAttempt attempt;
  // MiniMapScript: the marker's current anchored x.
  float miniMapX = 0;
};

PlayState& playState();

}  // namespace rf::game
