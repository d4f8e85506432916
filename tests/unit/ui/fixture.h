// Shared by the UI tests: a clean engine with the UI installed, and a probe
// component whose named methods buttons bind to.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/ui/ui.h"

namespace rf {
// Resets the engine, input and pointers around each UI test, so that one test's objects and
// touches do not reach the next. Probe's handlers append to one journal, which a test compares
// with the calls it expects, in order. The PrintTo overloads sit in the namespace of the types
// they print, because GoogleTest finds them by argument-dependent lookup when it reports a
// mismatch.
inline void PrintTo(const Rect& r, std::ostream* o) {
  *o << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
}
inline void PrintTo(const Vec2& v, std::ostream* o) {
  *o << "(" << v.x << ", " << v.y << ")";
}
}  // namespace rf

namespace rf::test {

inline std::vector<std::string>& uiJournal() {
  static std::vector<std::string> j;
  return j;
}

class Probe : public Component {
 public:
  void Clicked() { uiJournal().push_back("click"); }
  void Held(bool on) { uiJournal().push_back(on ? "down" : "up"); }
  void Self(Object* o) { uiJournal().push_back("self " + (o ? o->name : std::string("null"))); }
  void Value(float v) { uiJournal().push_back("value " + std::to_string(v)); }
  void Say(std::string s) { uiJournal().push_back("say " + s); }
};

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::install();
    // Buttons bind by class and method name, so a handler added to Probe has to be listed here as
    // well.
    Registry::add<Probe>("Probe")
        .method<&Probe::Clicked>()
        .method<&Probe::Held>()
        .method<&Probe::Self>()
        .method<&Probe::Value>()
        .method<&Probe::Say>();
    Engine::get().reset();
    input::reset();
    ui::resetPointers();
    input::setScreenSize(1280, 720);
    uiJournal().clear();
  }
  void TearDown() override {
    Engine::get().reset();
    input::reset();
    ui::resetPointers();
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::get().frame(1.0 / 60.0);
  }
  // A touch on a point of the canvas, through the input queue.
  static void tap(Vec2 canvasPos, int64_t finger = 1) {
    Vec2 p = ui::canvasToScreen(canvasPos);
    // Both phases are injected with no frame between them, so the next frame meets a whole tap.
    input::injectTouch(finger, TouchPhase::Began, p);
    input::injectTouch(finger, TouchPhase::Ended, p);
  }
  // Null gives an empty name, so a test can compare "nothing" without a null check.
  static std::string nameOf(const Component* c) { return c ? c->object().name : ""; }
  static std::string nameOf(const Object* o) { return o ? o->name : ""; }
};

}  // namespace rf::test
