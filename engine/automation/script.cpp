// Parsing and running automation scripts.
#include "engine/automation/script.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/store/settings.h"

namespace rf::automation {

// The one set of hooks that the commands share. Being a local static, it is built on the first
// call, so it is ready whenever other code first fills it in. Commands test a hook before they
// call it.
Hooks& hooks() {
  static Hooks h;
  return h;
}

// Splits a line into words at spaces, tabs and carriage returns. The line `set string name "a b" #
// note` gives four words: set, string, name and a b. A quote opens a quoted word only at the start
// of a word; inside a bare word it is an ordinary character.
std::vector<std::string> tokenize(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    // A # starts a comment only where a word would begin, so a#b stays one word.
    if (i >= n || line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < n) {
        if (line[i] == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          word += line[i + 1];
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += line[i++];
        }
      }
      // The inner loop also ends when the line does, so a quoted word cannot run on to the next
      // line.
      if (!closed) throw ScriptError("unterminated quote");
    } else {
      while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    // A quoted word is pushed even when it is empty, which is how a script passes an empty string
    // as an argument.
    out.push_back(word);
  }
  return out;
}

namespace {

// Accepts a whole decimal integer only: "2.5" stops at the point and "+3" at the sign, so both are
// refused, as is a number too large for long long.
bool parseInt(const std::string& s, long long& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

// A plain decimal number ("2", "-0.5", "1e3"): no hexadecimal ("0x10"), no
// leading spaces, no "inf" or "nan".
bool parseFloat(const std::string& s, double& v) {
  if (s.empty()) return false;
  // The characters are filtered first because strtod by itself would accept hexadecimal, "inf",
  // "nan" and leading spaces.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  // The end pointer rejects leftovers such as "1-2", and isfinite rejects "1e999", which strtod
  // turns into infinity.
  return end == s.c_str() + s.size() && std::isfinite(v);
}

// The longest stretch one `wait` or `frames` may advance: an hour of play is
// far past any level, and a bound keeps a mistyped number from running forever.
constexpr double kMaxWaitSeconds = 3600;
// The same hour counted in frames: 3600 s at 60 frames a second is 216000.
constexpr long long kMaxFrames = 3600 * 60;

// Within a float's normal range, or zero: a double beyond FLT_MAX would make
// the conversion undefined, and one below FLT_MIN is no float the game
// stores (only a denormal or a zero, which a conversion may refuse).
bool fitsFloat(double v) {
  return v == 0 || (std::fabs(v) >= FLT_MIN && std::fabs(v) <= FLT_MAX);
}

// A decimal number that a stored float can hold.
bool parseFloat32(const std::string& s, double& v) {
  return parseFloat(s, v) && fitsFloat(v);
}

// The float of a number the checks passed.
float toFloat(const std::string& s) {
  double v = 0;
  parseFloat(s, v);
  return static_cast<float>(v);
}

// The names the `key` command accepts. Its error message spells the same list out, so a new key
// must be added in both places.
const std::vector<std::string> kKeys = {"Right", "Left", "Up", "Down", "A", "D", "W", "S", "Space", "Escape"};

// Tries the narrowest type first: "3" becomes an int, "3.0" a float, and "3000000000" a float
// because it exceeds INT_MAX. Quotes are gone by now, so a quoted "3" is an int too.
CallArg parseArg(const std::string& s) {
  long long i;
  double f;
  if (parseInt(s, i) && i >= INT_MIN && i <= INT_MAX) return static_cast<int>(i);
  if (parseFloat32(s, f)) return static_cast<float>(f);
  if (s == "true") return true;
  if (s == "false") return false;
  return s;
}

std::string inQuotes(const std::string& s) {
  return "\"" + s + "\"";
}

// Used only with a minimum of 0, so countError() never has to print this value; commands that need
// an argument say so in their own check.
constexpr size_t kAny = SIZE_MAX;  // no upper bound on the argument count

// "wait takes 1 argument, got 0", or "" when the count is within [lo, hi].
std::string countError(const std::string& name, size_t got, size_t lo, size_t hi) {
  if (got >= lo && got <= hi) return "";
  // For a range the text reads "2 to 3", and the plural depends on the upper bound alone.
  std::string want = lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
  return name + " takes " + want + " argument" + (hi == 1 ? "" : "s") + ", got " + std::to_string(got);
}

// Tells text that is no number from a number a float cannot hold, such as "1e39"; the empty string
// means it passed.
std::string numberError(const std::string& s, const char* what) {
  double v;
  if (!parseFloat(s, v)) return std::string(what) + " \"" + s + "\" is not a number";
  if (!fitsFloat(v)) return std::string(what) + " \"" + s + "\" is out of a float's range";
  return "";
}

// The state one run shares between its commands.
struct Run {
  const Script& script;
  Result& res;
  Engine& eng;
  Settings& st;
  std::shared_ptr<LogWatch> logWatch;  // the log lines the expectations look for

  // Records the failure of command `c`; returns false so a command can `return fail(...)`.
  bool fail(const Command& c, const std::string& msg) {
    // The message starts with the file and line number, so a failure points at its command in the
    // script.
    res.passed = false;
    res.message = script.file + ":" + std::to_string(c.line) + ": " + msg;
    return false;
  }
  void stepFrames(long long n) {
    // A quit request is checked before each frame and cuts the stretch short. The command still
    // counts as done, and the commands after it run.
    for (long long i = 0; i < n && !eng.quitRequested(); ++i) frame();
  }
  template <class Fn, class... Args>
  bool hook(const Command& c, const Fn& fn, Args&&... args) {
    // An unset hook fails the command at run time, not when the script is parsed.
    if (!fn) return fail(c, c.name + " is not available yet");
    // Hooks report trouble as text; an empty string means success.
    std::string err = fn(std::forward<Args>(args)...);
    if (!err.empty()) return fail(c, c.name + ": " + err);
    return true;
  }
  // The object named `name`, shown or not.
  // The object NAME, or for "A/B/C" the first descendant C of the first
  // descendant B of A (hidden ones included on the way): a part of one copy
  // where several objects share a name. `shown`: only one that is shown.
  Object* lookup(const std::string& name, bool shown) {
    const size_t slash = name.find('/');
    // A name without a slash, or one that begins with a slash, is looked up whole.
    if (slash == std::string::npos || slash == 0) return shown ? eng.find(name) : eng.findAny(name);
    // The first part prefers a shown object and falls back to a hidden one, so a path may start at
    // a hidden root.
    Object* o = eng.find(name.substr(0, slash));
    if (!o) o = eng.findAny(name.substr(0, slash));
    // For "A/B/C", at is 2 and end 3 for B, then at is 4 and end 5 for C; at becomes 6, past the
    // size of 5, and the loop ends. A part that is not found makes o null and ends it early.
    for (size_t at = slash + 1; o && at <= name.size();) {
      size_t end = name.find('/', at);
      if (end == std::string::npos) end = name.size();
      o = o->findDescendant(std::string_view(name).substr(at, end - at));
      at = end + 1;
    }
    // Whether the object is shown is judged for the last one alone; activeInHierarchy() is what
    // decides.
    return o && (!shown || o->activeInHierarchy()) ? o : nullptr;
  }
  Object* findAny(const std::string& name) {
    // Several objects may share a name, so a shown one wins over a hidden one.
    Object* o = lookup(name, true);
    return o ? o : lookup(name, false);
  }
  // Called once for each step of `wait` and `frames`. It is a reference, so the caller's function
  // must outlive the Run. As the last member it is also last in the braces that build a Run.
  const std::function<void()>& frame;
};

// What one expectation wanted and found; `held` decides.
struct Outcome {
  bool held = true;
  std::string want, found;
};

// A command of the script language: its argument counts, the check of its
// arguments before anything runs ("" or the complaint), and what it does
// (false after recording a failure). A new command is one entry of kCommands.
struct CommandDef {
  const char* name;
  size_t minArgs, maxArgs;
  std::string (*check)(const Command&);  // nullptr: the count is the whole check
  bool (*run)(Run&, const Command&);
};

// An `expect` kind; its counts include the kind itself. `run` returns false
// only when the expectation cannot be judged (the failure is then recorded).
struct ExpectDef {
  const char* kind;
  size_t minArgs, maxArgs;
  std::string (*check)(const Command&);
  bool (*run)(Run&, const Command&, Outcome&);
};

// Reads stored setting `key` twice with two different defaults: equal reads
// mean a value of the asked type is stored; `found` says what was there.
template <class T, class Get>
bool readTyped(Run& r, const std::string& key, T a, T b, Get get, T& v, std::string& found) {
  // With nothing of the type stored, each read returns its own default and the two differ. A
  // stored value that equals one default still comes back from both reads, so it is recognised.
  // The two defaults must therefore be different.
  T v1 = get(r.st, key, a), v2 = get(r.st, key, b);
  v = v1;
  if (v1 != v2) {
    found = r.st.hasKey(key) ? "a value of another type" : "absent";
    return false;
  }
  return true;
}

// Serves the kinds active, inactive and missing: the kind's own name is the state to compare with.
// An object that only the search including hidden ones finds is inactive.
bool expectState(Run& r, const Command& c, Outcome& o) {
  const auto& a = c.args;
  Object* shown = r.lookup(a[1], true);
  Object* any = r.lookup(a[1], false);
  std::string state = shown ? "active" : (any ? "inactive" : "missing");
  o.want = inQuotes(a[1]) + " " + a[0];
  o.found = state;
  o.held = state == a[0];
  return true;
}

bool expectLog(Run& r, const Command& c, Outcome& o) {
  const auto& a = c.args;
  // Looks at the lines logged from the start of the run up to this command, so `nolog` says
  // nothing about lines that come later.
  std::string hit = r.logWatch->firstWith(a[1]).value_or("");
  if (a[0] == "log") {
    o.want = "a log line containing " + inQuotes(a[1]);
    o.found = "none";
    o.held = !hit.empty();
  } else {
    o.want = "no log line containing " + inQuotes(a[1]);
    o.found = inQuotes(hit);
    o.held = hit.empty();
  }
  return true;
}

// Compares the average colour of a small square around a point, given as fractions of the screen,
// with the wanted colour, channel by channel. Alpha is read past but not compared.
bool expectPixel(Run& r, const Command& c, Outcome& o) {
  const auto& a = c.args;
  double fx = 0, fy = 0, tol = 0;
  parseFloat(a[1], fx);
  parseFloat(a[2], fy);
  parseFloat(a[6], tol);
  int want[3];
  // pixelError() has limited these to 0..255, so stoi cannot overflow.
  for (int k = 0; k < 3; ++k) want[k] = std::stoi(a[3 + static_cast<size_t>(k)]);
  o.want = "the pixels at (" + a[1] + ", " + a[2] + ") near (" + a[3] + ", " + a[4] + ", " + a[5] +
           ") within " + a[6];
  if (!hooks().screen) return r.fail(c, "expect pixel is not available yet");
  std::vector<unsigned char> px;
  int w = 0, h = 0;
  if (std::string err = hooks().screen(px, w, h); !err.empty()) return r.fail(c, "expect pixel: " + err);
  // The buffer must hold four bytes for each pixel before it is indexed below.
  if (w <= 0 || h <= 0 || px.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 4)
    return r.fail(c, "expect pixel: no pixels");
  // A fraction of 1 would land one past the edge: with w = 800 it gives 800, clamped to 799, while
  // 0.5 gives 400.
  const int cx = std::clamp(static_cast<int>(fx * w), 0, w - 1),
            cy = std::clamp(static_cast<int>(fy * h), 0, h - 1);
  double sum[3] = {0, 0, 0};
  int n = 0;
  // Up to 7 by 7 pixels, cut off at the screen's edges: 49 in the middle, 16 in a corner. The
  // centre is always inside, so n is at least 1 for the division.
  for (int y = std::max(0, cy - 3); y <= std::min(h - 1, cy + 3); ++y)
    for (int x = std::max(0, cx - 3); x <= std::min(w - 1, cx + 3); ++x, ++n)
      for (int k = 0; k < 3; ++k)
        sum[k] += px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 +
                     static_cast<size_t>(k)];
  o.held = true;
  o.found = "(";
  for (int k = 0; k < 3; ++k) {
    const double mean = sum[k] / n;
    // The exact mean is compared, while the text shows it rounded: a mean of 100.4 fails against
    // 100 with a tolerance of 0, though it prints as 100.
    o.held = o.held && std::fabs(mean - want[k]) <= tol;
    o.found += (k ? ", " : "") + std::to_string(static_cast<int>(std::lround(mean)));
  }
  o.found += ")";
  return true;
}

std::string pixelError(const Command& c) {
  const auto& a = c.args;
  double v;
  for (size_t i : {1u, 2u})
    if (!parseFloat(a[i], v) || v < 0 || v > 1)
      return "expect pixel: \"" + a[i] + "\" is not a fraction 0..1 of the screen";
  // The tolerance, the last of the four, follows the same rule as the colours: a whole number from
  // 0 to 255.
  for (size_t i : {3u, 4u, 5u, 6u}) {
    long long n;
    if (!parseInt(a[i], n) || n < 0 || n > 255)
      return "expect pixel: \"" + a[i] + "\" is not a colour value 0..255";
  }
  return "";
}

// Each check runs while the script is parsed, which is why the run functions can convert their
// arguments without testing them again.
const ExpectDef kExpects[] = {
    {"int", 3, 3,
     [](const Command& c) -> std::string {
       long long v;
       if (!parseInt(c.args[2], v) || v < INT_MIN || v > INT_MAX)
         return "expect int: \"" + c.args[2] + "\" is not an integer";
       return "";
     },
     [](Run& r, const Command& c, Outcome& o) {
       const auto& a = c.args;
       int v;
       o.want = "int " + a[1] + " = " + a[2];
       auto get = [](Settings& st, const std::string& k, int d) { return st.getInt(k, d); };
       bool typed = readTyped(r, a[1], INT_MIN, INT_MAX, get, v, o.found);
       if (typed) o.found = std::to_string(v);
       // Both sides go through a number, so "007" in the script matches a stored 7.
       o.held = typed && std::to_string(v) == std::to_string(std::stoll(a[2]));
       return true;
     }},
    {"float", 3, 3, [](const Command& c) { return numberError(c.args[2], "expect float: value"); },
     [](Run& r, const Command& c, Outcome& o) {
       const auto& a = c.args;
       float v;
       double w = std::stod(a[2]);
       o.want = "float " + a[1] + " = " + a[2];
       auto get = [](Settings& st, const std::string& k, float d) { return st.getFloat(k, d); };
       bool typed = readTyped(r, a[1], -1e30f, 1e30f, get, v, o.found);
       if (typed) o.found = std::to_string(v);
       // The tolerance is absolute up to 1 and relative above it: 0.0001 for a wanted 0.5, 0.2 for
       // a wanted 2000.
       o.held = typed && std::fabs(v - w) <= 1e-4 * std::max(1.0, std::fabs(w));
       return true;
     }},
    {"string", 3, 3, nullptr,
     [](Run& r, const Command& c, Outcome& o) {
       const auto& a = c.args;
       std::string v;
       o.want = "string " + a[1] + " = " + inQuotes(a[2]);
       auto get = [](Settings& st, const std::string& k, const std::string& d) { return st.getString(k, d); };
       // The type is named because the literals would otherwise deduce as char pointers and clash
       // with v.
       bool typed = readTyped<std::string>(r, a[1], "\x01", "\x02", get, v, o.found);
       if (typed) o.found = inQuotes(v);
       o.held = typed && v == a[2];
       return true;
     }},
    {"absent", 2, 2, nullptr,
     [](Run& r, const Command& c, Outcome& o) {
       o.want = c.args[1] + " absent";
       o.held = !r.st.hasKey(c.args[1]);
       // Set in either case, but it is only printed when the expectation fails.
       o.found = "it is present";
       return true;
     }},
    {"active", 2, 2, nullptr, expectState},
    {"inactive", 2, 2, nullptr, expectState},
    {"missing", 2, 2, nullptr, expectState},
    {"text", 3, 3, nullptr,
     [](Run& r, const Command& c, Outcome& o) {
       const auto& a = c.args;
       o.want = "text of " + inQuotes(a[1]) + " = " + inQuotes(a[2]);
       Object* obj = r.findAny(a[1]);
       if (!hooks().textOf) return r.fail(c, "expect text is not available yet");
       // No object and an object without text both give an empty optional, so neither can hold;
       // the line below words them differently.
       std::optional<std::string> t = obj ? hooks().textOf(obj) : std::nullopt;
       o.found = !obj ? "no such object" : (t ? inQuotes(*t) : "an object without text");
       o.held = t && *t == a[2];
       return true;
     }},
    {"scene", 2, 2, nullptr,
     [](Run& r, const Command& c, Outcome& o) {
       o.want = "scene " + inQuotes(c.args[1]);
       o.found = inQuotes(r.eng.activeSceneName());
       o.held = r.eng.activeSceneName() == c.args[1];
       return true;
     }},
    {"pixel", 7, 7, pixelError, expectPixel},
    {"log", 2, 2, nullptr, expectLog},
    {"nolog", 2, 2, nullptr, expectLog},
    {"near", 5, 5,
     [](const Command& c) -> std::string {
       for (size_t i = 2; i < 5; ++i)
         if (std::string e = numberError(c.args[i], "expect near:"); !e.empty()) return e;
       if (std::stod(c.args[4]) < 0) return "expect near: tolerance \"" + c.args[4] + "\" is negative";
       return "";
     },
     [](Run& r, const Command& c, Outcome& o) {
       const auto& a = c.args;
       double x = std::stod(a[2]), y = std::stod(a[3]), tol = std::stod(a[4]);
       Object* obj = r.findAny(a[1]);
       o.want = inQuotes(a[1]) + " near (" + a[2] + ", " + a[3] + ") within " + a[4];
       if (!obj) {
         o.found = "no such object";
         o.held = false;
       } else {
         // Only x and y take part, as a straight-line distance; z is ignored.
         Vec3 p = obj->position();
         std::ostringstream f;
         f << "(" << p.x << ", " << p.y << ")";
         o.found = f.str();
         o.held = std::hypot(p.x - x, p.y - y) <= tol;
       }
       return true;
     }},
};

// A linear search by exact name that returns null for an unknown kind, which the check of `expect`
// turns into an error.
const ExpectDef* findExpect(const std::string& kind) {
  for (const ExpectDef& d : kExpects)
    if (kind == d.kind) return &d;
  return nullptr;
}

bool runLoad(Run& r, const Command& c) {
  const std::string& s = c.args[0];
  long long idx;
  // An argument that parses as an integer is an index, anything else a name, so a scene whose name
  // is a plain number can only be reached by its index. The check keeps the index within
  // 0..INT_MAX, so the cast loses nothing.
  if (parseInt(s, idx) ? !r.eng.hasScene(static_cast<int>(idx)) : !r.eng.hasScene(s))
    return r.fail(c, "load: no scene " + inQuotes(s));
  if (parseInt(s, idx))
    r.eng.loadSceneNow(static_cast<int>(idx));
  else
    r.eng.loadSceneNow(s);
  return true;
}

// Calls a handler by name on the first enabled component of the given type that sits on an active
// object.
bool runCall(Run& r, const Command& c) {
  const auto& a = c.args;
  Component* target = nullptr;
  r.eng.forEachObject([&](Object* o) {
    // The walk has no early exit here, so once a target is set the remaining objects are skipped
    // one by one.
    if (target || !o->activeInHierarchy()) return;
    if (Component* comp = o->getByTypeName(a[0]); comp && comp->enabled()) target = comp;
  });
  if (!target) return r.fail(c, "call: no active " + a[0] + " component");
  std::string err;
  // Without a third argument the handler is passed a default CallArg.
  CallArg arg = a.size() > 2 ? parseArg(a[2]) : CallArg{};
  if (!Registry::call(*target, a[1], arg, err)) return r.fail(c, "call " + a[0] + " " + a[1] + ": " + err);
  return true;
}

const CommandDef kCommands[] = {
    {"fresh", 0, 0, nullptr,
     [](Run& r, const Command&) {
       // The settings are cleared before the hook runs, so the hook already sees them empty.
       r.st.deleteAll();
       if (hooks().fresh) hooks().fresh();
       return true;
     }},
    {"start", 0, 0, nullptr,
     [](Run& r, const Command&) {
       // Without a hook, starting means loading scene 0.
       if (hooks().start)
         hooks().start();
       else
         r.eng.loadSceneNow(0);
       return true;
     }},
    {"load", 1, 1,
     [](const Command& c) -> std::string {
       long long v;
       // Only integers are range-checked; other text is taken as a scene name and looked up when
       // the command runs.
       if (parseInt(c.args[0], v) && (v < 0 || v > INT_MAX))
         return "load: scene index " + c.args[0] + " is out of range";
       return "";
     },
     runLoad},
    {"set", 3, 3,
     [](const Command& c) -> std::string {
       const auto& a = c.args;
       if (a[0] == "int") {
         long long v;
         if (!parseInt(a[2], v) || v < INT_MIN || v > INT_MAX)
           return "set int: \"" + a[2] + "\" is not an integer";
       } else if (a[0] == "float") {
         // The float check here is what lets toFloat() ignore the result of its own parse.
         return numberError(a[2], "set float: value");
       } else if (a[0] != "string") {
         return "set: type must be int, float or string, not \"" + a[0] + "\"";
       }
       return "";
     },
     [](Run& r, const Command& c) {
       const auto& a = c.args;
       if (a[0] == "int")
         r.st.setInt(a[1], std::stoi(a[2]));
       else if (a[0] == "float")
         r.st.setFloat(a[1], toFloat(a[2]));
       else
         r.st.setString(a[1], a[2]);
       return true;
     }},
    {"wait", 1, 1,
     [](const Command& c) -> std::string {
       double v;
       if (!parseFloat(c.args[0], v) || v < 0)
         return "wait: \"" + c.args[0] + "\" is not a number of seconds";
       if (v > kMaxWaitSeconds)
         return "wait: " + c.args[0] + " s is more than " + std::to_string(int(kMaxWaitSeconds)) + " s";
       return "";
     },
     [](Run& r, const Command& c) {
       double seconds = 0;
       parseFloat(c.args[0], seconds);
       // Seconds become frames at 60 a second, rounded to the nearest: 0.5 gives 30, 0.01 gives 1
       // and 0.005 gives none.
       r.stepFrames(std::llround(seconds * 60.0));
       return true;
     }},
    {"frames", 1, 1,
     [](const Command& c) -> std::string {
       long long v;
       if (!parseInt(c.args[0], v) || v < 0) return "frames: \"" + c.args[0] + "\" is not a whole number";
       if (v > kMaxFrames) return "frames: " + c.args[0] + " is more than " + std::to_string(kMaxFrames);
       return "";
     },
     [](Run& r, const Command& c) {
       r.stepFrames(std::stoll(c.args[0]));
       return true;
     }},
    {"press", 1, 1, nullptr, [](Run& r, const Command& c) { return r.hook(c, hooks().press, c.args[0]); }},
    {"hold", 1, 1, nullptr, [](Run& r, const Command& c) { return r.hook(c, hooks().hold, c.args[0]); }},
    {"release", 1, 1, nullptr,
     [](Run& r, const Command& c) { return r.hook(c, hooks().release, c.args[0]); }},
    {"key", 2, 2,
     [](const Command& c) -> std::string {
       const auto& a = c.args;
       if (a[0] != "down" && a[0] != "up")
         return "key: first argument must be down or up, not \"" + a[0] + "\"";
       for (auto& k : kKeys)
         if (k == a[1]) return "";
       return "key: unknown key \"" + a[1] + "\" (Right, Left, Up, Down, A, D, W, S, Space, Escape)";
     },
     [](Run& r, const Command& c) { return r.hook(c, hooks().key, c.args[0] == "down", c.args[1]); }},
    {"call", 2, 3,
     [](const Command& c) -> std::string {
       // A number argument must fit the int or float the handler receives.
       double v;
       long long i;
       // Follows the order of parseArg(): 3000000000 is no int but passes as a float. A number
       // such as 1e39 fits neither and is refused, because parseArg() would hand it over as a
       // string.
       bool isInt = c.args.size() > 2 && parseInt(c.args[2], i) && i >= INT_MIN && i <= INT_MAX;
       if (c.args.size() > 2 && !isInt && parseFloat(c.args[2], v) && !fitsFloat(v))
         return "call: argument " + c.args[2] + " is out of a float's range";
       return "";
     },
     runCall},
    {"network", 1, 1,
     [](const Command& c) -> std::string {
       if (c.args[0] != "online" && c.args[0] != "offline")
         return "network: expected online or offline, not \"" + c.args[0] + "\"";
       return "";
     },
     [](Run& r, const Command& c) { return r.hook(c, hooks().network, c.args[0] == "online"); }},
    {"ads", 2, 2,
     [](const Command& c) -> std::string {
       const auto& a = c.args;
       // `ads video` takes its own pair of words and is settled before the formats are looked at.
       if (a[0] == "video") {
         if (a[1] != "watch" && a[1] != "skip")
           return "ads video: expected watch or skip, not \"" + a[1] + "\"";
         return "";
       }
       static const std::vector<std::string> formats = {"banner",  "interstitial", "rewarded",
                                                        "appopen", "native",       "fallback"};
       bool ok = false;
       for (auto& f : formats) ok = ok || f == a[0];
       if (!ok) return "ads: unknown format \"" + a[0] + "\"";
       if (a[1] != "fill" && a[1] != "nofill" && a[1] != "fail")
         return "ads: expected fill, nofill or fail, not \"" + a[1] + "\"";
       return "";
     },
     [](Run& r, const Command& c) { return r.hook(c, hooks().ads, c.args); }},
    {"services", 1, 1, nullptr, [](Run& r, const Command& c) { return r.hook(c, hooks().services, c.args); }},
    {"push", 0, kAny,
     [](const Command& c) -> std::string {
       // The minimum in the table is 0 so that this message appears instead of a bare count error.
       if (c.args.empty()) return "push takes at least one KEY=VALUE";
       for (auto& kv : c.args)
         if (kv.find('=') == std::string::npos || kv[0] == '=')
           return "push: \"" + kv + "\" is not KEY=VALUE";
       return "";
     },
     [](Run& r, const Command& c) { return r.hook(c, hooks().push, c.args); }},
    {"screenshot", 1, 1,
     [](const Command& c) -> std::string {
       const std::string& f = c.args[0];
       // Five characters at least means one before the extension; the comparison is
       // case-sensitive, so ".PNG" is refused.
       if (f.size() < 5 || f.substr(f.size() - 4) != ".png") return "screenshot: file must end in .png";
       return "";
     },
     [](Run& r, const Command& c) { return r.hook(c, hooks().screenshot, c.args[0]); }},
    // Ends the process at once, as the system may end an app right after it
    // asked to quit: no shutdown and no final save of the settings, so a
    // later run sees only what was on disk by then.
    {"kill", 0, 0, nullptr,
     [](Run& r, const Command& c) -> bool {
       std::printf("%s:%d: killed\n", r.script.file.c_str(), c.line);
       // _Exit runs no exit handlers and need not flush streams, so the line above could be lost
       // without this.
       std::fflush(stdout);
       std::_Exit(0);
     }},
    {"expect", 0, kAny,
     [](const Command& c) -> std::string {
       if (c.args.empty()) return "expect needs a kind";
       const ExpectDef* d = findExpect(c.args[0]);
       if (!d) return "expect: unknown kind \"" + c.args[0] + "\"";
       // The counts include the kind, so `expect int hp` is reported as taking 3 arguments and
       // having 2.
       if (std::string e = countError(c.name, c.args.size(), d->minArgs, d->maxArgs); !e.empty()) return e;
       return d->check ? d->check(c) : "";
     },
     [](Run& r, const Command& c) {
       // Counted before it is judged, so one that fails is included too.
       ++r.res.expectations;
       Outcome o;
       // For a parsed script the lookup finds an entry, because the check refused unknown kinds.
       // False means the failure is already recorded and must not be overwritten below.
       if (!findExpect(c.args[0])->run(r, c, o)) return false;
       if (!o.held) return r.fail(c, "expected " + o.want + ", found " + o.found);
       return true;
     }},
};

const CommandDef* findCommand(const std::string& name) {
  for (const CommandDef& d : kCommands)
    if (name == d.name) return &d;
  return nullptr;
}

// Checks one command's arguments; returns "" or the complaint.
std::string check(const Command& c) {
  // parse() calls this for each command, so a mistake on a script's last line is reported before
  // its first command runs.
  const CommandDef* d = findCommand(c.name);
  if (!d) return "unknown command \"" + c.name + "\"";
  if (std::string e = countError(c.name, c.args.size(), d->minArgs, d->maxArgs); !e.empty()) return e;
  return d->check ? d->check(c) : "";
}

}  // namespace

