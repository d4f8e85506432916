// The bike's crash detector: contact sorting, the crash path, and the
// delayed calls that open the win and fail panels.
#include "game/play/crashbike.h"

#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/bike/cameras.h"
#include "game/bike/effects.h"
#include "game/bike/moto_controller.h"
#include "game/bike/sound_manager.h"
#include "game/common/keys.h"
#include "game/play/game_controller.h"
#include "game/play/level_task.h"
#include "game/play/rules.h"

namespace rf::game {

namespace {
// The task-failed panel: the parent of the controller's reason text.
Object* taskFailedPanel() {
  GameController* gc = GameController::instance.get();
  return gc && gc->TaskFailedText ? gc->TaskFailedText->object().parent() : nullptr;
}
void pauseCountdown() {
  if (LevelTask* lt = LevelTask::Instant.get()) lt->CorotinePaused = true;
}
}  // namespace

void Crashbike::awake() {
  Settings& st = settings();
  if (!st.hasKey(keys::FailNumber)) st.setInt(keys::FailNumber, 0);
  Engine& e = Engine::get();
  originalCharacter = e.findWithTag("Character");
  // The ragdoll belongs to this bike: look in its own tree first.
  Object* rag = object().root()->findDescendant("charRag");
  if (!rag) rag = e.findAny("charRag");
  if (rag && rag->child(0)) {
    ragdollCharacter = rag->child(0);
    cameraTarget = ragdollCharacter->child(0);
    ragdollCharacter->setActive(false);
  } else {
    log::warning("Crashbike: no ragdoll (child 0 of \"charRag\") on the bike");
  }
}

void Crashbike::start() {
  Instant = this;
  Engine& e = Engine::get();
  if (!Moto_ControllerInstance) Moto_ControllerInstance = e.findObjectOfType<Moto_Controller>();
  if (!_cs) _cs = e.findObjectOfType<CameraShake>();
}

void Crashbike::onTriggerEnter(const Contact& c) {
  if (!c.other) return;
  switch (sortContact(c.other->tag)) {
    case ContactKind::Harmless:
      return;
    case ContactKind::Crash:
      pauseCountdown();
      CrashBike();
      return;
    case ContactKind::Finish:
      break;
  }
  // The finish: after the attempt has ended (a crashed bike sliding in, a
  // second contact after a win) it does nothing.
  GameController* gc = GameController::instance.get();
  if (!gc || GameController::islevelfinish) return;
  Settings& st = settings();
  const char* reason = nullptr;
  if (gc->LevelsCoin != 0)
    reason = "Coins Collection Failed";
  else if (st.getInt(keys::FrontFlipCount) < st.getInt(keys::FrontFlipRequired))
    reason = "FrontFlip Requird";
  else if (st.getInt(keys::BackFlipCount) < st.getInt(keys::BackFlipRequired))
    reason = "BackFlip Requird";
  if (reason) {
    if (gc->TaskFailedText) gc->TaskFailedText->setText(reason);
    FailedTextShow();
    return;
  }
  st.setInt(keys::FailNumber, 0);
  pauseCountdown();
  if (SoundManager* sm = SoundManager::Instance.get()) sm->GameWinSound();
  invoke<&Crashbike::WinDelay>(4.0f);
  gc->ShowLevelText("LEVEL COMPLETED");
  if (Moto_Controller* m = Moto_ControllerInstance.get()) m->brake = true;
  GameController::islevelfinish = true;
  GameController::levelCompleted = true;
  if (SoundManager* sm = SoundManager::Instance.get(); sm && sm->bikeEngine) sm->bikeEngine->setVolume(0);
}

void Crashbike::FailedTextShow() {
  pauseCountdown();
  if (Object* panel = taskFailedPanel()) panel->setActive(true);
  CrashBike();
}

void Crashbike::stayInTheWorld(Moto_Controller& m) {
  // The rider has let go: no throttle, lean or jump drives the riderless
  // bike on (a held throttle would carry it to the end of the level), and
  // its wheels lock so it slides to a stop.
  m.accelerate = m.jump = m.left = m.right = false;
  m.brake = true;
  // The crash frees every turn, so the bike and the rider tumble, but keeps
  // the bodies in the riding plane: the floor is only 6 m wide, and a body
  // that slid off its side would fall for ever.
  auto keepInPlane = [](Rigidbody* rb) {
    if (rb) rb->setConstraints(RigidbodyConstraints::FreezePositionZ);
  };
  for (Rigidbody* rb : {m.body, m.rearWheel, m.frontWheel, m.rearFork, m.frontFork}) keepInPlane(rb);
  if (Object* rag = ragdollCharacter.get()) {
    std::vector<Rigidbody*> parts;
    rag->getAllInChildren(parts, true);
    for (Rigidbody* rb : parts) keepInPlane(rb);
  }
}

void Crashbike::CrashBike() {
  if (GameController::islevelfinish) return;
  // Every crash stops the countdown, a mine's included.
  pauseCountdown();
  Settings& st = settings();
  st.setInt(keys::FailNumber, st.getInt(keys::FailNumber) + 1);
  object().detach();
  Object* panel = taskFailedPanel();
  if (panel && panel->activeSelf())
    isContinue = false;
  else
    invoke<&Crashbike::FailedDelay>(6.0f);
  Iscrashed = true;
  if (Object* rider = originalCharacter.get()) rider->setActive(false);
  if (Object* rag = ragdollCharacter.get()) {
    rag->setActive(true);
    rag->detach();
  }
  if (SoundManager* sm = SoundManager::Instance.get()) {
    sm->BoneCrackSound();
    sm->GameFailSound();
  }
  if (Moto_Controller* m = Moto_ControllerInstance.get()) {
    m->RigidBodyConstraintsNone();
    if (BikeEffects* fx = m->effects.get(); fx && m->body)
      fx->crash(object().position(), m->body->velocity());
    stayInTheWorld(*m);
  }
  if (CameraShake* cs = _cs.get()) cs->shakeDuration = 1;
  GameController::islevelfinish = true;
  if (GameController* gc = GameController::instance.get()) gc->ShowLevelText("LEVEL FAILED");
}

void Crashbike::WinDelay() {
  if (GameController* gc = GameController::instance.get()) gc->startRoutine(gc->WinPanelDisplayWait(0.25f));
  settings().setString(keys::LevelCompleted, "Yes");
}

void Crashbike::FailedDelay() {
  if (GameController* gc = GameController::instance.get()) gc->GameFailed(0.25f);
  settings().setString(keys::LevelFailed, "Yes");
}

}  // namespace rf::game
