// Rendered wheels that follow the physics wheels, and speed zones.
#pragma once

#include "engine/core/object.h"

namespace rf {
class Rigidbody;
}

namespace rf::game {

class Moto_Controller;

class WheelRotation : public Component {
 public:
  enum class WheelType { Front = 0, Rear = 1 };
  WheelType wheelType = WheelType::Front;
  Object* thisTransform = nullptr;
  Ref<Moto_Controller> Moto_ControllerInstance;
  float speed = 1.5f;  // degrees of spin per frame per unit of bike speed
  Rigidbody* rearRigidWheel = nullptr;
  Ref<Object> frontTransWheel;

  void start() override;
  void update() override;
  void load(FieldReader& r) override;
};

// A track zone ("SpeedTriger" tag) that holds the accelerator down and
// multiplies the drive by 100 while anything is inside it.
class SpeedTrigger : public Component {
 public:
  void Accelerater();
  void onTriggerStay(const Contact&) override;
  void onTriggerExit(const Contact&) override;
};

}  // namespace rf::game
