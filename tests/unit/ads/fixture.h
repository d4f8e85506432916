// Shared set-up of the ad tests: a fresh engine, fresh SDK stand-ins, the
// device online, and a log recorder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/device/device.h"
#include "engine/sdk/sdk.h"
#include "engine/store/settings.h"

namespace rf::test {

class LogLines {
 public:
  LogLines() {
    id_ = log::addSink([this](log::Level, const std::string& l) {
      std::lock_guard lock(mutex_);
      lines_.push_back(l);
    });
  }
  ~LogLines() { log::removeSink(id_); }
  std::vector<std::string> all() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Lines containing `part`, in order.
  std::vector<std::string> with(const std::string& part) const {
    std::vector<std::string> out;
    for (auto& l : all())
      if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
  }
  bool has(const std::string& part) const { return !with(part).empty(); }
  void clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  int id_;
};

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::get().reset();
    sdk::reset();
    sdk::setInteractive(false);
    device::setInternetReachable(true);
    settings().deleteAll();
  }
  void TearDown() override {
    Engine::get().reset();
    sdk::reset();
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::get().frame(1.0 / 60.0);
  }
  static void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
  LogLines log;
};

}  // namespace rf::test
