// Registers the bike folder's component types and their named methods, for
// templates, button bindings, delayed calls and the automation `call`.
#include "engine/core/registry.h"
#include "game/bike/cameras.h"
#include "game/bike/effects.h"
#include "game/bike/moto_controller.h"
#include "game/bike/sound_manager.h"
#include "game/bike/wheels.h"

namespace rf::game {

// Registers the controller, the ground check and the effects as a group of their own.
// registerBikeComponents() begins by calling this, so code that runs that one already gets these
// three types.
void registerBikeControllerComponents() {
  // The member pointers are checked by the compiler, so a renamed or removed method breaks the
  // build here. The type name is a plain string that nothing ties to the class: renaming the class
  // alone leaves the old name registered.
  Registry::add<Moto_Controller>("Moto_Controller")
      .method<&Moto_Controller::AcceleraterCheck>()
      .method<&Moto_Controller::BrakeCheck>()
      .method<&Moto_Controller::BackFlip>()
      .method<&Moto_Controller::FrontFlip>()
      .method<&Moto_Controller::JumpCheck>()
      .method<&Moto_Controller::Initialization>()
      .method<&Moto_Controller::CharacterAnimatorState>()
      .method<&Moto_Controller::CameraView>()
      .method<&Moto_Controller::FlipSuccessTextHide>()
      .method<&Moto_Controller::RigidBodyConstraintsNone>()
      .method<&Moto_Controller::RecallStart>()
      .method<&Moto_Controller::Restart>();
  Registry::add<CheckIsGrounded>("CheckIsGrounded");
  Registry::add<BikeEffects>("BikeEffects");
}

void registerBikeComponents() {
  registerBikeControllerComponents();
  Registry::add<WheelRotation>("WheelRotation");
  Registry::add<SpeedTrigger>("SpeedTrigger").method<&SpeedTrigger::Accelerater>();
  Registry::add<CameraEvent>("CameraEvent").method<&CameraEvent::SkipOption>();
  Registry::add<MyCameraFollow>("MyCameraFollow").method<&MyCameraFollow::CloseUp>();
  Registry::add<CameraFollow>("CameraFollow");
  Registry::add<CameraShake>("CameraShake");
  Registry::add<MiniMapScript>("MiniMapScript");
  // LandingSound, CrashSound and MedalJingleSound are not in this list. BikeEngineSoundPitch is
  // the one listed method that takes an argument, and its first call with a source set also starts
  // the engine loop.
  Registry::add<SoundManager>("SoundManager")
      .method<&SoundManager::BoneCrackSound>()
      .method<&SoundManager::CheckPointSound>()
      .method<&SoundManager::BombExplodeSound>()
      .method<&SoundManager::ClickButtonSound>()
      .method<&SoundManager::AmazingSound>()
      .method<&SoundManager::GameWinSound>()
      .method<&SoundManager::CoinsCollectionSound>()
      .method<&SoundManager::GameFailSound>()
      .method<&SoundManager::BikeEngineSoundPitch>();
}

}  // namespace rf::game
