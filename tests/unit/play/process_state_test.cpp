// forgetProcessState: every process-wide value of every folder back to what a
// new process starts with, whatever a run left in it.
#include <gtest/gtest.h>

#include "game/ads/ads_manager.h"
#include "game/ads/appopen_manager.h"
#include "game/bike/cameras.h"
#include "game/frontend/android_prefs.h"
#include "game/frontend/frontend_state.h"
#include "game/game.h"
#include "game/play/check_point.h"
#include "game/play/game_controller.h"
#include "game/play/play_state.h"
#include "game/play/run_clock.h"

namespace rf::game {
namespace {

// Each value is first moved off the start value expected below, so a reset that skips one fails on
// that line: checkpointcount goes 3 to 0, startScene_ 2 to -1.
TEST(ProcessState, ForgettingPutsEveryFoldersValuesBack) {
  CheckPoint::checkpointcount = 3;
  CheckPoint::lastPointpos = {10, 2, 0};
  CheckPoint::xvalue = 0.5f;
  GameController::islevelfinish = true;
  GameController::levelCompleted = true;
  // The dirty value here is false, because ghosts starts out true.
  RunClock::ghosts = false;
  MiniMapScript::x = 42;
  playState().attempt.ticks = 900;
  frontendState().isInitialised_ = true;
  frontendState().startScene_ = 2;
  AdsManager::isInitialized = true;
  // Called for its effect on the static instance pointer, which must be null again after the
  // reset; the result is not needed.
  AppopenManager::Instance();

  forgetProcessState();

  EXPECT_EQ(CheckPoint::checkpointcount, 0);
  EXPECT_EQ(CheckPoint::lastPointpos.x, 0);
  EXPECT_EQ(CheckPoint::xvalue, 0);
  EXPECT_FALSE(GameController::islevelfinish);
  EXPECT_FALSE(GameController::levelCompleted);
  EXPECT_TRUE(RunClock::ghosts);
  EXPECT_EQ(MiniMapScript::x, 0);
  // The 900 ticks were written through playState() and are read back through RunClock.
  EXPECT_EQ(RunClock::ticks(), 0) << "no attempt is carried into a new process";
  EXPECT_FALSE(frontendState().isInitialised_);
  // The start value is -1, so zeroing the state would not be enough.
  EXPECT_EQ(frontendState().startScene_, -1);
  EXPECT_FALSE(AdsManager::isInitialized);
  EXPECT_EQ(AppopenManager::instance, nullptr);
}

}  // namespace
}  // namespace rf::game
