// The bike's crash detector: sorts every contact of the bike's trigger
// volume into harmless, finish or crash, and runs the crash path.
#pragma once

#include "engine/core/object.h"

namespace rf::game {

class Moto_Controller;
class CameraShake;

class Crashbike : public Component {
 public:
  static inline Ref<Crashbike> Instant;
  bool Iscrashed = false;
  bool isContinue = true;
  Ref<Object> originalCharacter;
  Ref<Object> ragdollCharacter;
  Ref<Object> cameraTarget;
  Ref<Moto_Controller> Moto_ControllerInstance;
  Ref<CameraShake> _cs;

  void CrashBike();
  // What a crash does to the bike and the thrown rider so that they come to
  // rest on the track (called by CrashBike).
  void stayInTheWorld(Moto_Controller& m);
  void FailedTextShow();
  void WinDelay();
  void FailedDelay();
  Object* FindCameraTargetReference() { return cameraTarget.get(); }

  void awake() override;
  void start() override;
  void onTriggerEnter(const Contact& c) override;
};

}  // namespace rf::game
