// Level objectives and the countdown of timed levels.
#include "game/play/level_task.h"

#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/common/keys.h"
#include "game/play/crashbike.h"
#include "game/play/game_controller.h"
#include "game/play/rules.h"

namespace rf::game {

// Sets up the current level's objectives and runs its countdown as a routine that fails the run
// when time is out. The level number is the stored zero-based index plus one. CustomStart
// publishes the flip requirements and time limit through the settings, where startTimeCorotine
// later reads the limit to start a countdown again. CorotinePaused holds a running countdown
// without ending it.
void LevelTask::awake() {
  Instant = this;
  LevelNo = settings().getInt(keys::Levels) + 1;
}

void LevelTask::onDestroy() {
  stopAllRoutines();
}

// The field may be absent, which leaves TimerText null and the countdown running without a
// display; an object without a Text is reported as an error.
void LevelTask::load(FieldReader& r) {
  if (Object* o = r.object("TimerText")) {
    TimerText = o->get<Text>();
    if (!TimerText) r.fail("TimerText", "object \"" + o->name + "\" has no Text");
  }
}

void LevelTask::CustomStart() {
  Settings& st = settings();
  if (GameController::freeRide()) {  // no objectives, no countdown
    TimerUITrueFalse(false);
    // Cleared explicitly because settings keep the values of a level played earlier.
    st.setInt(keys::FrontFlipRequired, 0);
    st.setInt(keys::BackFlipRequired, 0);
    st.setInt(keys::LevelsTime, 0);
    return;
  }
  if (const Objective* o = objectiveOf(LevelNo)) {
    if (o->coins > 0) {
      // Set before the delayed call, which takes no argument and reads it from here.
      NoOfCoins = o->coins;
      invoke<&LevelTask::CoinSystem>(0.01f);
    }
    if (o->time > 0) {
      PauseTime = o->time;
      TimerUITrueFalse(true);
      if (o->coins == 0) st.setInt(keys::levelsCoin, 0);
      startRoutine(LevelTimeDisplay(PauseTime));
    } else {
      TimerUITrueFalse(false);
    }
    if (o->front) st.setInt(keys::FrontFlipRequired, 1);
    if (o->back) st.setInt(keys::BackFlipRequired, 1);
    // The level's limit, not the remaining time: the countdown's first step
    // has already taken a second off PauseTime.
    st.setInt(keys::LevelsTime, o->time);
  } else {
    st.setInt(keys::LevelsTime, PauseTime);
  }
}

void LevelTask::CoinSystem() {
  if (GameController* gc = GameController::instance.get()) gc->coinsSystem(NoOfCoins);
}

void LevelTask::TimerUITrueFalse(bool x) {
  // Stored even when no controller or timer object exists to be switched.
  settings().setInt(keys::timerUI, x ? 1 : 0);
  if (GameController* gc = GameController::instance.get(); gc && gc->TimerUI) gc->TimerUI->setActive(x);
}

void LevelTask::startTimeCorotine() {
  startRoutine(LevelTimeDisplay(settings().getInt(keys::LevelsTime)));
}

Routine LevelTask::LevelTimeDisplay(int time) {
  // A continued attempt does not get the full limit passed in, but what continueTime makes of it.
  if (settings().getString(keys::Continue) == "Yes") time = continueTime(time);
  for (;;) {
    // The end is tested before the second is taken off. A limit of 3 shows 2 at once and 1 a
    // second later, then fails after one more second.
    if (time <= 1) {
      // A win in the last second stays a win.
      if (GameController::levelCompleted) co_return;
      if (TimerText) TimerText->setText("00:00");
      if (GameController* gc = GameController::instance.get(); gc && gc->TaskFailedText) {
        gc->TaskFailedText->setText("In Time Failed");
        if (Object* panel = gc->TaskFailedText->object().parent()) panel->setActive(true);
        // No pause menu stands over the failure.
        if (gc->PausePanel) gc->PausePanel->setActive(false);
      }
      // Comes after the text is set and the panel shown, so the reason for the failure is already
      // in place when the bike crashes.
      if (Crashbike* cb = Crashbike::Instant.get()) cb->CrashBike();
      co_return;
    }
    // A pause is looked at only after this step, so one raised during the one-second wait still
    // lets another second come off before the countdown holds.
    --time;
    if (TimerText) TimerText->setText(countdownText(time));
    PauseTime = time;
    while (CorotinePaused) co_await WaitSeconds{0.2f};
    co_await WaitSeconds{1.0f};
  }
}

}  // namespace rf::game
