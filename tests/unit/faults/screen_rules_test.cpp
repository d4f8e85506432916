// The rules of the game's screens held to values written down here by hand
// (from the README's level table and the screens' behaviour), not read from
// the code: the thirty objective rows, the interstitial after each status
// text, the checkpoints forgotten by Restart, MainMenu and Next, and which
// buttons click.
#include "engine/audio/audio.h"
#include "engine/automation/script.h"
#include "fixture.h"
#include "game/bike/sound_manager.h"
#include "game/common/keys.h"
#include "game/play/game_controller.h"
#include "game/play/level_task.h"

namespace rf::faults {
namespace {

namespace keys = game::keys;
using game::GameController;

TEST(ScreenRules, TheThirtyObjectiveRows) {
  struct Row {
    int coins, time;
    bool front, back;
  };
  // Level 1..30: coins, time limit (s), front flip, back flip.
  const Row rows[30] = {
      {5, 0, false, false},   {0, 61, false, false},  {8, 0, true, false},    {3, 80, false, false},
      {5, 0, false, true},    {0, 80, true, true},    {7, 100, false, false}, {0, 100, true, true},
      {4, 0, false, true},    {0, 100, false, false}, {5, 100, true, false},  {5, 90, false, false},
      {10, 0, false, true},   {0, 100, true, false},  {5, 100, true, true},   {0, 100, true, true},
      {5, 0, false, false},   {0, 61, false, false},  {8, 0, true, false},    {3, 80, false, false},
      {5, 0, false, true},    {0, 80, true, true},    {7, 100, false, false}, {4, 0, false, true},
      {0, 100, false, false}, {5, 100, true, false},  {5, 100, false, false}, {10, 0, false, true},
      {0, 100, true, false},  {5, 100, true, true},
  };
  // Levels count from 1 here, so level 1 is checked against rows[0] and level 30 against rows[29].
  // playLevel below takes a 0-based index instead.
  for (int level = 1; level <= 30; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const game::Objective* o = game::objectiveOf(level);
    // Ends the test at the first level without a row, since the checks below read through the
    // pointer. Those are EXPECTs, so one wrong row does not hide the others.
    ASSERT_NE(o, nullptr);
    const Row& want = rows[level - 1];
    EXPECT_EQ(o->coins, want.coins);
    EXPECT_EQ(o->time, want.time);
    EXPECT_EQ(o->front, want.front);
    EXPECT_EQ(o->back, want.back);
  }
}

class ScreenRulesInGame : public GameTest {
 protected:
  // Level index `level` (0-based) on the gameplay scene, past its instructions.
  GameController& playLevel(int level) {
    // All four values are stored before the load, so the scene starts with them. Index 3, for
    // example, stores 5 as LevelsUnlocked.
    Settings& st = settings();
    st.setInt(keys::PrivacyPolicy, 1);
    st.setInt(keys::Levels, level);
    st.setInt(keys::LevelsUnlocked, level + 2);
    st.setString(keys::Continue, "No");
    Engine::get().loadSceneNow("GamePlay 1");
    frames(2);
    (void)automation::hooks().press("InstructionPanelOKbtn");
    frames(1);
    GameController* gc = GameController::instance.get();
    // A gtest ASSERT needs a function returning void, so a missing controller is reported by
    // throwing, which fails the calling test.
    if (!gc) throw std::runtime_error("no level controller");
    return *gc;
  }
  // Counts the matching lines in the captured log, so a test that loads a level first has to clear
  // the log before it counts.
  int interstitials() const { return static_cast<int>(log.with({"ShowInterstitial requested"}).size()); }
};

TEST_F(ScreenRulesInGame, EachStatusTextAsksForAnInterstitialAfterItsDelay) {
  struct Case {
    const char* text;
    int failNumber;
    double delay;  // seconds of scaled time; < 0: none
  };
  // The same failure text appears with fail numbers 3, 6 and 4: the first two ask after 3 seconds,
  // the last never does.
  const Case cases[] = {
      {"LEVEL COMPLETED", 1, 3}, {"GAME PAUSED", 1, 1},   {"LEVEL FAILED", 3, 3},
      {"LEVEL FAILED", 6, 3},    {"LEVEL FAILED", 4, -1}, {"FLIP SUCCESS", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + ", fail number " + std::to_string(c.failNumber));
    GameController& gc = playLevel(3);
    // Set after the level has loaded and before the text is shown. Clearing the log next drops any
    // request made by the load or by an earlier case.
    settings().setInt(keys::FailNumber, c.failNumber);
    log.clear();
    gc.ShowLevelText(c.text);
    if (c.delay < 0) {
      // Longer than the largest delay in the table, 3 seconds, so a request that merely came late
      // would be counted too.
      seconds(5);
      EXPECT_EQ(interstitials(), 0);
      continue;
    }
    // The two waits bracket the delay: for 3 seconds the log is read at 2.9 and again at 3.1.
    seconds(c.delay - 0.1);
    EXPECT_EQ(interstitials(), 0) << "too early";
    seconds(0.2);
    EXPECT_EQ(interstitials(), 1);
  }
}

TEST_F(ScreenRulesInGame, RestartMainMenuAndNextForgetTheCheckpoints) {
  for (const char* action : {"Restart", "MainMenu", "Next"}) {
    SCOPED_TRACE(action);
    GameController& gc = playLevel(3);
    // A static count, set to a nonzero value in each round so that the zero found below can only
    // come from the call.
    game::CheckPoint::checkpointcount = 2;
    // A bare object carrying the button's name is enough: the name is all that differs between the
    // rounds.
    Object* button = Engine::get().create(action);
    gc.GamePlayDesign(button);
    EXPECT_EQ(game::CheckPoint::checkpointcount, 0);
    Engine::get().destroy(button);
    seconds(4);  // the scene it loads
  }
}

TEST_F(ScreenRulesInGame, WhichButtonsClick) {
  struct Case {
    const char* scene;
    std::vector<const char*> before;  // pressed first
    const char* button;
    bool clicks;
  };
  // The exit and coin panel buttons need their panel opened first, which is what the middle list
  // does.
  const Case cases[] = {
      {"Splash", {}, "AgreeButton", true},
      {"Splash", {}, "ReadMoreButton", true},
      {"Menu", {}, "ExitButton", true},
      {"Menu", {"ExitButton"}, "ExitBackButton", true},
      {"Menu", {"ExitButton"}, "ExitYesButton", false},
      {"GamePlay 1", {}, "Pause", true},
      {"GamePlay 1", {}, "CoinsPlusButton", false},
      {"GamePlay 1", {"CoinsPlusButton"}, "CoinsPlusCross", false},
  };
  auto& press = automation::hooks().press;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + ": " + c.button);
    // Each case starts from a reset engine and no stored settings, so a panel or value from the
    // previous case cannot affect it.
    Engine::get().reset();
    settings().deleteAll();
    if (std::string(c.scene) == "GamePlay 1") {
      playLevel(3);
    } else {
      if (std::string(c.scene) != "Splash") settings().setInt(keys::PrivacyPolicy, 1);
      Engine::get().loadSceneNow(c.scene);
      frames(2);
    }
    for (const char* b : c.before) {
      // A failure here ends the whole test, because the button under test is reached through these
      // presses.
      ASSERT_EQ(press(b), "");
      frames(1);
    }
    game::SoundManager* sm = game::SoundManager::Instance.get();
    ASSERT_TRUE(sm && sm->Click_btn);
    // An opening press may have started this same sound: ExitButton clicks, and ExitYesButton
    // after it must not. Without the stop, the first click could be taken for the second.
    sm->Click_btn->stop();
    ASSERT_EQ(press(c.button), "");
    // Read straight after the press with no frame in between, so a short click has no time to
    // finish.
    EXPECT_EQ(sm->Click_btn->isPlaying(), c.clicks);
  }
}

}  // namespace
}  // namespace rf::faults
