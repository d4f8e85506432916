// The time of an attempt and what a win leaves behind: the best time, the
// medal, the result line on the win panel and the ghost of the best run.
//
// The clock counts physics steps of game time from the instructions' OK to
// the finish, while the bike rides: not before the OK (the tutorial or the
// instructions cover the screen), not while the game is paused (the bike is
// hidden), not while time stands still, not after a crash. A continue
// carries the time (and the ghost recording) of the part before the crash
// over the reload, so the reload and the loading screens do not count.
//
// On a win, "BestTime" + level number takes the time when there is none or
// it is faster, "Medal" + level number the medal when it is better (medal
// times from the level's MedalTimes; none without them), the win panel's
// "ResultText" shows time, best time, medal and "NEW BEST", and the run's
// ghost replaces the stored one when the run is a new best or the level has
// no ghost that can be played. Levels played by template name (--level NAME)
// keep nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/core/object.h"
#include "game/play/play_state.h"

namespace rf {
class Text;
}

namespace rf::game {

class GhostWriter;
class GhostRider;

// "mm:ss.t", tenths cut, not rounded (65.47 -> "01:05.4"); minutes grow
// past two digits.
std::string runTimeText(float seconds);
// The win panel's result line: "TIME 00:20.2  BEST 00:19.8", then the medal
// of this run ("GOLD", "SILVER", "BRONZE") and "NEW BEST" when they apply.
std::string resultText(float seconds, float best, bool newBest, int medal);
// "BestTime" / "Medal" + level number.
std::string bestTimeKey(int level);
std::string medalKey(int level);

struct WinRecord {
  float best = 0;
  bool newBest = false;
  int medal = 0;  // this run's
};
// Stores a win of level number `level` in `seconds` with the medal it
// earned: the best time and the best medal.
WinRecord storeWin(int level, float seconds, int medal);

class RunClock : public Component {
 public:
  static inline Ref<RunClock> Instance;
  // False: no ghost is recorded or ridden, the rest stays (the benchmarks'
  // baseline for what ghosts cost).
  static inline bool& ghosts = playState().ghosts;

  // Physics steps counted so far in this attempt (with a continue's earlier part).
  static int ticks();
  static float seconds();
  bool running() const { return running_; }
  bool finished() const { return finished_; }
  // The level number 1..30 this attempt keeps records for, 0 for none.
  int level() const { return level_; }

  void awake() override;
  void fixedUpdate() override;
  void update() override;
  void onDestroy() override;

 private:
  void finish();
  bool recordSample();
  Object* bike();

  int level_ = 0;
  bool running_ = false, finished_ = false, stopped_ = false;
  Ref<Object> bike_;
  std::vector<Object*> parts_;
  Ref<GhostRider> ghost_;
  bool ghostTried_ = false;
};

}  // namespace rf::game
