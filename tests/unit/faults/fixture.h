// The fault tests run the whole game in this process, started as the
// executable starts it: the app's platform and module start-up, every game
// component and scene, the stored settings on a folder of the test's own.
// Frames are exactly 1/60 s, as in headless runs.
//
// The platform is started once per process. Most tests want it headless
// (fast); the app-event tests want SDL's event pump, which needs the
// off-screen platform. ctest runs every test in a process of its own; a test
// whose kind of platform another test of the same process already started is
// skipped with a note (run it alone, as ctest does).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/modules.h"
#include "app/options.h"
#include "app/platform.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/sdk/sdk.h"
#include "engine/store/settings.h"
#include "game/game.h"
#include "game/play/check_point.h"
#include "tests/unit/support/log_lines.h"

namespace rf::faults {

namespace fs = std::filesystem;
using test::LogLines;

inline std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
inline void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

enum class PlatformKind { Headless, Events };

// The process's platform; nullptr when this process started the other kind.
inline app::Platform* startGame(PlatformKind kind) {
  static PlatformKind started = kind;
  static app::Platform* platform = [kind] {
    log::setStderrLevel(log::Level::Error);
    static app::Options options;
    options.headless = true;
    // The off-screen video driver is the one way to SDL's event pump without
    // a display; it renders too, so only the app-event tests use it.
    options.render = kind == PlatformKind::Events;
    // Never destroyed: shutting SDL and the GL context down from a static
    // destructor would race the other modules' own statics at exit.
    auto* p = new app::Platform;
    std::string error;
    if (!p->init(options, error)) {
      ADD_FAILURE() << "the platform did not start: " << error;
      return static_cast<app::Platform*>(nullptr);
    }
    app::installModules(options, *p);
    game::registerGame({});
    return p;
  }();
  return started == kind ? platform : nullptr;
}

class GameTest : public ::testing::Test {
 protected:
  virtual PlatformKind platformKind() const { return PlatformKind::Headless; }

  void SetUp() override {
    platform_ = startGame(platformKind());
    if (!platform_) GTEST_SKIP() << "this process started the other kind of platform; run this test alone";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A fresh folder of its own each time: a name made from the process id
    // can meet a folder that an earlier process (another user's, as in the
    // unprivileged rerun) left behind.
    std::string pattern =
        (fs::path(::testing::TempDir()) / ("ridgeflip_faults_" + std::string(info->name()) + "_XXXXXX"))
            .string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a test folder from " + pattern);
    dir_ = pattern;
    savedContent_ = contentDir();
    Engine::get().reset();
    game::forgetProcessState();
    sdk::reset();
    settings().close();
    settings().deleteAll();
    log.clear();
  }
  void TearDown() override {
    if (!platform_) return;
    Engine::get().reset();
    game::forgetProcessState();
    sdk::reset();
    settings().close();
    settings().deleteAll();
    setContentDir(savedContent_);
    clearTemplateCache();
    // Tests make folders read-only; give every folder back its owner's
    // rights first, or removing the files inside them fails.
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(dir_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  static void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::get().frame(1.0 / 60.0);
  }
  static void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
  static std::string scene() { return Engine::get().activeSceneName(); }

  // The folder of this test; the stored settings live in dir()/data.
  const fs::path& dir() const { return dir_; }
  fs::path dataDir() const { return dir_ / "data"; }
  fs::path database() const { return dataDir() / "settings.db"; }

  app::Platform* platform_ = nullptr;
  LogLines log;

 private:
  fs::path dir_;
  std::string savedContent_;
};

}  // namespace rf::faults
