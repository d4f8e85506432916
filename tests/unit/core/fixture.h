// Shared helpers for the core tests: a recorder component and a clean engine.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"

namespace rf::test {

// The static inside an inline function gives every file that includes this header the same list,
// built on first use. Entries pile up until a test clears them.
inline std::vector<std::string>& journal() {
  static std::vector<std::string> j;
  return j;
}

// Writes "<label>.<hook>" to the journal for every hook.
class Recorder : public Component {
 public:
  explicit Recorder(std::string l = "r") : label(std::move(l)) {}
  std::string label;
  void awake() override { note("awake"); }
  void onEnable() override { note("enable"); }
  void onDisable() override { note("disable"); }
  void start() override { note("start"); }
  void update() override { note("update"); }
  void lateUpdate() override { note("late"); }
  void fixedUpdate() override { note("fixed"); }
  void onDestroy() override { note("destroy"); }
  void Ping() { note("Ping"); }
  void PingInt(int v) { note("PingInt " + std::to_string(v)); }
  void note(const std::string& hook) { journal().push_back(label + "." + hook); }
};

// Each test starts on a reset engine. The journal is cleared after the reset, so hooks that a
// leftover object runs during it cannot show up in the test's own entries.
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Registry::add<Recorder>("Recorder").method<&Recorder::Ping>().method<&Recorder::PingInt>();
    Engine::get().reset();
    journal().clear();
  }
  void TearDown() override { Engine::get().reset(); }
  // Steps the engine by hand with a fixed length, so 60 frames are one second before time scaling.
  static void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::get().frame(1.0 / 60.0);
  }
  // Journal entries of one hook, in order.
  static std::vector<std::string> only(const std::string& hook) {
    // Matches the whole last part after a dot: "r.Ping" counts for "Ping", but "r.PingInt 5" does
    // not. The size test comes first because it keeps the index of the dot from wrapping below
    // zero.
    std::vector<std::string> out;
    for (auto& e : journal())
      if (e.size() > hook.size() && e.compare(e.size() - hook.size(), hook.size(), hook) == 0 &&
          e[e.size() - hook.size() - 1] == '.')
        out.push_back(e);
    return out;
  }
};

}  // namespace rf::test
