// A physics world with the real bike template on a track built in code, for
// the bike's tests: riding figures, flips, controls and determinism.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/bike/cameras.h"
#include "game/bike/moto_controller.h"
#include "game/bike/props.h"
#include "game/content/content.h"
#include "game/play/crashbike.h"
#include "game/play/game_controller.h"

namespace rf::game::test {

class BikeWorld : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool once = [] {
      physics::install();
      input::install();
      render::install();
      registerContent();
      ui::registerComponents();
      registerBikeComponents();
      registerPropComponents();
      Registry::add<Crashbike>("Crashbike");
      return true;
    }();
    (void)once;
    Engine::get().reset();
    Physics::resetSettings();
    settings().deleteAll();
    GameController::islevelfinish = false;
  }
  void TearDown() override { Engine::get().reset(); }

  static void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::get().frame(1.0 / 60.0);
  }
  static void seconds(float s) { frames(static_cast<int>(std::lround(s * 60))); }
  // Runs frames until one physics step has run.
  static void step() {
    double t = Time::fixedTime();
    while (Time::fixedTime() == t) frames(1);
  }

  // A static track surface: the polyline `profile` (x, y points, left to
  // right) extruded across the riding plane, as one smoothed triangle mesh,
  // with a floor box under its whole length.
  static Object* track(const std::vector<Vec2>& profile, const std::string& name = "Track") {
    Object* o = Engine::get().create(name);
    auto* m = o->add<MeshCollider>();
    m->friction = 1;
    for (Vec2 p : profile) {
      m->vertices.push_back({p.x, p.y, -3});
      m->vertices.push_back({p.x, p.y, 3});
    }
    for (int i = 0; i + 1 < static_cast<int>(profile.size()); ++i) {
      int a = 2 * i, b = a + 1, c = a + 2, d = a + 3;  // a, c at z = -3; b, d at z = +3
      m->triangles.insert(m->triangles.end(), {a, b, d, a, d, c});
    }
    return o;
  }
  // Flat ground with its top at y = 0 from x0 to x1: one box, 2 m thick.
  static Object* flat(float x0, float x1) {
    Object* o = Engine::get().create("Flat");
    o->setPosition({(x0 + x1) / 2, -1, 0});
    auto* b = o->add<BoxCollider>();
    b->size = {x1 - x0, 2, 6};
    b->friction = 1;
    return o;
  }
  // A convex piece standing on the ground: the polygon `outline` (x, y
  // points of a convex shape) extruded across the riding plane.
  static Object* prism(const std::vector<Vec2>& outline, const std::string& name = "Prism") {
    Object* o = Engine::get().create(name);
    auto* c = o->add<ConvexCollider>();
    c->friction = 1;
    for (Vec2 p : outline) {
      c->points.push_back({p.x, p.y, -3});
      c->points.push_back({p.x, p.y, 3});
    }
    return o;
  }
  // A surface profile (x, y points left to right, rising or falling) built
  // as one convex piece per segment, each down to the ground at y = 0.
  static void pieces(const std::vector<Vec2>& profile) {
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
      Vec2 a = profile[i], b = profile[i + 1];
      prism({{a.x, 0}, a, b, {b.x, 0}}, "Piece");
    }
  }

  // A kicker on flat ground: a circular transition from flat at `x0` that
  // rises `height` metres to a lip at `lipDegrees`, then a vertical drop.
  static std::vector<Vec2> kickerProfile(float x0, float height, float lipDegrees, int pieces = 24) {
    float a = lipDegrees * kDeg2Rad;
    float r = height / (1 - std::cos(a));
    std::vector<Vec2> p;
    for (int i = 0; i <= pieces; ++i) {
      float t = a * i / pieces;
      p.push_back({x0 + r * std::sin(t), r * (1 - std::cos(t))});
    }
    return p;
  }

  // Spawns the bike template with its root at `root` (the level start is
  // (0, -2, 0): wheels 5 cm above ground y = 0).
  Moto_Controller* spawn(Vec3 root = {0, -2, 0}) {
    bikeRoot = instantiate("Bikes/Ready_Trials_Bike0");
    bikeRoot->setPosition(root);
    frames(1);
    return bikeRoot->get<Moto_Controller>();
  }

  static Moto_Controller* bike() { return Moto_Controller::Instant.get(); }
  static Crashbike* crash() { return Crashbike::Instant.get(); }
  static Rigidbody* body() { return bike()->body; }

  Object* bikeRoot = nullptr;
};

// A bike reduced to what the controller looks up by tag: bodies without
// colliders and without gravity, so nothing moves unless a test pushes it,
// and wheel sensors whose contact the test sets by hand. The frame has pitch
// inertia 2 and rests at exactly 180 degrees about y.
class Rig : public BikeWorld {
 protected:
  static constexpr float kFrameIz = 2;
  static constexpr float kWheelMass = 1.5f;

  void SetUp() override {
    BikeWorld::SetUp();
    Engine& e = Engine::get();
    Object* root = e.create("Rig");
    root->tag = "Motorcycle";
    auto part = [&](const char* name, Vec3 pos, float mass, Vec3 inertia) {
      Object* o = e.create(name, root);
      o->tag = name;
      o->setPosition(pos);
      auto* rb = o->add<Rigidbody>();
      rb->setMass(mass);
      rb->setUseGravity(false);
      rb->setAngularDrag(0);
      rb->setCenterOfMass({});
      rb->setInertiaTensor(inertia);
      rb->setConstraints(RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotationX |
                         RigidbodyConstraints::FreezeRotationY);
      return rb;
    };
    frame = part("Body", {0.8f, 1, 0}, 14, {1, 1, kFrameIz});
    frame->object().setRotation(Quat{0, 1, 0, 0});
    rear = part("RearWheel", {0, 0.35f, 0}, kWheelMass, {0.1f, 0.1f, 0.1f});
    front = part("FrontWheel", {1.45f, 0.35f, 0}, kWheelMass, {0.1f, 0.1f, 0.1f});
    part("RearSuspension", {0.2f, 0.4f, 0}, 1.5f, {0.03f, 0.03f, 0.03f});
    part("FrontSuspension", {1.3f, 0.6f, 0}, 1.5f, {0.03f, 0.03f, 0.03f});
    rearSensor = rear->object().add<CheckIsGrounded>();
    frontSensor = front->object().add<CheckIsGrounded>();
    for (const char* tag : {"WheelParticleExhaustFront", "WheelParticleExhaustRear"}) {
      Object* o = e.create(tag, root);
      o->tag = tag;
      o->add<ParticleSystem>();
    }
    Object* rider = e.create("Rider", root);
    rider->tag = "Character";
    animator = rider->add<Animator>();
    crashbike = e.create("CrashDetector", root)->add<Crashbike>();
    mc = root->add<Moto_Controller>();
    frames(1);
  }

  void ground(bool rearDown, bool frontDown) {
    rearSensor->IsGrounded = rearDown;
    frontSensor->IsGrounded = frontDown;
  }
  // Turns the frame by hand to a z angle (degrees) about its rest rotation.
  void pitchTo(float z) { frame->object().setRotation(Quat::euler(0, 180, z)); }

  Moto_Controller* mc = nullptr;
  Rigidbody *frame = nullptr, *rear = nullptr, *front = nullptr;
  CheckIsGrounded *rearSensor = nullptr, *frontSensor = nullptr;
  Animator* animator = nullptr;
  Crashbike* crashbike = nullptr;
};

}  // namespace rf::game::test
