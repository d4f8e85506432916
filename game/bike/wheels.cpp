// Rendered wheels that follow the physics wheels, and speed zones.
#include "game/bike/wheels.h"

#include "engine/core/engine.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "game/bike/moto_controller.h"

namespace rf::game {

// Moves and spins the drawn wheels after the physics wheels, and lets track zones override the
// bike's drive. For a wheel, load picks front or rear, start uses that choice to find the tagged
// body, and update copies its position every frame. Zones keep no state of their own: they write
// speed and accelerate straight into the shared Moto_Controller.
void WheelRotation::load(FieldReader& r) {
  if (r.has("wheelType")) {
    std::string t = r.string("wheelType");
    if (t == "Front")
      wheelType = WheelType::Front;
    else if (t == "Rear")
      wheelType = WheelType::Rear;
    else
      r.fail("wheelType", "must be \"Front\" or \"Rear\", got \"" + t + "\"");
  }
}

void WheelRotation::start() {
  Engine& e = Engine::get();
  thisTransform = &object();
  if (!Moto_ControllerInstance) Moto_ControllerInstance = e.findObjectOfType<Moto_Controller>();
  // Replaces the header's 1.5, so a value set before start does not last.
  speed = 3;
  Object* rear = e.findWithTag("RearWheel");
  // Front wheels also take their spin from the rear body; the tag choice below affects position
  // alone.
  rearRigidWheel = rear ? rear->get<Rigidbody>() : nullptr;
  frontTransWheel = wheelType != WheelType::Front ? rear : e.findWithTag("FrontWheel");
}

void WheelRotation::update() {
  if (Time::timeScale() == 0) return;
  Object* followed = frontTransWheel.get();
  if (!followed || !rearRigidWheel) return;
  thisTransform->setPosition(followed->position());
  thisTransform->drawnWith = followed;  // drawn where the wheel body is drawn
  Moto_Controller* mc = Moto_ControllerInstance.get();
  bool airborne = mc && mc->inAir;
  // With speed 3 and the rear body moving at 10, the wheel turns -30 degrees this frame; in the
  // air it keeps its angle.
  float spin = airborne ? 0.0f : -speed * rearRigidWheel->velocity().length();
  thisTransform->rotate(Vec3{0, 0, 1}, spin, Space::Self);
}

void SpeedTrigger::Accelerater() {
  if (Moto_Controller* mc = Moto_Controller::Instant.get()) mc->accelerate = true;
}

void SpeedTrigger::onTriggerStay(const Contact&) {
  if (Moto_Controller* mc = Moto_Controller::Instant.get()) {
    // A hundred times the 48 that onTriggerExit restores, written again on each stay call.
    mc->speed = 4800;
    mc->accelerate = true;
  }
}

void SpeedTrigger::onTriggerExit(const Contact&) {
  if (Moto_Controller* mc = Moto_Controller::Instant.get()) {
    mc->speed = 48;
    // The drive goes back to normal; the throttle is what the player holds.
    mc->accelerate = mc->throttleHeld();
  }
}

}  // namespace rf::game
