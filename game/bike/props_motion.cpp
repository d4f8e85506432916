// Props that move by themselves: spinners, the fan, the turning water
// object, the floater and the mover.
#include <cmath>
#include <string>

#include "engine/core/template.h"
#include "engine/core/time.h"
#include "game/bike/props.h"

namespace rf::game {

// ---------------------------------------------------------------- Rotate

void Rotate::load(FieldReader& r) {
  if (const auto* j = r.raw("_myAxis")) {
    // The value is checked before it is converted, so a name or an integer outside the three axes,
    // or a fraction such as 1.0, ends in r.fail.
    if (j->is_string() && (*j == "x" || *j == "y" || *j == "z")) {
      const std::string s = j->get<std::string>();
      _myAxis = s == "x" ? x : (s == "y" ? y : z);
    } else if (j->is_number_integer() && j->get<int>() >= 0 && j->get<int>() <= 2) {
      // The range check above keeps this cast on a declared enumerator, so the switch in update()
      // has a case for it.
      _myAxis = static_cast<myEnum>(j->get<int>());
    } else {
      r.fail("_myAxis", "expected \"x\", \"y\", \"z\" or 0, 1, 2, found " + j->dump());
    }
  }
  // One range serves both modes, but the effect differs: at 60 frames per second, 0.5 turns 30
  // degrees a second with isRotate and half a degree without it.
  speed = r.number("speed", speed, -3600, 3600);  // degrees per second (or frame)
  isRotate = r.boolean("isRotate", isRotate);
}

void Rotate::update() {
  Object& o = object();
  if (isRotate) {
    Vec3 e = o.localEulerAngles();
    e.y += speed;  // degrees per frame
    o.setLocalEulerAngles(e);
    // _myAxis plays no part in this mode.
    return;
  }
  const float step = speed * Time::deltaTime();
  switch (_myAxis) {
    case x:
      o.rotate(Vec3::right(), step, Space::Self);
      break;
    case y:
      o.rotate(Vec3::up(), step, Space::Self);
      break;
    case z:
      o.rotate(Vec3::forward(), step, Space::Self);
      break;
  }
}

// ---------------------------------------------------------------- fan, water

void fanRotation::update() {
  // World space keeps the axis fixed however the object is tilted; a full turn takes about 13.3
  // seconds.
  object().rotate(Vec3::forward(), -27.000002f * Time::deltaTime(), Space::World);
}

void waterObjectRotation::update() {
  object().rotate(Vec3::up(), -18.0f * Time::deltaTime(), Space::World);
}

// ---------------------------------------------------------------- Floater

void Floater::load(FieldReader& r) {
  degreesPerSecond = r.number("degreesPerSecond", degreesPerSecond, -3600, 3600);
  amplitude = r.number("amplitude", amplitude, -100, 100);  // metres
  frequency = r.number("frequency", frequency, 0, 100);     // per second
}

void Floater::start() {
  // Taken once: update() rebuilds the position from it, so a move made elsewhere later is
  // overwritten.
  posOffset = object().position();
}

void Floater::update() {
  Object& o = object();
  o.rotate(Vec3::up(), degreesPerSecond * Time::deltaTime(), Space::World);
  // Starting from the stored position, not the current one, keeps the offsets from adding up frame
  // after frame.
  Vec3 p = posOffset;
  // In double: the physics time grows without bound over a long session.
  const double phase = 3.14159265358979323846 * Time::fixedTime() * static_cast<double>(frequency);
  // With frequency 1 and amplitude 0.5, the object is 0.5 above its start at 0.5 s, level at 1 s
  // and 0.5 below at 1.5 s; frequency 0 keeps it level.
  p.y += static_cast<float>(std::sin(phase)) * amplitude;
  o.setPosition(p);
}

// ---------------------------------------------------------------- mover

void cubeSCripttest::update() {
  // Self space makes the path follow the object's current heading, so turning the object bends it.
  object().translate(Vec3::forward() * (10.0f * Time::deltaTime()), Space::Self);
}

}  // namespace rf::game
