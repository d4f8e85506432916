// Wind zones, the balls that drift in them, the ball kicker and the spawner.
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "game/bike/props.h"

namespace rf::game {

// ---------------------------------------------------------------- WindArea

void WindArea::load(FieldReader& r) {
  strength = r.number("strength", strength, -1000, 1000);  // newtons along direction
  direction = r.vec3("direction", direction);
}

// ---------------------------------------------------------------- Ball

void Ball::load(FieldReader& r) {
  lifeTime = r.number("lifeTime", lifeTime, 0, 3600);  // seconds
  inWindZone = r.boolean("inWindZone", inWindZone);
  if (Object* z = r.object("windZone")) windZone = z;
}

void Ball::start() {
  rb = object().get<Rigidbody>();
}

void Ball::update() {
  if (lifeTime > 0) {
    lifeTime -= Time::deltaTime();
    if (lifeTime <= 0) {
      Engine::get().destroy(&object());
      return;
    }
  }
  if (object().position().y <= -20.0f) Engine::get().destroy(&object());
}

void Ball::fixedUpdate() {
  if (!inWindZone || !rb) return;
  Object* zone = windZone.get();
  WindArea* wind = zone ? zone->get<WindArea>() : nullptr;
  if (wind) rb->addForce(wind->direction * wind->strength, ForceMode::Force);
}

void Ball::onTriggerEnter(const Contact& contact) {
  if (!contact.other || contact.other->tag != "windArea") return;
  windZone = contact.other;
  inWindZone = true;
}

// Leaving any zone stops the wind, even inside another one.
void Ball::onTriggerExit(const Contact& contact) {
  if (contact.other && contact.other->tag == "windArea") inWindZone = false;
}

void Ball::onCollisionEnter(const Contact& contact) {
  if (contact.other && contact.other->name == "destroyer") Engine::get().destroy(&object());
}

// ---------------------------------------------------------------- BallControl

void BallControl::load(FieldReader& r) {
  balls.clear();
  for (Object* o : r.objects("balls")) {
    auto* body = o->get<Rigidbody>();
    if (!body) r.fail("balls", "object \"" + o->name + "\" has no Rigidbody");
    balls.emplace_back(body);
  }
}

void BallControl::update() {
  if (!Input::getKeyDown(Key::Space)) return;
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::uniform_int_distribution<int> spin(10, 29), push(100, 999);
  for (Ref<Rigidbody>& ref : balls) {
    Rigidbody* body = ref.get();
    if (!body) continue;  // already destroyed
    // A uniform point on the unit sphere (rejection from the cube).
    Vec3 p;
    do {
      p = {unit(random), unit(random), unit(random)};
    } while (p.sqrLength() > 1.0f || p.sqrLength() < 1e-6f);
    p = p.normalized();
    const float n = static_cast<float>(spin(random));
    body->setVelocity({p.x * n, 0, p.z * n});
    body->addForce(object().up() * static_cast<float>(push(random)), ForceMode::Force);
  }
}

// ---------------------------------------------------------------- spawner

void spawner::load(FieldReader& r) {
  spawnPos = r.object("spawnPos");
  spawnee = r.object("spawnee");
  if (Object* s = spawnee.get(); s && !s->source)
    r.fail("spawnee", "object \"" + s->name + "\" was not made from a template and cannot be copied");
}

void spawner::update() {
  // Spawned copies age only while time runs: with the game frozen (the coins
  // panel) a held touch would pile up a copy every frame, all in one place,
  // and the physics of the heap that bursts apart on resuming takes gigabytes.
  if (!Input::getMouseButton(0) || Time::timeScale() <= 0) return;
  Object* proto = spawnee.get();
  Object* at = spawnPos.get();
  if (!proto || !at) return;
  try {
    Object* copy = instantiateCopy(*proto, at->position(), at->rotation());
    copy->setActive(true);  // the prototype is usually kept hidden
  } catch (const TemplateError& e) {
    log::error(std::string("spawner: cannot copy \"") + proto->name + "\": " + e.what());
    spawnee = nullptr;
  }
}

}  // namespace rf::game
