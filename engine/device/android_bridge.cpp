// The bridge to Android objects over an in-process class table, and the
// desktop stand-in of the Android side that fills it.
#include "engine/device/android_bridge.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/store/settings.h"

namespace fs = std::filesystem;

namespace rf::android {

namespace {

// Lookups by class name go through one process-wide map, which the first AndroidClass or hasClass
// call fills by running standin::install(). From there a static getInstance hands out a shared
// object, and calls on it are matched by name, argument count and argument types before the stored
// body runs. The bodies keep their data in a single State struct rather than in the objects, so
// reset() can renew everything by replacing that struct. Preferences are read from disk when their
// object is first created and written back only by apply; in between they live in memory.
std::map<std::string, ClassDef>& classes() {
  static std::map<std::string, ClassDef> c;
  return c;
}

// Types must match exactly, with no widening: an int32_t 2600 does not fit a Long parameter, so
// updateWaitTime has to be given an int64_t.
bool fits(Type param, const Value& v) {
  Type t = typeOf(v);
  if (t == param) return true;
  return t == Type::Null && (param == Type::String || param == Type::Object);
}

// Gives the call as the caller made it, by argument types, for the error text: getInt("k",
// int64_t{1}) becomes "getInt(String, long)", which shows why the int overload was not found.
std::string signature(const std::string& name, const std::vector<Value>& args) {
  std::string s = name + "(";
  for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + std::string(typeName(typeOf(args[i])));
  return s + ")";
}

// Overloads of one name are tried in the order they were defined, and the first that fits wins. A
// null argument can fit both a String and an Object overload, so there the order of definition
// decides.
Value dispatch(const std::multimap<std::string, Method>& methods, const std::string& owner,
               const std::string& name, const std::vector<Value>& args) {
  auto [lo, hi] = methods.equal_range(name);
  for (auto it = lo; it != hi; ++it) {
    const Method& m = it->second;
    if (m.params.size() != args.size()) continue;
    bool ok = true;
    // Indexing both vectors is valid only because the counts were compared just above; the loop
    // ends at the first argument that does not fit.
    for (size_t i = 0; i < args.size() && ok; ++i) ok = fits(m.params[i], args[i]);
    if (ok) return m.body(args);
  }
  throw AndroidError("java.lang.NoSuchMethodError: " + owner + "." + signature(name, args));
}

// Declared here because the AndroidClass code needs it, but its body calls standin::install(),
// which comes further down.
void ensureInstalled();

}  // namespace

// The cast works because Type lists its enumerators in the order of Value's alternatives. Adding
// or moving one means changing both, or values get reported and matched as the wrong type.
Type typeOf(const Value& v) {
  return static_cast<Type>(v.index());
}

const char* typeName(Type t) {
  switch (t) {
    case Type::Null:
      return "null";
    case Type::Boolean:
      return "boolean";
    case Type::Int:
      return "int";
    case Type::Long:
      return "long";
    case Type::Float:
      return "float";
    case Type::String:
      return "String";
    case Type::Object:
      return "Object";
  }
  return "?";
}

std::string describe(const Value& v) {
  struct {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(int32_t i) const { return std::to_string(i); }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    // A stream prints 0.5 as "0.5", where std::to_string would give "0.500000".
    std::string operator()(float f) const {
      std::ostringstream s;
      s << f;
      return s.str();
    }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(const ObjectRef& o) const {
      if (!o) return "null";
      const std::string& n = o->className();
      // For a name without a dot, find_last_of returns npos and npos + 1 wraps to 0, so the whole
      // name is kept.
      return n.substr(n.find_last_of('.') + 1);
    }
  } visit;
  return std::visit(visit, v);
}

Value AndroidObject::call(const std::string& method, const std::vector<Value>& args) {
  return dispatch(methods_, className_, method, args);
}

// Adds to the multimap without replacing anything: defining the same name and parameters twice
// leaves the first definition in effect.
void AndroidObject::define(const std::string& name, std::vector<Type> params,
                           std::function<Value(const std::vector<Value>&)> body) {
  methods_.emplace(name, Method{std::move(params), std::move(body)});
}

AndroidClass::AndroidClass(const std::string& name) : name_(name) {
  ensureInstalled();
  if (!classes().count(name)) throw AndroidError("java.lang.ClassNotFoundException: " + name);
}

// Only the name is kept in an AndroidClass, so the table is searched again at each use. A class
// removed after construction therefore raises NoClassDefFoundError here, not
// ClassNotFoundException.
Value AndroidClass::getStatic(const std::string& field) const {
  auto c = classes().find(name_);
  if (c == classes().end()) throw AndroidError("java.lang.NoClassDefFoundError: " + name_);
  auto f = c->second.staticFields.find(field);
  if (f == c->second.staticFields.end())
    throw AndroidError("java.lang.NoSuchFieldError: " + name_ + "." + field);
  // Fields are stored as functions, so the value is produced at the moment of reading;
  // currentActivity relies on this to create its object late.
  return f->second();
}

Value AndroidClass::callStatic(const std::string& method, const std::vector<Value>& args) const {
  auto c = classes().find(name_);
  if (c == classes().end()) throw AndroidError("java.lang.NoClassDefFoundError: " + name_);
  return dispatch(c->second.staticMethods, name_, method, args);
}

void defineClass(const std::string& name, ClassDef def) {
  classes()[name] = std::move(def);
}
void removeClass(const std::string& name) {
  classes().erase(name);
}
bool hasClass(const std::string& name) {
  ensureInstalled();
  return classes().count(name) > 0;
}

// ---------------------------------------------------------------- stand-in

namespace standin {
namespace {

struct State {
  bool installed = false;
  bool initializerPresent = true;
  std::vector<Call> calls;
  // A multiset, so asking twice for the same method makes its next two calls fail.
  std::multiset<std::string> raising;
  // Preferences.
  bool fileSet = false;  // setPreferencesFile was called
  // Empty means memory only. Without an explicit path it stays empty until the preferences are
  // first loaded.
  std::string file;
  bool loaded = false;
  std::map<std::string, Value> prefs;  // int32_t, float or std::string
  // Created on first request and then shared, so repeated getInstance calls return the same
  // object.
  ObjectRef activity, preferences, initializer;
};

State& state() {
  static State s;
  return s;
}

// Method bodies call this first, so a call that is made to fail changes no preference and is not
// recorded. Erasing by iterator uses up one request only, and doing so before the throw lets the
// following call run normally.
void raiseIfAsked(const std::string& owner, const std::string& method) {
  auto& r = state().raising;
  auto it = r.find(method);
  if (it == r.end()) return;
  r.erase(it);
  throw AndroidError("java.lang.IllegalStateException: " + owner + "." + method + " failed");
}

std::string joined(const std::vector<Value>& args) {
  std::string s;
  for (size_t i = 0; i < args.size(); ++i) s += (i ? ", " : "") + describe(args[i]);
  return s;
}

// Returns a reference into v or to the static empty string, so it stays valid as long as v does.
const std::string& str(const Value& v) {
  static const std::string empty;
  auto* s = std::get_if<std::string>(&v);
  return s ? *s : empty;  // null Strings read as ""
}

// ---- the preferences file

std::string defaultPreferencesFile() {
  Settings& st = settings();
  // An empty path makes the preferences live in memory only, matching settings that are not
  // persistent.
  if (!st.persistent()) return {};
  return (fs::path(st.databasePath()).parent_path() / "android_prefs.json").string();
}

// Renaming gets the unreadable file out of the way of the next apply, which writes to the same
// path. The error_code overload does not throw on a failed rename, so loading still ends with
// empty preferences.
void moveAside(const std::string& file, const std::string& why) {
  std::string aside = file + ".corrupt-" + std::to_string(std::time(nullptr));
  std::error_code ec;
  fs::rename(file, aside, ec);
  log::error("Android preferences: " + file + " " + why + "; moved aside to " + aside +
             " and starting with no preferences");
}

// Loads all or nothing: entries collect in a local map that replaces the preferences only after
// every table has passed its checks. The loaded flag is set first, so a broken file is not tried
// again by a later getInstance.
void loadPreferences() {
  State& s = state();
  s.loaded = true;
  s.prefs.clear();
  // An explicit path is kept even when it is "", which is how a caller asks for memory only.
  if (!s.fileSet) s.file = defaultPreferencesFile();
  if (s.file.empty() || !fs::exists(s.file)) return;
  std::ifstream in(s.file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::json j;
  try {
    // An empty file fails here too, since empty text is not valid JSON, and is moved aside like
    // any malformed one.
    j = nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {
    moveAside(s.file, std::string("cannot be read (") + e.what() + ")");
    return;
  }
  std::map<std::string, Value> read;
  // A missing table counts as valid and empty; a table that is not an object, or one entry of the
  // wrong type, rejects the whole file.
  auto section = [&](const char* name, auto&& take) {
    if (!j.contains(name)) return true;
    const auto& obj = j[name];
    if (!obj.is_object()) return false;
    for (auto& [k, v] : obj.items())
      if (!take(k, v)) return false;
    return true;
  };
  // The is_object test is needed because contains() is false on other JSON values: an array would
  // otherwise pass as a file with three absent tables. Tables are read in this order, so a key
  // found in both "ints" and "floats" ends up a float.
  bool ok = j.is_object() &&
            section("ints",
                    [&](const std::string& k, const nlohmann::json& v) {
                      if (!v.is_number_integer()) return false;
                      read[k] = static_cast<int32_t>(v.get<int64_t>());
                      return true;
                    }) &&
            section("floats",
                    [&](const std::string& k, const nlohmann::json& v) {
                      // Whole numbers are accepted here, so 3 in "floats" loads as 3.0f, while 3.0
                      // in "ints" is refused.
                      if (!v.is_number()) return false;
                      read[k] = v.get<float>();
                      return true;
                    }) &&
            section("strings", [&](const std::string& k, const nlohmann::json& v) {
              if (!v.is_string()) return false;
              read[k] = v.get<std::string>();
              return true;
            });
  if (!ok) {
    moveAside(s.file, "does not hold \"ints\", \"floats\" and \"strings\" tables of the right types");
    return;
  }
  s.prefs = std::move(read);
}

// Writes a temporary file next to the real one and renames it over, so a failure before the rename
// leaves the previous file as it was. Failures are logged, not raised.
void writePreferences() {
  State& s = state();
  if (s.file.empty()) {
    log::info("Android preferences: apply (kept in memory: no preferences file)");
    return;
  }
  // Starting from empty objects keeps the three tables in the file even when there are no keys of
  // a type.
  nlohmann::json j = {{"ints", nlohmann::json::object()},
                      {"floats", nlohmann::json::object()},
                      {"strings", nlohmann::json::object()}};
  for (auto& [k, v] : s.prefs) {
    if (auto* i = std::get_if<int32_t>(&v))
      j["ints"][k] = *i;
    else if (auto* f = std::get_if<float>(&v))
      j["floats"][k] = *f;
    else
      j["strings"][k] = str(v);
  }
  std::string tmp = s.file + ".tmp";
  {
    // The enclosing block ends the stream's life before the rename, so buffered text is flushed
    // and the file closed by then.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << "\n";
    if (!out) {
      log::error("Android preferences: apply could not write " + tmp);
      return;
    }
  }
  std::error_code ec;
  fs::rename(tmp, s.file, ec);
  if (ec) {
    log::error("Android preferences: apply could not replace " + s.file + ": " + ec.message());
    return;
  }
  log::info("Android preferences: apply (" + std::to_string(s.prefs.size()) + " keys written to " + s.file +
            ")");
}

// ---- the objects

class Activity : public AndroidObject {
 public:
  Activity() : AndroidObject(kActivityClass) {}
};

// Holds no values itself: the methods work on State's map. They capture a plain this, which is
// sound because they are stored inside the object they point to.
class Preferences : public AndroidObject {
 public:
  Preferences() : AndroidObject(kPreferencesClass) {
    using T = Type;
    // The tag's value is unused; its C++ type selects both the Java parameter type and the
    // alternative a stored value must hold. The name is captured as a pointer, so it has to be a
    // string literal or live as long.
    auto get = [this](const char* name, auto tag) {
      using V = decltype(tag);
      T t = std::is_same_v<V, int32_t> ? T::Int : std::is_same_v<V, float> ? T::Float : T::String;
      define(name, {T::String, t}, [this, name](const std::vector<Value>& a) -> Value {
        raiseIfAsked(className(), name);
        auto it = state().prefs.find(str(a[0]));
        // An absent key returns the caller's default untouched, so getString with a null default
        // gives null rather than "".
        if (it == state().prefs.end()) return a[1];
        // After putInt("level", 3), getFloat("level", 0.0f) raises ClassCastException instead of
        // converting 3 to 3.0.
        if (!std::holds_alternative<V>(it->second))
          throw AndroidError(std::string("java.lang.ClassCastException: ") + name + "(\"" + it->first +
                             "\"): the key holds a " + typeName(typeOf(it->second)));
        return it->second;
      });
    };
    get("getString", std::string{});
    get("getInt", int32_t{});
    get("getFloat", float{});
    auto put = [this](const char* name, T t) {
      define(name, {T::String, t}, [this, name](const std::vector<Value>& a) -> Value {
        raiseIfAsked(className(), name);
        Value v = a[1];
        // Storing null as "" keeps the map to int, float and String values, the three kinds
        // writePreferences has tables for.
        if (typeOf(v) == T::Null) v = std::string();
        state().prefs[str(a[0])] = v;
        log::info(std::string("Android preferences: ") + name + "(" + joined(a) + ")");
        return {};
      });
    };
    put("putString", T::String);
    put("putInt", T::Int);
    put("putFloat", T::Float);
    define("contains", {T::String}, [this](const std::vector<Value>& a) -> Value {
      raiseIfAsked(className(), "contains");
      return state().prefs.count(str(a[0])) > 0;
    });
    define("remove", {T::String}, [this](const std::vector<Value>& a) -> Value {
      raiseIfAsked(className(), "remove");
      state().prefs.erase(str(a[0]));
      log::info("Android preferences: remove(" + joined(a) + ")");
      return {};
    });
    // Empties memory only; the file keeps its old keys until apply is called.
    define("clear", {}, [this](const std::vector<Value>&) -> Value {
      raiseIfAsked(className(), "clear");
      state().prefs.clear();
      log::info("Android preferences: clear()");
      return {};
    });
    define("apply", {}, [this](const std::vector<Value>&) -> Value {
      raiseIfAsked(className(), "apply");
      writePreferences();
      return {};
    });
  }
};

class Initializer : public AndroidObject {
 public:
  Initializer() : AndroidObject(kInitializerClass) {
    using T = Type;
    record("CurrentLoadedScene", {T::Object, T::String, T::String, T::String});
    record("SetHandler", {T::Object});
    record("updateWaitTime", {T::Long});
  }

 private:
  // Recorded arguments are copies, and an object argument is a shared reference, so a recorded
  // call keeps its activity alive until the calls are cleared.
  void record(const char* name, std::vector<Type> params) {
    define(name, std::move(params), [this, name](const std::vector<Value>& a) -> Value {
      raiseIfAsked(className(), name);
      state().calls.push_back({name, a});
      log::info(std::string("Android initializer: ") + name + "(" + joined(a) + ")");
      return {};
    });
  }
};

// getInstance(activity) of a companion class: one object per process.
Method getInstance(ObjectRef State::*slot, std::function<ObjectRef()> make,
                   std::function<void()> first = {}) {
  // The slot is a pointer to a State member, so one helper serves both companion classes and a
  // reset, which empties the slots, leads to new objects.
  return Method{{Type::Object}, [slot, make, first](const std::vector<Value>& a) -> Value {
                  const ObjectRef* activity = std::get_if<ObjectRef>(&a[0]);
                  // Both forms of null are caught: a plain null Value, which dispatch lets through
                  // for an Object parameter, and an ObjectRef that is empty.
                  if (!activity || !*activity)
                    throw AndroidError("java.lang.NullPointerException: getInstance needs the activity");
                  State& s = state();
                  if (!(s.*slot)) {
                    // Runs before the object is made and stored, so if it throws, the slot stays
                    // empty and the next getInstance tries again.
                    if (first) first();
                    s.*slot = make();
                  }
                  return s.*slot;
                }};
}

void defineInitializer() {
  ClassDef init;
  init.staticMethods.emplace(
      "getInstance", getInstance(&State::initializer, [] { return std::make_shared<Initializer>(); }));
  defineClass(kInitializerClass, std::move(init));
}

}  // namespace

void install() {
  State& s = state();
  // Installing once matters beyond speed: lookups call this each time, and repeating it would
  // bring back classes that had been removed or redefined.
  if (s.installed) return;
  s.installed = true;
  ClassDef player;
  player.staticFields["currentActivity"] = [] {
    State& st = state();
    if (!st.activity) st.activity = std::make_shared<Activity>();
    return Value{st.activity};
  };
  defineClass(kPlayerClass, std::move(player));
  defineClass(kActivityClass, {});
  ClassDef prefs;
  prefs.staticMethods.emplace("getInstance",
                              getInstance(
                                  &State::preferences, [] { return std::make_shared<Preferences>(); },
                                  [] {
                                    if (!state().loaded) loadPreferences();
                                  }));
  defineClass(kPreferencesClass, std::move(prefs));
  if (s.initializerPresent) defineInitializer();
}

void reset() {
  State& s = state();
  for (const char* c : {kPlayerClass, kActivityClass, kPreferencesClass, kInitializerClass}) removeClass(c);
  // The path is saved because the assignment below clears it. Only an explicit one is restored; a
  // default path is worked out again at the next load.
  bool fileSet = s.fileSet;
  std::string file = s.file;
  s = State{};
  s.fileSet = fileSet;
  if (fileSet) s.file = file;
  install();
}

// Before installation only the flag is stored, and install() reads it later. Removing the class
// leaves an existing initializer object in its slot, so making the class present again returns
// that same object.
void setInitializerPresent(bool present) {
  State& s = state();
  s.initializerPresent = present;
  if (!s.installed) return;
  if (present)
    defineInitializer();
  else
    removeClass(kInitializerClass);
}

const std::vector<Call>& initializerCalls() {
  return state().calls;
}
void clearInitializerCalls() {
  state().calls.clear();
}
// Matches by method name alone. The request waits until a method of that name runs, or until
// reset() discards it.
void raiseOnNext(const std::string& method) {
  state().raising.insert(method);
}

// Does not load anything. If preferences are already in memory they stay, and the next apply
// writes them to the new path; to read from it, set the path before the first getInstance or call
// reset() afterwards.
void setPreferencesFile(const std::string& path) {
  State& s = state();
  s.fileSet = true;
  s.file = path;
}

const std::string& preferencesFile() {
  return state().file;
}

}  // namespace standin

namespace {
void ensureInstalled() {
  standin::install();
}
}  // namespace

}  // namespace rf::android
