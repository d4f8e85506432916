// Parsing and running automation scripts.
#include "engine/automation/script.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/store/settings.h"

namespace rf::automation {

Hooks& hooks() {
  static Hooks h;
  return h;
}

std::vector<std::string> tokenize(const std::string& line) {
  std::vector<std::string> out;
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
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
      if (!closed) throw ScriptError("unterminated quote");
    } else {
      while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    out.push_back(word);
  }
  return out;
}

namespace {

bool parseInt(const std::string& s, long long& v) {
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool parseFloat(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v);
}

const std::vector<std::string> kKeys = {"Right", "Left", "Up", "Down", "A", "D", "W", "S", "Space", "Escape"};

// Checks one command's arguments; returns "" or the complaint.
std::string check(const Command& c) {
  const auto& a = c.args;
  auto count = [&](size_t lo, size_t hi) -> std::string {
    if (a.size() < lo || a.size() > hi) {
      std::string want = lo == hi ? std::to_string(lo) : std::to_string(lo) + " to " + std::to_string(hi);
      return c.name + " takes " + want + " argument" + (hi == 1 ? "" : "s") + ", got " +
             std::to_string(a.size());
    }
    return "";
  };
  auto number = [&](size_t i, const char* what) -> std::string {
    double v;
    if (!parseFloat(a[i], v)) return std::string(what) + " \"" + a[i] + "\" is not a number";
    return "";
  };
  std::string e;
  const std::string& n = c.name;
  if (n == "fresh" || n == "start") return count(0, 0);
  if (n == "load") return count(1, 1);
  if (n == "set") {
    if (!(e = count(3, 3)).empty()) return e;
    if (a[0] == "int") {
      long long v;
      if (!parseInt(a[2], v) || v < INT_MIN || v > INT_MAX)
        return "set int: \"" + a[2] + "\" is not an integer";
    } else if (a[0] == "float") {
      return number(2, "set float: value");
    } else if (a[0] != "string") {
      return "set: type must be int, float or string, not \"" + a[0] + "\"";
    }
    return "";
  }
  if (n == "wait") {
    if (!(e = count(1, 1)).empty()) return e;
    double v;
    if (!parseFloat(a[0], v) || v < 0) return "wait: \"" + a[0] + "\" is not a number of seconds";
    return "";
  }
  if (n == "frames") {
    if (!(e = count(1, 1)).empty()) return e;
    long long v;
    if (!parseInt(a[0], v) || v < 0) return "frames: \"" + a[0] + "\" is not a whole number";
    return "";
  }
  if (n == "press" || n == "hold" || n == "release") return count(1, 1);
  if (n == "key") {
    if (!(e = count(2, 2)).empty()) return e;
    if (a[0] != "down" && a[0] != "up") return "key: first argument must be down or up, not \"" + a[0] + "\"";
    for (auto& k : kKeys)
      if (k == a[1]) return "";
    return "key: unknown key \"" + a[1] + "\" (Right, Left, Up, Down, A, D, W, S, Space, Escape)";
  }
  if (n == "call") return count(2, 3);
  if (n == "network") {
    if (!(e = count(1, 1)).empty()) return e;
    if (a[0] != "online" && a[0] != "offline")
      return "network: expected online or offline, not \"" + a[0] + "\"";
    return "";
  }
  if (n == "ads") {
    if (!(e = count(2, 2)).empty()) return e;
    if (a[0] == "video") {
      if (a[1] != "watch" && a[1] != "skip") return "ads video: expected watch or skip, not \"" + a[1] + "\"";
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
  }
  if (n == "services") return count(1, 1);
  if (n == "push") {
    if (a.empty()) return "push takes at least one KEY=VALUE";
    for (auto& kv : a)
      if (kv.find('=') == std::string::npos || kv[0] == '=') return "push: \"" + kv + "\" is not KEY=VALUE";
    return "";
  }
  if (n == "screenshot") {
    if (!(e = count(1, 1)).empty()) return e;
    if (a[0].size() < 5 || a[0].substr(a[0].size() - 4) != ".png") return "screenshot: file must end in .png";
    return "";
  }
  if (n == "expect") {
    if (a.empty()) return "expect needs a kind";
    const std::string& k = a[0];
    if (k == "int") {
      if (!(e = count(3, 3)).empty()) return e;
      long long v;
      if (!parseInt(a[2], v)) return "expect int: \"" + a[2] + "\" is not an integer";
      return "";
    }
    if (k == "float") {
      if (!(e = count(3, 3)).empty()) return e;
      return number(2, "expect float: value");
    }
    if (k == "string" || k == "text") return count(3, 3);
    if (k == "absent" || k == "active" || k == "inactive" || k == "missing" || k == "scene" || k == "log" ||
        k == "nolog")
      return count(2, 2);
    if (k == "near") {
      if (!(e = count(5, 5)).empty()) return e;
      for (size_t i = 2; i < 5; ++i)
        if (!(e = number(i, "expect near:")).empty()) return e;
      return "";
    }
    return "expect: unknown kind \"" + k + "\"";
  }
  return "unknown command \"" + n + "\"";
}

CallArg parseArg(const std::string& s) {
  long long i;
  double f;
  if (parseInt(s, i) && i >= INT_MIN && i <= INT_MAX) return static_cast<int>(i);
  if (parseFloat(s, f)) return static_cast<float>(f);
  if (s == "true") return true;
  if (s == "false") return false;
  return s;
}

std::string quoted(const std::string& s) {
  return "\"" + s + "\"";
}

}  // namespace

Script parse(const std::string& file, const std::string& text) {
  Script s;
  s.file = file;
  std::istringstream in(text);
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    ++no;
    std::vector<std::string> words;
    try {
      words = tokenize(line);
    } catch (const ScriptError& e) {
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
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ScriptError(file + ": cannot be read");
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(file, ss.str());
}

Result run(const Script& script, const std::function<void()>& frame) {
  Result res;
  Engine& eng = Engine::get();
  Settings& st = settings();

  // Every log line since the run began, for `expect log`.
  auto lines = std::make_shared<std::vector<std::string>>();
  auto mutex = std::make_shared<std::mutex>();
  int sink = log::addSink([lines, mutex](log::Level, const std::string& l) {
    std::lock_guard lock(*mutex);
    lines->push_back(l);
  });

  auto failAt = [&](const Command& c, const std::string& msg) {
    res.passed = false;
    res.message = script.file + ":" + std::to_string(c.line) + ": " + msg;
  };
  auto stepFrames = [&](long long n) {
    for (long long i = 0; i < n && !eng.quitRequested(); ++i) frame();
  };
  auto hook = [&](const Command& c, const auto& fn, auto&&... args) -> bool {
    if (!fn) {
      failAt(c, c.name + " is not available yet");
      return false;
    }
    std::string err = fn(args...);
    if (!err.empty()) {
      failAt(c, c.name + ": " + err);
      return false;
    }
    return true;
  };

  bool ok = true;
  for (const Command& c : script.commands) {
    const auto& a = c.args;
    const std::string& n = c.name;
    if (n == "fresh") {
      st.deleteAll();
      if (hooks().fresh) hooks().fresh();
    } else if (n == "start") {
      if (hooks().start)
        hooks().start();
      else
        eng.loadSceneNow(0);
    } else if (n == "load") {
      long long idx;
      if (parseInt(a[0], idx) ? !eng.hasScene(static_cast<int>(idx)) : !eng.hasScene(a[0])) {
        failAt(c, "load: no scene " + quoted(a[0]));
        ok = false;
      } else if (parseInt(a[0], idx)) {
        eng.loadSceneNow(static_cast<int>(idx));
      } else {
        eng.loadSceneNow(a[0]);
      }
    } else if (n == "set") {
      if (a[0] == "int")
        st.setInt(a[1], std::stoi(a[2]));
      else if (a[0] == "float")
        st.setFloat(a[1], std::stof(a[2]));
      else
        st.setString(a[1], a[2]);
    } else if (n == "wait") {
      stepFrames(std::llround(std::stod(a[0]) * 60.0));
    } else if (n == "frames") {
      stepFrames(std::stoll(a[0]));
    } else if (n == "press") {
      ok = hook(c, hooks().press, a[0]);
    } else if (n == "hold") {
      ok = hook(c, hooks().hold, a[0]);
    } else if (n == "release") {
      ok = hook(c, hooks().release, a[0]);
    } else if (n == "key") {
      ok = hook(c, hooks().key, a[0] == "down", a[1]);
    } else if (n == "network") {
      ok = hook(c, hooks().network, a[0] == "online");
    } else if (n == "ads") {
      ok = hook(c, hooks().ads, a);
    } else if (n == "services") {
      ok = hook(c, hooks().services, a);
    } else if (n == "push") {
      ok = hook(c, hooks().push, a);
    } else if (n == "screenshot") {
      ok = hook(c, hooks().screenshot, a[0]);
    } else if (n == "call") {
      Component* target = nullptr;
      eng.forEachObject([&](Object* o) {
        if (target || !o->activeInHierarchy()) return;
        if (Component* comp = o->getByTypeName(a[0]); comp && comp->enabled()) target = comp;
      });
      if (!target) {
        failAt(c, "call: no active " + a[0] + " component");
        ok = false;
      } else {
        std::string err;
        CallArg arg = a.size() > 2 ? parseArg(a[2]) : CallArg{};
        if (!Registry::call(*target, a[1], arg, err)) {
          failAt(c, "call " + a[0] + " " + a[1] + ": " + err);
          ok = false;
        }
      }
    } else if (n == "expect") {
      ++res.expectations;
      const std::string& k = a[0];
      std::string want, found;
      bool held = true;
      if (k == "int") {
        int v1 = st.getInt(a[1], INT_MIN), v2 = st.getInt(a[1], INT_MAX);
        want = "int " + a[1] + " = " + a[2];
        if (v1 != v2)
          found = st.hasKey(a[1]) ? "a value of another type" : "absent";
        else
          found = std::to_string(v1);
        held = v1 == v2 && std::to_string(v1) == std::to_string(std::stoll(a[2]));
      } else if (k == "float") {
        float v1 = st.getFloat(a[1], -1e30f), v2 = st.getFloat(a[1], 1e30f);
        double w = std::stod(a[2]);
        want = "float " + a[1] + " = " + a[2];
        if (v1 != v2)
          found = st.hasKey(a[1]) ? "a value of another type" : "absent";
        else
          found = std::to_string(v1);
        held = v1 == v2 && std::fabs(v1 - w) <= 1e-4 * std::max(1.0, std::fabs(w));
      } else if (k == "string") {
        want = "string " + a[1] + " = " + quoted(a[2]);
        std::string v1 = st.getString(a[1], "\x01"), v2 = st.getString(a[1], "\x02");
        if (v1 != v2)
          found = st.hasKey(a[1]) ? "a value of another type" : "absent";
        else
          found = quoted(v1);
        held = v1 == v2 && v1 == a[2];
      } else if (k == "absent") {
        want = a[1] + " absent";
        held = !st.hasKey(a[1]);
        found = "it is present";
      } else if (k == "active" || k == "inactive" || k == "missing") {
        Object* shown = eng.find(a[1]);
        Object* any = eng.findAny(a[1]);
        std::string state = shown ? "active" : (any ? "inactive" : "missing");
        want = quoted(a[1]) + " " + k;
        found = state;
        held = state == k;
      } else if (k == "text") {
        want = "text of " + quoted(a[1]) + " = " + quoted(a[2]);
        Object* o = eng.find(a[1]);
        if (!o) o = eng.findAny(a[1]);
        if (!hooks().textOf) {
          failAt(c, "expect text is not available yet");
          ok = false;
          break;
        }
        std::optional<std::string> t = o ? hooks().textOf(o) : std::nullopt;
        found = !o ? "no such object" : (t ? quoted(*t) : "an object without text");
        held = t && *t == a[2];
      } else if (k == "scene") {
        want = "scene " + quoted(a[1]);
        found = quoted(eng.activeSceneName());
        held = eng.activeSceneName() == a[1];
      } else if (k == "log" || k == "nolog") {
        std::lock_guard lock(*mutex);
        std::string hit;
        for (auto& l : *lines)
          if (l.find(a[1]) != std::string::npos) {
            hit = l;
            break;
          }
        if (k == "log") {
          want = "a log line containing " + quoted(a[1]);
          found = "none";
          held = !hit.empty();
        } else {
          want = "no log line containing " + quoted(a[1]);
          found = quoted(hit);
          held = hit.empty();
        }
      } else if (k == "near") {
        double x = std::stod(a[2]), y = std::stod(a[3]), tol = std::stod(a[4]);
        Object* o = eng.find(a[1]);
        if (!o) o = eng.findAny(a[1]);
        want = quoted(a[1]) + " near (" + a[2] + ", " + a[3] + ") within " + a[4];
        if (!o) {
          found = "no such object";
          held = false;
        } else {
          Vec3 p = o->position();
          std::ostringstream f;
          f << "(" << p.x << ", " << p.y << ")";
          found = f.str();
          held = std::hypot(p.x - x, p.y - y) <= tol;
        }
      }
      if (!held) {
        failAt(c, "expected " + want + ", found " + found);
        ok = false;
      }
    }
    if (!ok) break;
  }
  log::removeSink(sink);
  if (ok) {
    res.passed = true;
    std::string name = script.file.substr(script.file.find_last_of('/') + 1);
    res.message = name + " passed (" + std::to_string(res.expectations) + " expectations)";
  }
  return res;
}

}  // namespace rf::automation
