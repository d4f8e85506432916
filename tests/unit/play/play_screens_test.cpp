// The gameplay screens' own additions on the real scene: the countdown and
// the level coins held back until a run starts, the pause panel hiding the
// instructions, and the next-medal line of the win panel.
#include "game/frontend/play_screens.h"
#include "engine/ui/ui.h"
#include "game/bike/sound_manager.h"
#include "tests/unit/play/fixture.h"

namespace rf::game::test {
namespace {

// Whether an element is drawn: every graphic on it enabled.
bool drawn(const char* name) {
  Object* o = Engine::get().findAny(name);
  if (!o) return false;
  for (Graphic* g : o->getAll<Graphic>())
    if (!g->enabled()) return false;
  return o->activeInHierarchy();
}

void press(const char* name) {
  Object* o = Engine::get().findAny(name);
  ASSERT_TRUE(o) << name;
  GameController::instance->GamePlayDesign(o);
}

// Level index 3 has 3 coins and 80 s; a countdown shown by a stale stored
// "timerUI" and the coin counter wait behind the instructions; level index
// 1 (61 s, no coins) never shows a coin counter.
TEST_F(PlayScene, TheCountdownAndTheLevelCoinsShowOnceARunStarts) {
  struct Case {
    int level;
    bool coins;
    const char* firstTime;
  };
  for (const Case c : {Case{3, true, "01:19"}, Case{1, false, "01:00"}}) {
    SCOPED_TRACE(c.level);
    settings().setInt(keys::timerUI, 1);  // left by an earlier timed level
    start(c.level);
    frames(1);
    ASSERT_TRUE(gc()->InstructionsPanel->activeSelf());
    EXPECT_TRUE(gc()->TimerUI->activeSelf()) << "the controller's flow is kept";
    EXPECT_FALSE(drawn("TimerUI")) << "no stale time behind the instructions";
    EXPECT_FALSE(drawn("scoreText"));
    EXPECT_FALSE(drawn("LevelCoinsLabel"));
    press("InstructionPanelOKbtn");
    frames(1);
    EXPECT_TRUE(drawn("TimerUI"));
    EXPECT_TRUE(drawn("TimerText"));
    EXPECT_EQ(task()->TimerText->text(), c.firstTime);
    EXPECT_EQ(drawn("scoreText"), c.coins);
    EXPECT_EQ(drawn("LevelCoinsLabel"), c.coins);
  }
}

// The practice track collects nothing, whatever level is stored: no coin
// counter once it rides (level index 3 has coins).
TEST_F(PlayScene, ThePracticeTrackShowsNoCoinsToCollect) {
  GameController::levelTemplateOverride = GameController::kPracticeTemplate;
  start(3);
  press("InstructionPanelOKbtn");
  frames(1);
  EXPECT_FALSE(drawn("scoreText"));
  EXPECT_FALSE(drawn("LevelCoinsLabel"));
  GameController::levelTemplateOverride.clear();
}

TEST_F(PlayScene, ThePausePanelHidesTheInstructionsUntilResume) {
  start(3);
  Object* instr = gc()->InstructionsPanel;
  ASSERT_TRUE(instr->activeSelf());
  press("Pause");
  seconds(3.2f);
  ASSERT_TRUE(gc()->PausePanel->activeSelf());
  EXPECT_TRUE(instr->activeSelf()) << "still there for after the pause";
  EXPECT_EQ(ui::worldRectOf(instr).width, 0) << "not drawn, not hit";
  press("Resume");
  EXPECT_GT(ui::worldRectOf(instr).width, 0) << "back at once, before the next frame";
}

TEST(NextMedal, SaysHowMuchFasterTheNextMedalIs) {
  const float times[3] = {34, 27, 22.5f};  // bronze, silver, gold
  struct Case {
    float seconds;
    const char* text;
  };
  const Case cases[] = {{40, "6.0 s faster for bronze"},
                        {34.01f, "0.1 s faster for bronze"},
                        {34, "7.0 s faster for silver"},
                        {23.41f, "1.0 s faster for gold"},
                        {22.5f, ""},
                        {10, ""}};
  for (const Case& c : cases) EXPECT_EQ(nextMedalText(c.seconds, times), c.text) << c.seconds;
  const float none[3] = {0, 0, 0};
  EXPECT_EQ(nextMedalText(30, none), "");
}

TEST(LandingSound, LouderAndDeeperTheHarderAndSilentForARollOff) {
  EXPECT_EQ(SoundManager::landingGain(1.0f), 0);
  EXPECT_EQ(SoundManager::landingGain(std::nanf("")), 0);
  float gain = 0, pitch = 2;
  for (float impact : {2.0f, 4.0f, 8.0f, 12.0f}) {
    EXPECT_GT(SoundManager::landingGain(impact), gain) << impact;
    EXPECT_LE(SoundManager::landingPitch(impact), pitch) << impact;
    gain = SoundManager::landingGain(impact);
    pitch = SoundManager::landingPitch(impact);
  }
  EXPECT_LE(SoundManager::landingGain(40), 1);
  EXPECT_GE(SoundManager::landingPitch(40), 0.8f);
}

}  // namespace
}  // namespace rf::game::test
