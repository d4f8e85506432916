// Command-line options of the ridgeflip executable.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rf::app {

struct Options {
  bool headless = false;
  bool render = false;  // headless: render every frame off-screen
  bool fullscreen = false;
  int width = 1280, height = 720;
  std::string script;     // automation script to run
  std::string dataDir;    // settings database folder
  std::string content;    // content root (else found beside the program)
  std::string scene;      // scene to start in instead of the splash
  std::string level;      // level to play: an index 0..29 or a template name ("Props")
  std::string overview;   // render the level's whole track to this PNG and exit
  bool offline = false;   // the device reports no internet
  std::string ads;        // "nofill": ad loads find no fill
  long long frames = -1;  // headless without a script: stop after this many frames
  bool help = false;
};

// Parses argv; on error (an unknown option, a missing or empty value, a bad
// number) returns nullopt and sets `error`.
std::optional<Options> parse(const std::vector<std::string>& args, std::string& error);
const char* usage();

}  // namespace rf::app
