// Registers the bike folder's component types and their named methods, for
// templates, button bindings, delayed calls and the automation `call`.
#include "engine/core/registry.h"
#include "game/bike/cameras.h"
#include "game/bike/moto_controller.h"
#include "game/bike/sound_manager.h"
#include "game/bike/wheels.h"

namespace rf::game {

// Binds the bike folder's component classes, and those of their methods that can be called by
// name, to strings in the Registry. registerBikeComponents covers everything here because it runs
// registerBikeControllerComponents first; calling the latter alone gives just the controller and
// its ground check. The strings are plain text beside the C++ names, so text that refers to a
// component or method must match the string, not the identifier.
void registerBikeControllerComponents() {
  // Each entry pairs a string with a member pointer. Renaming the C++ method breaks the build
  // here, but changing the string compiles and leaves callers that use the old text without a
  // match.
  Registry::add<Moto_Controller>("Moto_Controller")
      .method("AcceleraterCheck", &Moto_Controller::AcceleraterCheck)
      .method("BrakeCheck", &Moto_Controller::BrakeCheck)
      .method("BackFlip", &Moto_Controller::BackFlip)
      .method("FrontFlip", &Moto_Controller::FrontFlip)
      .method("JumpCheck", &Moto_Controller::JumpCheck)
      .method("Initialization", &Moto_Controller::Initialization)
      .method("CharacterAnimatorState", &Moto_Controller::CharacterAnimatorState)
      .method("CameraView", &Moto_Controller::CameraView)
      .method("FlipSuccessTextHide", &Moto_Controller::FlipSuccessTextHide)
      .method("RigidBodyConstraintsNone", &Moto_Controller::RigidBodyConstraintsNone)
      .method("RecallStart", &Moto_Controller::RecallStart)
      .method("Restart", &Moto_Controller::Restart);
  Registry::add<CheckIsGrounded>("CheckIsGrounded");
}

void registerBikeComponents() {
  registerBikeControllerComponents();
  Registry::add<WheelRotation>("WheelRotation");
  // The trigger callbacks are virtual overrides and are not listed; just Accelerater can be
  // reached by name.
  Registry::add<SpeedTrigger>("SpeedTrigger").method("Accelerater", &SpeedTrigger::Accelerater);
  Registry::add<CameraEvent>("CameraEvent").method("SkipOption", &CameraEvent::SkipOption);
  Registry::add<MyCameraFollow>("MyCameraFollow");
  Registry::add<CameraFollow>("CameraFollow");
  Registry::add<CameraShake>("CameraShake");
  Registry::add<MiniMapScript>("MiniMapScript");
  // BikeEngineSoundPitch is the one method in this chain that takes an argument. returnEnginSound
  // has no entry, so it is reachable from C++ alone.
  Registry::add<SoundManager>("SoundManager")
      .method("BoneCrackSound", &SoundManager::BoneCrackSound)
      .method("CheckPointSound", &SoundManager::CheckPointSound)
      .method("BombExplodeSound", &SoundManager::BombExplodeSound)
      .method("ClickButtonSound", &SoundManager::ClickButtonSound)
      .method("AmazingSound", &SoundManager::AmazingSound)
      .method("GameWinSound", &SoundManager::GameWinSound)
      .method("CoinsCollectionSound", &SoundManager::CoinsCollectionSound)
      .method("GameFailSound", &SoundManager::GameFailSound)
      .method("BikeEngineSoundPitch", &SoundManager::BikeEngineSoundPitch);
}

}  // namespace rf::game
