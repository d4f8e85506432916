// The sound manager: one per scene, its sources and the engine loop.
#include "engine/audio/audio.h"
#include "fixture.h"
#include "game/bike/sound_manager.h"
#include "game/content/sounds.h"

namespace rf::game::test {
namespace {

// A fixture whose one-time audio setup is shared by its tests, while the bike world of the base
// class is set up afresh for each.
class Sound : public BikeWorld {
 protected:
  void SetUp() override {
    // The initialiser of a static local runs once per process, so clips are registered and waited
    // for before the first test here and reused by later ones.
    static const bool once = [] {
      audio::install(false);
      registerSounds();
      audio::waitForClips();
      return true;
    }();
    (void)once;
    BikeWorld::SetUp();
  }
};

TEST_F(Sound, OneManagerPerSceneWithEverySourceOnItsOwnChild) {
  Object* first = Engine::get().create("SoundManager");
  SoundManager* sm = addSoundManager(first);
  // Instance is checked with no frame run in between, so the manager has to claim it while it is
  // being added.
  EXPECT_EQ(SoundManager::Instance.get(), sm);
  // Pairs a pointer to a SoundManager member with the child name and clip name expected of it, so
  // one loop can check the differently named fields.
  struct Source {
    AudioSource* SoundManager::*field;
    const char* name;
    const char* clip;
  };
  const Source sources[] = {{&SoundManager::bikeEngine, "bikeEngine", "EngineLoop"},
                            {&SoundManager::boneCrack, "boneCrack", "BoneCrack"},
                            {&SoundManager::checkPoint, "checkPoint", "CheckPoint"},
                            {&SoundManager::BombSound, "BombSound", "Bomb"},
                            {&SoundManager::Click_btn, "Click_btn", "Click"},
                            {&SoundManager::GameWin, "GameWin", "Win"},
                            {&SoundManager::GameFail, "GameFail", "Fail"},
                            {&SoundManager::Amazing, "Amazing", "Amazing"},
                            {&SoundManager::CoinSound, "CoinSound", "Coin"}};
  for (const Source& s : sources) {
    AudioSource* src = sm->*s.field;
    // ASSERT rather than EXPECT, because the lines below dereference the source; the clip gets the
    // same treatment.
    ASSERT_TRUE(src) << s.name;
    EXPECT_EQ(src->object().name, s.name);
    EXPECT_EQ(src->object().parent(), first);
    ASSERT_TRUE(src->clip()) << s.name;
    EXPECT_EQ(src->clip()->name(), s.clip);
  }
  EXPECT_TRUE(sm->bikeEngine->loop());
  ASSERT_TRUE(sm->MenuSound1 && sm->MenuSound2);
  EXPECT_EQ(sm->MenuSound1->name(), "Music1");
  EXPECT_EQ(sm->MenuSound2->name(), "Music2");

  // A second manager in the same scene removes itself.
  Object* second = Engine::get().create("SoundManager2");
  addSoundManager(second);
  frames(1);
  EXPECT_EQ(SoundManager::Instance.get(), sm);
  // findAny also returns hidden objects, so null shows that the duplicate is gone and not merely
  // switched off. The frame before it gives the removal time to take effect.
  EXPECT_EQ(Engine::get().findAny("SoundManager2"), nullptr);
  sm->CoinsCollectionSound();
  EXPECT_TRUE(sm->CoinSound->isPlaying());

  // The next scene's manager takes the place of the old one.
  Engine::get().reset();
  // The reset ends the old scene, so sm and first must not be used past this point. Instance has
  // to read as empty here for the next manager to claim it.
  EXPECT_FALSE(SoundManager::Instance);
  SoundManager* next = addSoundManager(Engine::get().create("SoundManager"));
  EXPECT_EQ(SoundManager::Instance.get(), next);
}

TEST_F(Sound, EngineLoopStartsWithTheFirstPitchAndThenOnlyFollowsIt) {
  SoundManager* sm = addSoundManager(Engine::get().create("SoundManager"));
  frames(1);
  EXPECT_FALSE(sm->bikeEngine->isPlaying()) << "silent until a bike rides";
  sm->BikeEngineSoundPitch(1.2f);
  EXPECT_TRUE(sm->bikeEngine->isPlaying());
  EXPECT_FLOAT_EQ(sm->bikeEngine->pitch(), 1.2f);
  sm->bikeEngine->pause();  // the level controller pauses it (pause, fail panel)
  // The pitch changes from 1.2 to 0.8 while the loop is paused: the new value is stored, but only
  // unPause makes the source play again.
  sm->BikeEngineSoundPitch(0.8f);
  EXPECT_FALSE(sm->bikeEngine->isPlaying()) << "a pitch update does not resume it";
  EXPECT_FLOAT_EQ(sm->bikeEngine->pitch(), 0.8f);
  sm->bikeEngine->unPause();
  EXPECT_TRUE(sm->bikeEngine->isPlaying());
}

}  // namespace
}  // namespace rf::game::test