// Turns the text into checked commands, one per line, and throws a ScriptError at the first bad
// line. The script is returned only when every command passed its check.
Script parse(const std::string& file, const std::string& text) {
  Script s;
  s.file = file;
  std::istringstream in(text);
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines are counted as well, so the numbers match what an editor shows.
    ++no;
    std::vector<std::string> words;
    try {
      words = tokenize(line);
    } catch (const ScriptError& e) {
      // tokenize() does not know where the line came from, so its error is thrown again with the
      // file and line in front.
      throw ScriptError(file + ":" + std::to_string(no) + ": " + e.what());
    }
    if (words.empty()) continue;
    Command c;
    c.line = no;
    c.name = words[0];
    c.args.assign(words.begin() + 1, words.end());
    if (std::string err = check(c); !err.empty())
      throw ScriptError(file + ":" + std::to_string(no) + ": " + err);
    s.commands.push_back(std::move(c));
  }
  return s;
}

Script parseFile(const std::string& file) {
  std::error_code ec;
  // With the error code given, a failing lookup returns false instead of throwing, and a directory
  // is refused here as well.
  if (!std::filesystem::is_regular_file(file, ec)) throw ScriptError(file + ": not a readable file");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScriptError(file + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(file, ss.str());
}

// Collects the texts of all `expect log` and `expect nolog` commands before the run. Knowing them
// in advance, the watch can keep one matching line for each text instead of the whole log.
LogWatch::LogWatch(const Script& script) {
  for (const Command& c : script.commands) {
    if (c.name != "expect" || c.args.size() != 2 || (c.args[0] != "log" && c.args[0] != "nolog")) continue;
    bool known = false;
    // A text used by several expectations gets one entry, and they share its first match.
    for (const Watched& w : watched_) known = known || w.text == c.args[1];
    if (!known) watched_.push_back({c.args[1], std::nullopt});
  }
}

void LogWatch::see(const std::string& line) {
  std::lock_guard lock(mutex_);
  // Only the first match of each text is kept. The search covers the whole line, but the copy is
  // cut to kMaxKeptLine, so a long line's copy may not contain the text that matched.
  for (Watched& w : watched_)
    if (!w.first && line.find(w.text) != std::string::npos)
      w.first = line.size() <= kMaxKeptLine ? line : line.substr(0, kMaxKeptLine);
}

// Empty both for a text not seen so far and for one that is not watched.
std::optional<std::string> LogWatch::firstWith(const std::string& text) const {
  std::lock_guard lock(mutex_);
  for (const Watched& w : watched_)
    if (w.text == text) return w.first;
  return std::nullopt;
}

std::size_t LogWatch::keptBytes() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  // Counts the stored lines only, not the texts being watched.
  for (const Watched& w : watched_) n += w.first ? w.first->size() : 0;
  return n;
}

