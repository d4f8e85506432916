// The bridge to Android objects: classes by name, their static fields and
// static methods, and instance methods called by name with boxed arguments.
//
// Contract:
// - A Value is a boxed Java value: null, boolean, int (32-bit), long (64-bit),
//   float, String or an object reference. Int and long are different types,
//   as on the Java side: a method declared with a long does not take an int.
// - AndroidClass finds a class by its full name; getStatic reads a static
//   field, callStatic calls a static method; AndroidObject::call calls an
//   instance method. A method is found by its name and the types of the
//   arguments (null fits a String or an object parameter).
// - Everything the Android side raises (a missing class, field or method, a
//   wrong argument, an exception thrown by the method itself) reaches the
//   caller as an AndroidError whose text starts with the Java exception's
//   class name ("java.lang.NoSuchMethodError: ..."). The bridge itself never
//   swallows one: the caller decides which step it ends.
// - All calls are synchronous and for the main thread only.
//
// On desktop there is no Java: the classes live in an in-process table, and
// the stand-in below fills it with the engine's player class and the
// game's companion library (a preferences store and a usage-statistics
// initializer).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace rf::android {

class AndroidObject;
using ObjectRef = std::shared_ptr<AndroidObject>;

// Java's null, boolean, int, long, float, String, object.
using Value = std::variant<std::monostate, bool, int32_t, int64_t, float, std::string, ObjectRef>;

enum class Type { Null, Boolean, Int, Long, Float, String, Object };
Type typeOf(const Value& v);
const char* typeName(Type t);  // "int", "long", "String", ...
// A readable form for logs: null, true, 7, 2600, 0.5, text as it is,
// an object by its simple class name ("GameActivity").
std::string describe(const Value& v);

// An exception raised on the Android side.
struct AndroidError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A Java method of the class table: parameter types and a body.
struct Method {
  std::vector<Type> params;
  std::function<Value(const std::vector<Value>& args)> body;
};

// An Android object: instance methods by name.
class AndroidObject {
 public:
  explicit AndroidObject(std::string className) : className_(std::move(className)) {}
  virtual ~AndroidObject() = default;
  const std::string& className() const { return className_; }

  // Calls `method` with `args`. Throws AndroidError.
  Value call(const std::string& method, const std::vector<Value>& args = {});
  // The same, with the result unboxed: a result of another type is a
  // java.lang.ClassCastException.
  template <class R>
  R callAs(const std::string& method, const std::vector<Value>& args = {}) {
    Value v = call(method, args);
    if (auto* r = std::get_if<R>(&v)) return *r;
    throw AndroidError("java.lang.ClassCastException: " + className_ + "." + method + " returned " +
                       typeName(typeOf(v)));
  }

 protected:
  // Adds an overload (subclasses define their methods in the constructor).
  void define(const std::string& name, std::vector<Type> params,
              std::function<Value(const std::vector<Value>&)> body);

 private:
  std::string className_;
  std::multimap<std::string, Method> methods_;
};

// A class of the Android side, by its full name ("com.example.Player").
class AndroidClass {
 public:
  // Throws AndroidError (java.lang.ClassNotFoundException) when the class is
  // not there.
  explicit AndroidClass(const std::string& name);
  const std::string& name() const { return name_; }
  // Throws AndroidError (java.lang.NoSuchFieldError) for an unknown field.
  Value getStatic(const std::string& field) const;
  // Throws AndroidError.
  Value callStatic(const std::string& method, const std::vector<Value>& args = {}) const;

 private:
  std::string name_;
};

// The class table (what is loaded on the Android side).
struct ClassDef {
  std::map<std::string, std::function<Value()>> staticFields;
  std::multimap<std::string, Method> staticMethods;
};
void defineClass(const std::string& name, ClassDef def);
void removeClass(const std::string& name);
bool hasClass(const std::string& name);

// ---------------------------------------------------------------- stand-in

// The desktop stand-in of the Android side: the engine's player class with
// its current activity, and the game's companion library. Installed on the
// first use of AndroidClass; reset() puts it back as at process start.
namespace standin {

inline constexpr const char* kPlayerClass = "com.ridgeflip.engine.RidgeflipPlayer";
inline constexpr const char* kActivityClass = "com.ridgeflip.engine.GameActivity";
// The companion library: both classes have a static getInstance(activity).
inline constexpr const char* kPreferencesClass = "com.ridgeflip.companion.AppPreferences";
inline constexpr const char* kInitializerClass = "com.ridgeflip.companion.StatisticsInitializer";

// Preferences object: getString(String, String), getInt(String, int),
// getFloat(String, float), contains(String), remove(String), clear(),
// putString(String, String), putInt(String, int), putFloat(String, float),
// apply(). Values live in memory, apart from the game's stored settings;
// apply() writes them to the preferences file (see setPreferencesFile). A
// get of a key stored with another type raises ClassCastException, as on
// Android. Every put, remove, clear and apply is written to the log.
//
// Initializer object: CurrentLoadedScene(activity, String, String, String),
// SetHandler(activity), updateWaitTime(long). Each call is recorded and
// written to the log as "Android initializer: METHOD(ARGS)".

void install();
// Back to process start: the classes installed again, no calls recorded,
// nothing set to raise, the initializer present, the preferences reloaded
// from their file at the next getInstance.
void reset();

// The initializer class is present (default) or missing from the library.
void setInitializerPresent(bool present);

struct Call {
  std::string method;
  std::vector<Value> args;
};
// Every call the initializer received, in order.
const std::vector<Call>& initializerCalls();
void clearInitializerCalls();

// The next call of `method` on the initializer or preferences object raises
// java.lang.IllegalStateException instead of running (tests of error paths).
void raiseOnNext(const std::string& method);

// The file apply() writes and getInstance reads: by default
// android_prefs.json next to the stored settings' database, or memory only
// when the stored settings are not persistent. "" for memory only. A file
// that cannot be read is moved aside (".corrupt-<unix time>") and logged.
void setPreferencesFile(const std::string& path);
const std::string& preferencesFile();

}  // namespace standin

}  // namespace rf::android
