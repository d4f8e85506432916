// Level objectives and the countdown of timed levels.
#pragma once

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace rf {
class Text;
}

namespace rf::game {

// One row of the objective table: level number 1..30.
struct Objective {
  int coins = 0;       // coin target, 0: none
  int time = 0;        // time limit in seconds, 0: none
  bool front = false;  // a front flip is required
  bool back = false;   // a back flip is required
};
// The objectives of level number `level` (1..30); nullptr outside.
const Objective* objectiveOf(int level);

class LevelTask : public Component {
 public:
  static inline Ref<LevelTask> Instant;
  Text* TimerText = nullptr;
  int PauseTime = 0;
  bool CorotinePaused = false;
  int NoOfCoins = 0;
  int LevelNo = 0;

  void CustomStart();
  void CoinSystem();
  void TimerUITrueFalse(bool x);
  Routine LevelTimeDisplay(int time);
  void startTimeCorotine();

  void awake() override;
  void onDestroy() override;
  void load(FieldReader& r) override;
};

}  // namespace rf::game
