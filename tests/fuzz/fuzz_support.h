// What the fuzz targets share: the game started in-process the way the
// headless executable starts it (platform modules, every component, the
// scenes), a scratch folder of this process, and a quiet log.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/modules.h"
#include "app/options.h"
#include "app/platform.h"
#include "engine/core/log.h"
#include "game/game.h"

namespace rf::fuzz {

// Nearly every input is rejected with an error line: keep stderr for
// libFuzzer's own report.
inline void quietLog() {
  log::setStderrLevel(static_cast<log::Level>(static_cast<int>(log::Level::Error) + 1));
}

// Once per process: the platform modules as `ridgeflip --headless` installs
// them, then every game component and scene.
inline void startHeadlessGame() {
  static const bool started = [] {
    quietLog();
    static app::Options options;
    options.headless = true;
    static app::Platform platform;
    std::string error;
    if (!platform.init(options, error)) {
      std::fprintf(stderr, "fuzz: the headless platform did not start: %s\n", error.c_str());
      std::abort();
    }
    app::installModules(options, platform);
    game::registerGame({});
    return true;
  }();
  (void)started;
}

// A folder of this process only (in memory when /dev/shm is there), made on
// first use and removed at exit.
inline const std::filesystem::path& scratchDir() {
  static const std::filesystem::path dir = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::filesystem::path d = base / ("ridgeflip-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(d, ec);
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::error_code e;
      std::filesystem::remove_all(scratchDir(), e);
    });
    return d;
  }();
  return dir;
}

inline void writeFile(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Stops the run with libFuzzer's crash report when an invariant fails.
#define RF_FUZZ_CHECK(cond, what)                                                             \
  do {                                                                                        \
    if (!(cond)) {                                                                            \
      std::fprintf(stderr, "fuzz check failed: %s (%s)\n", #cond, std::string(what).c_str()); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)

}  // namespace rf::fuzz
