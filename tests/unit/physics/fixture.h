// Small worlds for the physics tests: a clean engine, builders for bodies
// and colliders, and a component that records the contact events it gets.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"

namespace rf::test {

// Records "<hook> <other object>" for every contact event.
class ContactLog : public Component {
 public:
  std::vector<std::string> events;
  int enters = 0, stays = 0, exits = 0;
  void onTriggerEnter(const Contact& c) override { note("trigger enter", c, enters); }
  void onTriggerStay(const Contact& c) override { note("trigger stay", c, stays); }
  void onTriggerExit(const Contact& c) override { note("trigger exit", c, exits); }
  void onCollisionEnter(const Contact& c) override { note("collision enter", c, enters); }
  void onCollisionStay(const Contact& c) override { note("collision stay", c, stays); }
  void onCollisionExit(const Contact& c) override { note("collision exit", c, exits); }
  void note(const char* what, const Contact& c, int& count) {
    ++count;
    events.push_back(std::string(what) + " " + (c.other ? c.other->name : "?"));
  }
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    physics::registerComponents();
    Engine::get().reset();
    Physics::resetSettings();
  }
  void TearDown() override {
    Engine::get().reset();
    Physics::resetSettings();
  }

  static void steps(int n) {
    for (int i = 0; i < n; ++i) physics::system().fixedStep(0.02f);
  }

  static Object* make(const std::string& name, Vec3 pos, Object* parent = nullptr) {
    Object* o = Engine::get().create(name, parent);
    o->setPosition(pos);
    return o;
  }
  // A box; mass 0 makes it static.
  static Object* box(const std::string& name, Vec3 pos, Vec3 size, float mass = 1) {
    Object* o = make(name, pos);
    o->add<BoxCollider>()->size = size;
    if (mass > 0) o->add<Rigidbody>()->setMass(mass);
    return o;
  }
  static Object* ball(const std::string& name, Vec3 pos, float radius, float mass = 1) {
    Object* o = make(name, pos);
    o->add<SphereCollider>()->radius = radius;
    if (mass > 0) o->add<Rigidbody>()->setMass(mass);
    return o;
  }
  // A floating body: no gravity, no drag.
  static Rigidbody* floating(Object* o) {
    Rigidbody* b = o->get<Rigidbody>();
    b->setUseGravity(false);
    b->setDrag(0);
    b->setAngularDrag(0);
    return b;
  }
  // Static ground: a 40 m wide slab whose top is at y = 0.
  static Object* ground() { return box("Ground", {0, -1, 0}, {40, 2, 4}, 0); }
};

// The physics system in the engine's loop: frames step it as the game does.
class LoopTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    Engine::get().addSystem(&physics::system());
  }
  void TearDown() override {
    Engine::get().removeSystem(&physics::system());
    PhysicsTest::TearDown();
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::get().frame(1.0 / 60.0);
  }
};

}  // namespace rf::test
