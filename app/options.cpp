// Command-line parsing.
#include "app/options.h"

#include <charconv>

namespace rf::app {

// Turns the argument list into an Options in one left-to-right pass and holds the help text that
// goes with it. Each option sets its own field, so a repeated option keeps the last value given.
// The first mistake ends the pass with a message in `error` and no Options, while whatever is
// never mentioned keeps its default.
const char* usage() {
  return "usage: ridgeflip [options]\n"
         "  --headless            run without a window (exactly 1/60 s per frame, no sleeping)\n"
         "  --render              with --headless: render every frame off-screen (screenshots)\n"
         "  --script FILE         run an automation script and exit 0 if every expectation held\n"
         "  --data-dir DIR        keep the settings database in DIR\n"
         "  --content DIR         read the game's content from DIR\n"
         "  --scene NAME          start in this scene instead of the splash\n"
         "  --level N|NAME        play level index N (0..29) or the level template NAME\n"
         "  --overview FILE.png   with --level: render the whole track to FILE.png and exit\n"
         "  --fullscreen, --width W, --height H   window size\n"
         "  --offline             the device reports no internet connection\n"
         "  --ads nofill          ad requests find no ad to show\n"
         "  --frames N            headless without a script: stop after N frames\n";
}

std::optional<Options> parse(const std::vector<std::string>& args, std::string& error) {
  Options o;
  // Takes the argument after the option as its value and moves `i` onto it, so the main loop does
  // not read it again as an option. The text is taken as it stands: `--script --headless` names a
  // file called "--headless".
  auto value = [&](size_t& i, std::string& out) {
    if (i + 1 >= args.size()) {
      error = args[i] + " needs a value";
      return false;
    }
    out = args[++i];
    // An empty value is a mistake (an unset shell variable), never "the
    // default": --data-dir "" must not write to the default folder.
    if (out.empty()) {
      // `i` is already on the value here, so the option's name is one back.
      error = args[i - 1] + " needs a value, not an empty one";
      return false;
    }
    return true;
  };
  auto number = [&](size_t& i, long long& out) {
    std::string v;
    if (!value(i, v)) return false;
    auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    // from_chars stops at the first character it cannot use, so "12x" parses as 12 and only the
    // end pointer shows the rest. A number too big for long long fails through `ec`.
    if (r.ec != std::errc() || r.ptr != v.data() + v.size()) {
      error = args[i - 1] + ": \"" + v + "\" is not a whole number";
      return false;
    }
    return true;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    // `a` stays bound to the option's name even after `value` or `number` advances `i`, which the
    // range message below relies on.
    const std::string& a = args[i];
    long long n = 0;
    if (a == "--headless")
      o.headless = true;
    else if (a == "--render")
      o.render = true;
    else if (a == "--fullscreen")
      o.fullscreen = true;
    else if (a == "--offline")
      o.offline = true;
    else if (a == "--help" || a == "-h")
      o.help = true;
    else if (a == "--script") {
      if (!value(i, o.script)) return std::nullopt;
    } else if (a == "--data-dir") {
      if (!value(i, o.dataDir)) return std::nullopt;
    } else if (a == "--content") {
      if (!value(i, o.content)) return std::nullopt;
    } else if (a == "--scene") {
      if (!value(i, o.scene)) return std::nullopt;
    } else if (a == "--level") {
      if (!value(i, o.level)) return std::nullopt;
    } else if (a == "--overview") {
      if (!value(i, o.overview)) return std::nullopt;
    } else if (a == "--ads") {
      if (!value(i, o.ads)) return std::nullopt;
      if (o.ads != "nofill" && o.ads != "fill") {
        error = "--ads: expected nofill or fill, not \"" + o.ads + "\"";
        return std::nullopt;
      }
    } else if (a == "--width" || a == "--height" || a == "--frames") {
      if (!number(i, n)) return std::nullopt;
      // The upper limit also keeps the casts to int below lossless. As negatives are refused, the
      // "no limit" -1 of `frames` comes only from its default.
      if (n <= 0 || n > 100000000) {
        error = a + ": out of range";
        return std::nullopt;
      }
      if (a == "--width")
        o.width = static_cast<int>(n);
      else if (a == "--height")
        o.height = static_cast<int>(n);
      else
        o.frames = n;
    } else {
      error = "unknown option \"" + a + "\"";
      return std::nullopt;
    }
  }
  return o;
}

}  // namespace rf::app