// Runs the commands in order and stops at the first that fails, whose message becomes the result.
// A script with no commands passes with 0 expectations.
Result run(const Script& script, const std::function<void()>& frame) {
  Result res;
  auto watch = std::make_shared<LogWatch>(script);
  // The sink is added before the first command so that no line of the run is missed. It captures
  // the shared pointer by value, which keeps the watch alive for as long as the sink exists.
  int sink = log::addSink([watch](log::Level, const std::string& l) { watch->see(l); });
  Run r{script, res, Engine::get(), settings(), watch, frame};

  bool ok = true;
  for (const Command& c : script.commands) {
    const CommandDef* d = findCommand(c.name);
    // The checks make every conversion safe; a component's handler that throws
    // still ends the run as a failure at its line rather than aborting the game
    // with the last writes unsaved.
    try {
      // A null d is possible only for a script that did not come through parse(), which refuses
      // unknown names.
      ok = d ? d->run(r, c) : r.fail(c, "unknown command " + inQuotes(c.name));
    } catch (const std::exception& e) {
      ok = r.fail(c, c.name + ": " + e.what());
    }
    if (!ok) break;
  }
  // Reached after a pass and after a recorded failure alike, so the sink does not stay behind to
  // collect lines of a later run.
  log::removeSink(sink);
  if (ok) {
    res.passed = true;
    // Without a slash find_last_of returns npos, and adding 1 wraps it to 0, so the whole name is
    // kept.
    std::string name = script.file.substr(script.file.find_last_of('/') + 1);
    res.message = name + " passed (" + std::to_string(res.expectations) + " expectations)";
  }
  return res;
}

}  // namespace rf::automation
