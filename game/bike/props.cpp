// Track props that react to the bike: the mine, the coin, the see-through
// pipe, the obstacle switch and the animated chain; and the registration of
// every prop component.
#include "game/bike/props.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/audio/audio.h"
#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/physics/physics.h"
#include "engine/render/animator.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/bike/effects.h"
#include "game/bike/reflection.h"
#include "game/bike/sound_manager.h"
#include "game/common/keys.h"
#include "game/play/crashbike.h"
#include "game/play/game_controller.h"

namespace rf::game {

namespace {

bool isWheelTag(const Object* o) {
  return o && (o->tag == "FrontWheel" || o->tag == "RearWheel");
}

// Cuts the joint of the kind `preferred` on the object tagged `tag` (any
// joint when it has none of that kind): the part is no longer held.
template <class Preferred>
void cutJoint(const char* tag) {
  Object* o = Engine::get().findWithTag(tag);
  if (!o) return;
  Joint* j = o->get<Preferred>();
  if (!j) j = o->get<Joint>();
  if (j) j->setConnectedBody(nullptr);
}

}  // namespace

// ---------------------------------------------------------------- mine

void MineExplosion::load(FieldReader& r) {
  ExpBool = r.boolean("ExpBool", ExpBool);
  if (Object* o = r.object("sr")) {
    sr = o->get<MeshRenderer>();
    if (!sr) r.fail("sr", "object \"" + o->name + "\" has no MeshRenderer to fade");
  }
  if (r.has("c")) {
    c = r.color("c");
    colourSet_ = true;
  }
}

void MineExplosion::start() {
  if (sr && !colourSet_ && sr->sharedMaterial()) c = sr->sharedMaterial()->color();
}

void MineExplosion::hideMesh() {
  if (auto* mr = object().get<MeshRenderer>()) mr->setEnabled(false);
}

void MineExplosion::onTriggerEnter(const Contact& contact) {
  // The wheels are recognised by their objects' names, not their tags.
  if (!contact.other || (contact.other->name != "FrontWheel" && contact.other->name != "RearWheel")) return;
  if (SoundManager* sm = SoundManager::Instance.get()) sm->BombExplodeSound();
  // The crash detector ignores a crash once the attempt has ended, so a
  // second wheel only plays the sound.
  if (Crashbike* cb = Crashbike::Instant.get()) cb->CrashBike();
  hideMesh();
  cutJoint<ConfigurableJoint>("FrontSuspension");
  cutJoint<HingeJoint>("RearSuspension");
  // The blast: the mine's own particles burst and its animation (disabled
  // until now) plays; the animation's event calls ExplosionInvoke.
  if (auto* blast = object().get<ParticleSystem>()) blast->play();
  if (auto* anim = object().get<Animator>()) anim->setEnabled(true);
}

void MineExplosion::onCollisionEnter(const Contact& contact) {
  if (!contact.other || contact.other->tag != "otherMix") return;
  if (auto* src = object().get<AudioSource>()) src->setEnabled(true);
  hideMesh();
}

void MineExplosion::update() {
  if (!ExpBool || !sr) return;
  c.a = std::max(0.0f, c.a - 0.01f);  // per frame
  sr->material()->setColor(c);
}

// ---------------------------------------------------------------- coin

void ScoreScript::onTriggerEnter(const Contact& contact) {
  if (!contact.other || contact.other->tag != "Body") return;
  if (SoundManager* sm = SoundManager::Instance.get()) sm->CoinsCollectionSound();
  if (BikeEffects* fx = BikeEffects::Instant.get()) fx->coin(object().position());
  Settings& st = settings();
  GameController* gc = GameController::instance.get();
  if (gc && gc->LevelsCoin > 0) {
    gc->LevelsCoin -= 1;
    st.setInt(keys::levelsCoin, gc->LevelsCoin);
    if (gc->scoreText) gc->scoreText->setText(std::to_string(gc->LevelsCoin));
  }
  st.setInt(keys::Score, keys::addCoins(st.getInt(keys::Score), 1));
  if (gc && gc->totalCoinsText) gc->totalCoinsText->setText(std::to_string(st.getInt(keys::Score)));
  // Hidden, the coin hears no more contacts of this delivery: it pays once
  // however many colliders of the bike enter it together.
  object().setActive(false);
}

// ---------------------------------------------------------------- pipe

void PipeScript::start() {
  // The pipe's tube: its own renderer, else the first one below it.
  if (auto* mr = object().getInChildren<MeshRenderer>(true)) {
    m = mr->material();
    c = m->color();
  }
}

void PipeScript::onCollisionEnter(const Contact& contact) {
  if (!isWheelTag(contact.other) || !m) return;
  c.a = 0.3f;
  m->setColor(c);
}

void PipeScript::onCollisionExit(const Contact& contact) {
  if (!isWheelTag(contact.other)) return;
  cancelInvoke<&PipeScript::Opacity>();
  invoke<&PipeScript::Opacity>(1.0f);
}

void PipeScript::Opacity() {
  if (!m) return;
  c.a = 1.0f;
  m->setColor(c);
}

// ---------------------------------------------------------------- switch

void objectTrigger::onCollisionEnter(const Contact& contact) {
  if (!isWheelTag(contact.other)) return;
  Engine& e = Engine::get();
  if (Object* o = e.findWithTag("HideObject"))
    if (auto* mr = o->get<MeshRenderer>()) mr->setEnabled(false);
  if (Object* o = e.findWithTag("HideObject")) {
    Collider* col = o->get<MeshCollider>();
    if (!col) col = o->get<Collider>();
    if (col) col->setEnabled(false);
  }
}

// ---------------------------------------------------------------- chain

void SetMassCenter::touched(const Object* other) {
  if (!other || (other->tag != "FrontWheel" && !other->get<SetMassCenter>())) return;
  if (auto* anim = object().get<Animator>()) anim->setEnabled(true);
}

void SetMassCenter::onTriggerEnter(const Contact& contact) {
  touched(contact.other);
}
void SetMassCenter::onCollisionEnter(const Contact& contact) {
  touched(contact.other);
}

// ---------------------------------------------------------------- registration

namespace {

// An open tube along x: radius 0.5, length 1, centred; seen from inside and
// outside. Scale it to size (x: length, y and z: diameter).
std::shared_ptr<Mesh> pipeTube() {
  const int segments = 32;
  std::vector<Vec3> pos;
  std::vector<Vec2> uv;
  std::vector<uint32_t> tri;
  for (int i = 0; i <= segments; ++i) {
    const float a = 2.0f * kPi * static_cast<float>(i) / segments;
    const float y = 0.5f * std::cos(a), z = 0.5f * std::sin(a);
    const float v = static_cast<float>(i) / segments * 4.0f;
    pos.push_back({-0.5f, y, z});
    pos.push_back({0.5f, y, z});
    uv.push_back({0, v});
    uv.push_back({3, v});
  }
  for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
    const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
    tri.insert(tri.end(), {a, c, b, b, c, d});
  }
  auto mesh = Mesh::fromTriangles(pos, tri, uv, true);
  mesh->doubleSided = true;
  return mesh;
}

// A mine's body: a flat dome standing on y = 0, 0.84 across and 0.18 high,
// with a lip at its foot.
std::shared_ptr<Mesh> mineDome() {
  const int segments = 24, rings = 5;
  std::vector<Vec3> pos;
  std::vector<uint32_t> tri;
  auto ring = [&](float radius, float y) {
    for (int i = 0; i < segments; ++i) {
      const float a = 2.0f * kPi * static_cast<float>(i) / segments;
      pos.push_back({radius * std::cos(a), y, radius * std::sin(a)});
    }
  };
  // The lip, then the dome's rings climbing towards the top.
  ring(0.42f, 0.0f);
  ring(0.42f, 0.04f);
  ring(0.37f, 0.04f);
  for (int k = 1; k <= rings; ++k) {
    const float t = static_cast<float>(k) / (rings + 1) * 0.5f * kPi;
    ring(0.37f * std::cos(t), 0.04f + 0.14f * std::sin(t));
  }
  const uint32_t top = static_cast<uint32_t>(pos.size());
  pos.push_back({0, 0.18f, 0});
  const uint32_t n = static_cast<uint32_t>(segments);
  const uint32_t ringCount = static_cast<uint32_t>(rings + 3);
  for (uint32_t r = 0; r + 1 < ringCount; ++r)
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t a = r * n + i, b = r * n + (i + 1) % n, c = a + n, d = b + n;
      tri.insert(tri.end(), {a, c, b, b, c, d});
    }
  const uint32_t last = (ringCount - 1) * n;
  for (uint32_t i = 0; i < n; ++i) tri.insert(tri.end(), {last + i, top, last + (i + 1) % n});
  auto mesh = Mesh::fromTriangles(pos, tri, {}, true);
  mesh->doubleSided = true;
  return mesh;
}

}  // namespace

void registerPropComponents() {
  Registry::add<MineExplosion>("MineExplosion").method<&MineExplosion::ExplosionInvoke>();
  Registry::add<ScoreScript>("ScoreScript");
  Registry::add<PipeScript>("PipeScript").method<&PipeScript::Opacity>();
  Registry::add<objectTrigger>("objectTrigger");
  Registry::add<SetMassCenter>("SetMassCenter");
  Registry::add<Rotate>("Rotate");
  Registry::add<fanRotation>("fanRotation");
  Registry::add<waterObjectRotation>("waterObjectRotation");
  Registry::add<Floater>("Floater");
  Registry::add<cubeSCripttest>("cubeSCripttest");
  Registry::add<WindArea>("WindArea");
  Registry::add<Ball>("Ball");
  Registry::add<BallControl>("BallControl");
  Registry::add<spawner>("spawner");
  Registry::add<PlanarReflectionManager>("PlanarReflectionManager");
  if (!Assets::has<Mesh>("PipeTube")) Assets::add<Mesh>("PipeTube", pipeTube());
  if (!Assets::has<Mesh>("MineDome")) Assets::add<Mesh>("MineDome", mineDome());
}

}  // namespace rf::game
