// Level play on the gameplay scene with a bike without physics: checkpoint
// order and respawn, contact sorting, the finish rule, the crash and win
// timelines, the fail panel's variants, and the countdown.
#include <mutex>
#include <vector>

#include "engine/core/log.h"
#include "game/frontend/play_screens.h"
#include "tests/unit/play/fixture.h"
#include "tests/unit/support/log_lines.h"

namespace rf::game::test {
namespace {

CheckPoint* makeCheckPoint(int id, float x) {
  Engine& e = Engine::get();
  Object* o = e.create("CheckPoint" + std::to_string(id));
  o->setPosition({x, 3, 0});
  auto* cp = o->add<CheckPoint>();
  cp->checkpoint_id = id;
  cp->Light_on_off = {e.create("Off", o), e.create("On", o)};
  return cp;
}

TEST_F(PlayScene, CheckpointsCountOnlyInOrderAndTheBikeRespawnsAtTheLastOne) {
  start(21);
  ASSERT_TRUE(CheckPoint::moto);
  EXPECT_FLOAT_EQ(CheckPoint::moto->position().x, 2) << "no checkpoint yet: the template's placement";
  CheckPoint* cp0 = makeCheckPoint(0, 50);
  CheckPoint* cp1 = makeCheckPoint(1, 100);
  frames(1);
  EXPECT_TRUE(cp1->Light_on_off[0]->activeSelf());
  EXPECT_FALSE(cp1->Light_on_off[1]->activeSelf());

  Object front("FrontWheel"), rear("RearWheel");
  front.tag = "FrontWheel";
  rear.tag = "RearWheel";
  MiniMapScript::x = 40;
  cp1->onTriggerEnter(contactWith(&front));  // out of order: recorded, not counted
  EXPECT_EQ(CheckPoint::checkpointcount, 0);
  EXPECT_FLOAT_EQ(CheckPoint::lastPointpos.x, 100);
  EXPECT_FLOAT_EQ(CheckPoint::xvalue, 40);
  EXPECT_FALSE(cp1->Light_on_off[0]->activeSelf());
  EXPECT_TRUE(cp1->Light_on_off[1]->activeSelf());
  cp0->onTriggerEnter(contactWith(&rear));  // not the tag it checks
  EXPECT_FLOAT_EQ(CheckPoint::lastPointpos.x, 100);
  cp0->onTriggerEnter(contactWith(&front));
  cp1->onTriggerEnter(contactWith(&front));
  EXPECT_EQ(CheckPoint::checkpointcount, 2);
  cp0->onTriggerEnter(contactWith(&front));  // back to an earlier one: the respawn point follows
  EXPECT_EQ(CheckPoint::checkpointcount, 2);
  EXPECT_FLOAT_EQ(CheckPoint::lastPointpos.x, 50);

  // A continue rebuilds the scene; level index 21 has its own place after one checkpoint.
  struct Case {
    int count;
    Vec3 at;
  };
  for (Case c : {Case{1, {45, 7, 0.5f}}, Case{2, {50, -2, 0.5f}}}) {
    CheckPoint::checkpointcount = c.count;
    start(21, "Yes");
    ASSERT_TRUE(CheckPoint::moto);
    Vec3 p = CheckPoint::moto->position();
    EXPECT_FLOAT_EQ(p.x, c.at.x) << c.count;
    EXPECT_FLOAT_EQ(p.y, c.at.y) << c.count;
    EXPECT_FLOAT_EQ(p.z, c.at.z) << c.count;
    EXPECT_EQ(settings().getString(keys::Continue), "No") << "set-up ends the continue";
    EXPECT_FALSE(gc()->InstructionsPanel->activeSelf()) << "a continue shows no instructions";
  }
}

TEST_F(PlayScene, HarmlessTagsNeverCrashAndAnythingElseRunsTheCrashPath) {
  start(4);
  for (const char* t : {"windArea", "CheckPoint", "GravityTrigger", "TransparentTrigger", "Fan", "Coin",
                        "SpeedTriger", "Ring"})
    touch(t);
  EXPECT_FALSE(GameController::islevelfinish);
  EXPECT_FALSE(crash()->Iscrashed);

  Object* detector = &crash()->object();
  Object* ragdoll = crash()->ragdollCharacter.get();
  ASSERT_TRUE(ragdoll);
  EXPECT_FALSE(ragdoll->activeSelf()) << "the ragdoll rides along hidden";
  // The banner's interstitial notice, as an earlier third failure left it.
  Object* notice = gc()->LevelText->object().child(1);
  ASSERT_TRUE(notice);
  notice->setActive(true);
  touch("Untagged");
  EXPECT_TRUE(crash()->Iscrashed);
  EXPECT_TRUE(crash()->isContinue);
  EXPECT_TRUE(GameController::islevelfinish);
  EXPECT_TRUE(task()->CorotinePaused);
  EXPECT_EQ(getInt(keys::FailNumber), 1);
  EXPECT_EQ(detector->parent(), nullptr);
  EXPECT_FALSE(crash()->originalCharacter->activeSelf());
  EXPECT_TRUE(ragdoll->activeSelf());
  EXPECT_EQ(ragdoll->parent(), nullptr);
  EXPECT_EQ(gc()->LevelText->text(), "LEVEL FAILED");
  EXPECT_FALSE(notice->activeSelf()) << "no interstitial follows failure 1";
  EXPECT_FALSE(shown("AccelerateButton"));

  touch("Ground");  // a second crash changes nothing
  EXPECT_EQ(getInt(keys::FailNumber), 1);

  // The fail panel comes 6 s (scaled) + 0.25 s (real) after the crash.
  seconds(6.1f);
  EXPECT_FALSE(gc()->FailedPanel->activeSelf());
  seconds(0.3f);
  EXPECT_TRUE(gc()->FailedPanel->activeSelf());
  EXPECT_TRUE(shown("Restart_Menu")) << "no checkpoint passed: restart only";
  EXPECT_FALSE(shown("Continue_Restart_Menu"));
  EXPECT_FALSE(gc()->GamePlay->activeSelf());
  EXPECT_EQ(settings().getString(keys::LevelFailed), "Yes");
}

TEST_F(PlayScene, EveryThirdFailureRequestsAnInterstitial) {
  rf::test::LogLines log;
  for (int before : {1, 2}) {
    settings().setInt(keys::FailNumber, before);
    start(4);
    bool third = before + 1 == 3;
    // A notice left shown must go unless this failure brings an interstitial.
    Object* notice = gc()->LevelText->object().child(1);
    ASSERT_TRUE(notice);
    if (!third) notice->setActive(true);
    touch("Untagged");
    seconds(3.1f);
    EXPECT_EQ(log.count("ShowInterstitial"), third ? 1 : 0) << "failure " << before + 1;
    EXPECT_EQ(gc()->LevelText->object().child(1)->activeSelf(), third);
  }
}

TEST_F(PlayScene, FailPanelOffersContinueAfterACheckpointAndLocksSkipWhereItCannotApply) {
  struct Case {
    int levels, unlocked, checkpoints;
    bool reward, offered, skippable;
  };
  const Case cases[] = {
      {5, 6, 1, true, true, true},     // the frontier level past a checkpoint
      {5, 6, 1, false, false, true},   // continue not allowed by the scene
      {5, 9, 0, true, false, false},   // a level won before
      {29, 30, 2, true, true, false},  // the last level
  };
  for (const Case& c : cases) {
    CheckPoint::checkpointcount = c.checkpoints;
    start(c.levels);
    settings().setInt(keys::LevelsUnlocked, c.unlocked);
    gc()->Reward = c.reward;
    touch("Untagged");
    seconds(6.5f);
    ASSERT_TRUE(gc()->FailedPanel->activeSelf()) << c.levels;
    EXPECT_EQ(gc()->Continue_Restart_Menu->activeSelf(), c.offered) << c.levels;
    EXPECT_EQ(gc()->Restart_Menu->activeSelf(), !c.offered) << c.levels;
    for (Button* b : gc()->SkipLevelbtn) EXPECT_EQ(b->interactable(), c.skippable) << c.levels;
  }
}

TEST_F(PlayScene, TheFinishFailsOnTheFirstMissingObjective) {
  struct Case {
    int coinsLeft, front, frontReq, back, backReq;
    const char* reason;
  };
  const Case cases[] = {
      {1, 1, 1, 1, 1, "Coins Collection Failed"},  // coins first, whatever the flips
      {0, 0, 1, 0, 1, "FrontFlip Requird"},
      {0, 1, 1, 0, 1, "BackFlip Requird"},
  };
  for (const Case& c : cases) {
    settings().deleteAll();
    start(14);
    Settings& st = settings();
    st.setInt(keys::FrontFlipCount, c.front);
    st.setInt(keys::FrontFlipRequired, c.frontReq);
    st.setInt(keys::BackFlipCount, c.back);
    st.setInt(keys::BackFlipRequired, c.backReq);
    gc()->LevelsCoin = c.coinsLeft;
    touch("FinishTrigger");
    EXPECT_EQ(gc()->TaskFailedText->text(), c.reason);
    EXPECT_TRUE(taskFailedPanel()->activeSelf());
    EXPECT_EQ(getInt(keys::FailNumber), 1) << c.reason;
    EXPECT_TRUE(crash()->Iscrashed);
    EXPECT_FALSE(crash()->isContinue) << "a failed task stops flip arming";
    // Only the task-failed panel's control opens the fail panel.
    seconds(8);
    EXPECT_FALSE(gc()->FailedPanel->activeSelf()) << c.reason;
    gc()->GamePlayDesign(nullptr);  // nothing to dispatch
    Object* okObject = Engine::get().find("TaskFailedOk");
    ASSERT_TRUE(okObject) << "the task-failed panel has no OK: " << c.reason;
    Button* ok = okObject->get<Button>();
    ASSERT_TRUE(ok) << c.reason;
    ok->click();
    EXPECT_EQ(st.getString(keys::LevelFailed), "Yes");
    seconds(0.3f);
    EXPECT_TRUE(gc()->FailedPanel->activeSelf());
    EXPECT_FALSE(taskFailedPanel()->activeSelf());
  }
}

TEST_F(PlayScene, AWinUnlocksOnlyFromTheFrontierAndNothingAfterItCounts) {
  struct Case {
    int levels, unlocked, after;
  };
  for (Case c : {Case{3, 4, 5}, Case{3, 9, 9}}) {
    start(c.levels);
    settings().setInt(keys::LevelsUnlocked, c.unlocked);
    settings().setInt(keys::FailNumber, 2);
    touch("FinishTrigger");
    EXPECT_EQ(gc()->LevelText->text(), "LEVEL COMPLETED");
    EXPECT_EQ(gc()->LevelText->color(), Color::green());
    EXPECT_EQ(getInt(keys::FailNumber), 0);
    EXPECT_TRUE(task()->CorotinePaused);
    // A second finish and a crash after the win change nothing.
    touch("FinishTrigger");
    touch("Untagged");
    crash()->CrashBike();
    EXPECT_FALSE(crash()->Iscrashed);
    EXPECT_EQ(getInt(keys::FailNumber), 0);
    EXPECT_EQ(gc()->LevelText->text(), "LEVEL COMPLETED");
    // The win panel: 4 s (scaled) + 0.25 s of real time, which runs on
    // with the time scale at 0; the panel sets it back to 1.
    seconds(4.1f);
    EXPECT_FALSE(gc()->WinPanel->activeSelf());
    Time::setTimeScale(0);
    seconds(0.3f);
    EXPECT_TRUE(gc()->WinPanel->activeSelf());
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_FALSE(gc()->FailedPanel->activeSelf());
    EXPECT_EQ(getInt(keys::LevelsUnlocked), c.after) << c.levels << "/" << c.unlocked;
    EXPECT_EQ(getInt(keys::CustomAds), 1);
    EXPECT_EQ(settings().getString(keys::LevelCompleted), "Yes");
  }
}

// ---------------- the countdown ----------------

Text* timerText() {
  return LevelTask::Instant->TimerText;
}

void confirmInstructions() {
  Object* ok = Engine::get().find("InstructionPanelOKbtn");
  ASSERT_TRUE(ok) << "the instructions are not shown";
  ok->get<Button>()->click();
}

TEST_F(PlayScene, ASixtyOneSecondCountdownFailsWithItsReason) {
  start(1);  // level 2: 61 s, nothing else
  confirmInstructions();
  EXPECT_EQ(timerText()->text(), "01:00");
  EXPECT_TRUE(gc()->TimerUI->activeSelf());
  EXPECT_EQ(getInt(keys::LevelsTime), 61);
  EXPECT_EQ(getInt(keys::timerUI), 1);
  seconds(59.05f);
  EXPECT_EQ(timerText()->text(), "00:01");
  EXPECT_FALSE(crash()->Iscrashed);
  seconds(1);
  EXPECT_EQ(timerText()->text(), "00:00");
  EXPECT_EQ(gc()->TaskFailedText->text(), "In Time Failed");
  EXPECT_TRUE(taskFailedPanel()->activeSelf());
  EXPECT_TRUE(crash()->Iscrashed);
  EXPECT_FALSE(crash()->isContinue);
}

TEST_F(PlayScene, TheCountdownStandsStillWhileTheCoinsPanelIsOpen) {
  start(1);
  confirmInstructions();
  gc()->GamePlayDesign(Engine::get().find("CoinsPlusButton"));
  EXPECT_EQ(Time::timeScale(), 0);
  seconds(5);
  EXPECT_EQ(timerText()->text(), "01:00");
  gc()->GamePlayDesign(Engine::get().find("CoinsPlusCross"));
  seconds(1.05f);
  EXPECT_EQ(timerText()->text(), "00:59");
}

// Two thirds of the limit, in whole seconds of a third: 80 s gives 52 s (not
// 53), then the first second goes.
TEST_F(PlayScene, AContinueRestartsTheCountdownAtTwoThirds) {
  const std::pair<int, const char*> limits[] = {{100, "01:05"}, {80, "00:51"}, {61, "00:39"}};
  for (auto [limit, shown] : limits) {
    settings().setInt(keys::LevelsTime, limit);
    settings().setInt(keys::timerUI, 1);
    start(6, "Yes");
    EXPECT_EQ(timerText()->text(), shown) << limit << " s";
    EXPECT_TRUE(gc()->TimerUI->activeSelf());
  }
}

TEST_F(PlayScene, TheLastSecondKeepsAWinAndStillReportsATimeOutAfterACrash) {
  for (const char* contact : {"FinishTrigger", "Untagged"}) {
    start(1);
    confirmInstructions();
    seconds(59.5f);
    ASSERT_EQ(timerText()->text(), "00:01");
    touch(contact);
    seconds(1);
    const bool won = std::string(contact) == "FinishTrigger";
    EXPECT_EQ(gc()->TaskFailedText->text(), won ? "" : "In Time Failed") << contact;
    EXPECT_EQ(taskFailedPanel()->activeSelf(), !won) << contact;
    EXPECT_EQ(getInt(keys::FailNumber), won ? 0 : 1) << "the crash path runs once";
  }
}

// Later siblings of the canvas draw over earlier ones and take the pointer
// first: the pause menu covers what the back key can pause over, and every
// result panel and its dialogs cover the pause menu.
TEST_F(PlayScene, ThePauseMenuLiesAboveTheInstructionsAndBelowEveryResult) {
  start(1);
  const int pause = Engine::get().findAny("PausePanel")->siblingIndex();
  for (const char* below : {"InstructionsPanel", "tutorialPanel"})
    EXPECT_LT(Engine::get().findAny(below)->siblingIndex(), pause) << below;
  for (const char* above :
       {"WinPanel", "FailedPanel", "TaskFailedPanel", "ContinueLevelDialogue", "SkipLevelDialogue"})
    EXPECT_GT(Engine::get().findAny(above)->siblingIndex(), pause) << above;
}

// The 300 x 250 rectangle banner of the fail and pause panels stands in the
// bottom-left corner, up to 450 x 375 canvas units on a phone (1.5 pixels a
// unit of its size); the canvas is 1280 units wide up to 16:9 and 720 high
// from there on. While it shows, no box of those panels and their dialogs,
// nor any element on it, lies under it (they move by their clearance);
// without it they stand centred.
TEST_F(PlayScene, NoPanelWithTheRectangleBannerLiesUnderIt) {
  start(1);
  const Rect banner{0, 0, 450, 375};
  struct Screen {
    const char* name;
    Rect canvas;
  };
  const Screen screens[] = {
      {"16:9", {0, 0, 1280, 720}}, {"20:9", {0, 0, 1600, 720}}, {"4:3", {0, 0, 1280, 960}}};
  for (const Screen& sc : screens) {
    for (const char* panel : {"FailedPanel", "PausePanel", "ContinueLevelDialogue", "SkipLevelDialogue"}) {
      Object* p = Engine::get().findAny(panel);
      ASSERT_TRUE(p) << panel;
      auto* clearance = p->get<BannerClearance>();
      ASSERT_TRUE(clearance) << panel;
      const Vec2 by = clearance->offset;
      for (Object* child : p->children()) {
        auto* rt = child->get<RectTransform>();
        if (!rt || child->name == "RectBannerSlot") continue;
        Rect r = rt->rectIn(sc.canvas);
        if (child->name == "Box") {
          EXPECT_FLOAT_EQ(r.center().x, sc.canvas.center().x) << sc.name << ": " << panel << " centred";
        }
        r.x += by.x;
        r.y += by.y;
        // Stretched groups (the fail panel's two menus) span the box: their
        // elements are checked one level down.
        std::vector<Rect> rects{r};
        if (r.width >= sc.canvas.width) {
          rects.clear();
          for (Object* e : child->children())
            if (auto* ert = e->get<RectTransform>()) rects.push_back(ert->rectIn(r));
        }
        for (const Rect& q : rects)
          EXPECT_TRUE(q.x >= banner.xMax() || q.y >= banner.yMax())
              << sc.name << ": " << panel << "/" << child->name << " at x " << q.x << ", y " << q.y;
      }
    }
  }
}

// ---------------- what a continue and a crash carry ----------------

class Continued : public PlayScene {
 protected:
  // Crashes past the first checkpoint and pays 50 coins for a continue; the
  // scene is built again at the checkpoint.
  static void crashAndPayForAContinue() {
    settings().setInt(keys::Score, 50);
    gc()->Reward = true;
    touch("Untagged");
    seconds(6.5f);
    ASSERT_TRUE(gc()->FailedPanel->activeSelf());
    ASSERT_TRUE(gc()->Continue_Restart_Menu->activeSelf()) << "no continue offered";
    gc()->GamePlayDesign(Engine::get().find("Continue"));
    gc()->GamePlayDesign(Engine::get().find("ContinueByPayCoins"));
    ASSERT_EQ(getInt(keys::Score), 0) << "the continue was not paid";
    frames(2);
    ASSERT_TRUE(gc()) << "no level controller after the continue";
  }
};

// A flip made before the crash still counts after a paid continue: the flip
// levels are won at the finish without flipping again.
TEST_F(Continued, APaidContinueKeepsTheFlipsMadeBeforeTheCrash) {
  struct Case {
    int levels;  // an index whose level asks for these flips and nothing else but coins
    bool front, back;
  };
  for (Case c : {Case{2, true, false}, Case{4, false, true}}) {
    SCOPED_TRACE("level index " + std::to_string(c.levels));
    settings().deleteAll();
    CheckPoint::checkpointcount = 1;
    start(c.levels);
    confirmInstructions();
    ASSERT_EQ(getInt(keys::FrontFlipRequired), c.front ? 1 : 0);
    ASSERT_EQ(getInt(keys::BackFlipRequired), c.back ? 1 : 0);
    if (c.front) settings().setInt(keys::FrontFlipCount, 1);
    if (c.back) settings().setInt(keys::BackFlipCount, 1);
    crashAndPayForAContinue();
    EXPECT_EQ(getInt(keys::FrontFlipCount), c.front ? 1 : 0);
    EXPECT_EQ(getInt(keys::BackFlipCount), c.back ? 1 : 0);
    gc()->LevelsCoin = 0;  // the coins were collected too
    touch("FinishTrigger");
    EXPECT_EQ(gc()->LevelText->text(), "LEVEL COMPLETED") << gc()->TaskFailedText->text();
    EXPECT_EQ(gc()->TaskFailedText->text(), "");
  }
}

// A crash stops the countdown once its running second ends: however long the
// fail panel stays up, no time-out comes after it.
TEST_F(PlayScene, ACrashStopsTheCountdown) {
  for (const char* how : {"a harmful contact", "the crash detector"}) {
    SCOPED_TRACE(how);
    settings().deleteAll();
    start(1);  // level 2: 61 s
    confirmInstructions();
    seconds(5.5f);
    ASSERT_EQ(timerText()->text(), "00:55");
    if (std::string(how) == "a harmful contact")
      touch("Untagged");
    else
      crash()->CrashBike();
    EXPECT_TRUE(crash()->Iscrashed);
    seconds(70);
    EXPECT_EQ(timerText()->text(), "00:54") << "the running second ends, and nothing after it";
    EXPECT_EQ(gc()->TaskFailedText->text(), "");
    EXPECT_FALSE(taskFailedPanel()->activeSelf());
    EXPECT_TRUE(gc()->FailedPanel->activeSelf());
    EXPECT_EQ(getInt(keys::FailNumber), 1);
  }
}

// The coins still to collect are stored for a continue. A timed level without
// coins stores none, so that the count of the level played before cannot fail
// its finish after a continue.
TEST_F(Continued, ATimedLevelWithoutCoinsStoresNoneLeftToCollect) {
  settings().setInt(keys::levelsCoin, 5);  // left by an earlier level
  CheckPoint::checkpointcount = 1;
  start(1);  // level 2: 61 s, no coins
  confirmInstructions();
  EXPECT_EQ(getInt(keys::levelsCoin), 0);
  crashAndPayForAContinue();
  EXPECT_EQ(gc()->LevelsCoin, 0);
  touch("FinishTrigger");
  EXPECT_EQ(gc()->LevelText->text(), "LEVEL COMPLETED") << gc()->TaskFailedText->text();
}

}  // namespace
}  // namespace rf::game::test
