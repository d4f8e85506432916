// Automation scripts: drive the real game headless, line by line.
//
// A script is parsed whole before anything runs: an unknown command, a wrong
// argument count or an unparsable number fails at once with "FILE:LINE: ...".
// `#` starts a comment; arguments are separated by spaces; text with spaces
// goes in double quotes (\" inside quotes is a quote). Each `wait`/`frames`
// advances frames of exactly 1/60 s. The first failed expectation stops the
// run with "FILE:LINE: expected ..., found ...".
//
// The NAME of `expect active|inactive|missing|text|near` may be a path
// "A/B/C": the first descendant C of the first descendant B of the object A,
// for a part of one copy where several objects share a name ("Ghost/Body").
//
// `kill` ends the process at once with status 0, without the shutdown that
// saves the settings (tests of what a quit has put on disk).
//
// `expect pixel FX FY R G B TOLERANCE` renders the frame and compares the
// mean colour of the 7 x 7 pixels around (FX, FY), fractions of the screen's
// width and height from its top-left corner, with R G B (0..255): each
// channel within TOLERANCE.
//
// Commands that need a platform module (press, hold, release, key, network,
// ads, services, push, screenshot, expect text, expect pixel) go through Hooks, which those
// modules fill in at start-up; an empty hook answers "not available yet".
#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rf {
class Object;
}

namespace rf::automation {

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Command {
  int line = 0;
  std::string name;               // "expect", "wait", ...
  std::vector<std::string> args;  // after the name, quotes removed
};

struct Script {
  std::string file;
  std::vector<Command> commands;
};

// Splits one line into words (quotes and comments handled). Throws
// ScriptError (without the file prefix) on an unterminated quote.
std::vector<std::string> tokenize(const std::string& line);
// Parses and checks a whole script. Throws ScriptError "FILE:LINE: ...".
Script parse(const std::string& file, const std::string& text);
Script parseFile(const std::string& file);

// Platform hooks. Each returns an empty string on success or what went wrong.
struct Hooks {
  std::function<std::string(const std::string&button)> press, hold, release;
  std::function<std::string(bool down, const std::string& key)> key;
  std::function<std::string(const std::string& pngFile)> screenshot;
  // Renders the current frame and reads it: RGBA8, top row first.
  std::function<std::string(std::vector<unsigned char>& rgba, int& width, int& height)> screen;
  std::function<std::string(bool online)> network;
  std::function<std::string(const std::vector<std::string>&args)> ads, services, push;
  // The text shown by an object, nullopt when it has no text.
  std::function<std::optional<std::string>(Object*)> textOf;
  // Launch as the application does; default: load build index 0.
  std::function<void()> start;
  // Extra clean-up for `fresh` besides emptying the stored settings.
  std::function<void()> fresh;
};
Hooks& hooks();

struct Result {
  bool passed = false;
  int expectations = 0;
  std::string message;  // the failure, or "SCRIPT passed (N expectations)"
};

// What a run keeps of the engine log: for each text that an `expect log` or
// `expect nolog` of the script looks for, the first line that contained it
// (cut to kMaxKeptLine bytes). Nothing else is kept, so a run of any length
// holds at most one line per such expectation. Any thread may call see().
class LogWatch {
 public:
  static constexpr std::size_t kMaxKeptLine = 1024;
  explicit LogWatch(const Script& script);
  void see(const std::string& line);
  // The first line seen so far that contains `text` (one of the script's).
  std::optional<std::string> firstWith(const std::string& text) const;
  // Bytes of log text kept.
  std::size_t keptBytes() const;

 private:
  struct Watched {
    std::string text;
    std::optional<std::string> first;
  };
  mutable std::mutex mutex_;
  std::vector<Watched> watched_;
};

// Runs a parsed script against the engine; `frame` advances one frame of
// 1/60 s (the app passes its own loop step, which also renders).
Result run(const Script& script, const std::function<void()>& frame);

}  // namespace rf::automation
