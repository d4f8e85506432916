// The sound manager: one per scene, holding every effect source and the two
// music clips; the first one created in a scene is the one callers reach.
#include "game/bike/sound_manager.h"

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace rf::game {

namespace {
void playSource(AudioSource* s) {
  if (s) s->play();
}
}  // namespace

void SoundManager::awake() {
  SoundManager* current = Instance.get();
  if (!current) {
    Instance = this;
  } else if (current != this) {
    // A second manager in the same scene removes itself so every caller keeps
    // reaching the first one.
    Engine::get().destroy(&object());
  }
}

void SoundManager::BikeEngineSoundPitch(float p) {
  if (!bikeEngine) return;
  bikeEngine->setPitch(p);
  // The engine loop is silent until the first bike reports its pitch, so the
  // menus carry the same manager without an engine droning behind them. After
  // that only the level controller pauses and resumes it.
  if (!engineStarted_) {
    engineStarted_ = true;
    bikeEngine->play();
  }
}

void SoundManager::BoneCrackSound() {
  playSource(boneCrack);
}
void SoundManager::CheckPointSound() {
  playSource(checkPoint);
}
void SoundManager::BombExplodeSound() {
  playSource(BombSound);
}
void SoundManager::ClickButtonSound() {
  playSource(Click_btn);
}
void SoundManager::AmazingSound() {
  playSource(Amazing);
}
void SoundManager::GameWinSound() {
  playSource(GameWin);
}
void SoundManager::CoinsCollectionSound() {
  playSource(CoinSound);
}
void SoundManager::GameFailSound() {
  playSource(GameFail);
}

SoundManager* addSoundManager(Object* holder) {
  Engine& e = Engine::get();
  auto clip = [](const char* name) {
    auto c = Assets::get<AudioClip>(name);
    if (!c) log::warning(std::string("SoundManager: no audio clip \"") + name + "\"");
    return c;
  };
  auto source = [&](const char* name, const char* clipName, bool loop) {
    Object* o = e.create(name, holder);
    auto* s = o->add<AudioSource>();
    s->setClip(clip(clipName));
    s->setLoop(loop);
    return s;
  };
  // The manager goes on before its sources so that its creation hook, which
  // decides whether it stays, runs first.
  auto* sm = holder->add<SoundManager>();
  sm->bikeEngine = source("bikeEngine", "EngineLoop", true);
  sm->boneCrack = source("boneCrack", "BoneCrack", false);
  sm->checkPoint = source("checkPoint", "CheckPoint", false);
  sm->BombSound = source("BombSound", "Bomb", false);
  sm->Click_btn = source("Click_btn", "Click", false);
  sm->GameWin = source("GameWin", "Win", false);
  sm->GameFail = source("GameFail", "Fail", false);
  sm->Amazing = source("Amazing", "Amazing", false);
  sm->CoinSound = source("CoinSound", "Coin", false);
  sm->MenuSound1 = clip("Music1");
  sm->MenuSound2 = clip("Music2");
  return sm;
}

}  // namespace rf::game
