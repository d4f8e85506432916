// Ridgeflip: the executable. Window or headless, options, the main loop.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/loop.h"
#include "app/modules.h"
#include "app/options.h"
#include "app/overview.h"
#include "app/platform.h"
#include "engine/automation/script.h"
#include "engine/core/engine.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/game.h"
#include "game/play/play.h"

int main(int argc, char** argv) {
  using namespace rf;
#ifdef __ANDROID__
  // Nothing reads stderr on Android: the log goes to logcat through SDL.
  log::addSink([](log::Level level, const std::string& line) {
    SDL_LogPriority p = level == log::Level::Error     ? SDL_LOG_PRIORITY_ERROR
                        : level == log::Level::Warning ? SDL_LOG_PRIORITY_WARN
                        : level == log::Level::Info    ? SDL_LOG_PRIORITY_INFO
                                                       : SDL_LOG_PRIORITY_DEBUG;
    SDL_LogMessage(SDL_LOG_CATEGORY_APPLICATION, p, "%s", line.c_str());
  });
#endif
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto opts = app::parse(args, error);
  if (!opts) {
    std::fprintf(stderr, "ridgeflip: %s\n%s", error.c_str(), app::usage());
    return 2;
  }
  if (opts->help) {
    std::printf("%s", app::usage());
    return 0;
  }
  if (!opts->overview.empty()) {  // drawn off-screen, whatever else was asked
    opts->headless = true;
    opts->render = true;
  }
  // A refused option gets the usage and status 2, wherever it is checked.
  auto refuse = [](const std::string& why) {
    std::fprintf(stderr, "ridgeflip: %s\n%s", why.c_str(), app::usage());
    return 2;
  };
  if (!files::chooseContentRoot(opts->content, error)) return refuse(error);
  log::info("content: " + files::contentRoot());
  automation::Script script;
  if (!opts->script.empty()) {
    try {
      script = automation::parseFile(opts->script);
    } catch (const automation::ScriptError& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
  }

  // The level is checked before anything starts or is stored: a level that
  // is not there is the caller's mistake, as an unknown scene is. (A level
  // chosen here is stored as a key set before open(), which wins.)
  if (std::string err = game::selectLevel(opts->level); !err.empty()) return refuse(err);

  Settings& st = settings();
  st.open(opts->dataDir.empty() ? defaultDataDir() : opts->dataDir);

  // A run that draws text: its glyphs are made while the GL context starts.
  if (!opts->headless || opts->render || !opts->overview.empty()) ui::prepareText();
  app::Platform platform;
  if (!platform.init(*opts, error)) {
    std::fprintf(stderr, "ridgeflip: %s\n", error.c_str());
    st.close();
    return 2;
  }
  app::installModules(*opts, platform);

  game::GameOptions gopts;
  gopts.level = opts->level;
  game::registerGame(gopts);

  Engine& eng = Engine::get();
  auto frame = [&] { app::fixedFrame(platform); };
  int status = 0;
  if (!opts->overview.empty()) {
    std::string err = app::renderOverview(*opts, platform);
    if (!err.empty()) std::fprintf(stderr, "ridgeflip: --overview: %s\n", err.c_str());
    status = err.empty() ? 0 : 1;
  } else if (!opts->script.empty()) {
    automation::Result r = automation::run(script, frame);
    std::printf("%s\n", r.message.c_str());
    status = r.passed ? 0 : 1;
  } else {
    if (!opts->scene.empty()) {
      if (!eng.hasScene(opts->scene)) {
        platform.shutdown();
        st.close();
        return refuse("--scene " + opts->scene + ": no such scene");
      }
      eng.loadSceneNow(opts->scene);
    } else if (!opts->level.empty()) {
      eng.loadSceneNow("GamePlay 1");  // --level alone plays that level at once
    } else {
      eng.loadSceneNow(0);
    }
    app::run(platform, opts->frames);
  }
  eng.reset();
  platform.shutdown();
  st.close();
  return status;
}
