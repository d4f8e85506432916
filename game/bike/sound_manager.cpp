// The sound manager: one per scene, holding every effect source and the two
// music clips; the first one created in a scene is the one callers reach.
#include "game/bike/sound_manager.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/store/settings.h"
#include "game/bike/moto_controller.h"
#include "game/common/keys.h"
#include "game/play/crashbike.h"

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

float SoundManager::landingGain(float impact) {
  if (!(impact > 1.5f)) return 0;
  return std::min(1.0f, 0.2f + (impact - 1.5f) / 9.0f);
}
float SoundManager::landingPitch(float impact) {
  return std::clamp(1.15f - impact / 40.0f, 0.8f, 1.15f);
}

namespace {
// The stored sound volume, which the engine sound follows too (1 unset).
float soundVolume() {
  Settings& st = settings();
  return st.hasKey(keys::SoundVolume) ? std::clamp(st.getFloat(keys::SoundVolume, 1.0f), 0.0f, 1.0f) : 1.0f;
}
}  // namespace

void SoundManager::LandingSound(float impact) {
  const float g = landingGain(impact);
  if (!landing || g <= 0) return;
  landing->setVolume(g * soundVolume());
  landing->setPitch(landingPitch(impact));
  landing->play();
}

void SoundManager::CrashSound(float speed) {
  if (!crash) return;
  crash->setVolume(std::clamp(0.45f + speed / 25.0f, 0.45f, 1.0f) * soundVolume());
  crash->play();
}

void SoundManager::MedalJingleSound(int medal) {
  if (!medalJingle || medal < 1 || medal > 3) return;
  medalJingle->setClip(medalClips[medal - 1]);
  medalJingle->setVolume(soundVolume());
  medalJingle->play();
}

void SoundManager::fixedUpdate() {
  Moto_Controller* m = Moto_Controller::Instant.get();
  if (!m || !m->body) return;
  if (heard_.get() != &m->object()) {  // a new bike (a scene start, a continue)
    heard_ = &m->object();
    airSteps_ = 0;
    fall_ = 0;
    crashHeard_ = false;
  }
  Crashbike* c = Crashbike::Instant.get();
  if (c && c->Iscrashed) {
    if (!crashHeard_) {
      crashHeard_ = true;
      CrashSound(m->body->velocity().length());
    }
    return;
  }
  const float vy = m->body->velocity().y;
  if (!m->onGround) {
    ++airSteps_;
    fall_ = std::max(fall_, -vy);
    return;
  }
  // Down after at least a tenth of a second in the air: a landing.
  if (airSteps_ >= 5) LandingSound(fall_);
  airSteps_ = 0;
  fall_ = 0;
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
  sm->landing = source("landing", "Landing", false);
  sm->crash = source("crash", "Crash", false);
  sm->medalJingle = source("medalJingle", "MedalGold", false);
  sm->medalClips[0] = clip("MedalBronze");
  sm->medalClips[1] = clip("MedalSilver");
  sm->medalClips[2] = clip("MedalGold");
  return sm;
}

}  // namespace rf::game
