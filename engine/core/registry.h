// The component registry: component types by name, their factories (for
// templates) and their named methods (for delayed calls, button bindings and
// the automation command `call`). Each game folder registers its own types.
//
//   Registry::add<GameController>("GameController")
//       .method<&GameController::InvokePaused>()
//       .method<&GameController::tutorialFunctin>();
//
// A method is registered under its member's own name (memberName), so the
// name a template, a button or a delayed call uses is written once, and a
// misspelt member does not compile. Methods take no argument or one int,
// float, bool, string or object.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>

#include "engine/core/object.h"

namespace rf {

using CallArg = std::variant<std::monostate, int, float, bool, std::string, Object*>;
std::string describe(const CallArg& arg);

class ComponentType {
 public:
  using Invoker = std::function<bool(Component&, const CallArg&, std::string& error)>;
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;  // null for types not made by templates
  std::map<std::string, Invoker, std::less<>> methods;

  template <auto Fn>
  ComponentType& method() {
    return named(std::string(memberName<Fn>()), Fn);
  }

  static bool convert(const CallArg& arg, int& out, std::string& error);
  static bool convert(const CallArg& arg, float& out, std::string& error);
  static bool convert(const CallArg& arg, bool& out, std::string& error);
  static bool convert(const CallArg& arg, std::string& out, std::string& error);
  static bool convert(const CallArg& arg, Object*& out, std::string& error);

 private:
  template <class T>
  ComponentType& named(const std::string& n, void (T::*fn)()) {
    methods[n] = [fn](Component& c, const CallArg&, std::string&) {
      (static_cast<T&>(c).*fn)();
      return true;
    };
    return *this;
  }
  template <class T, class A>
  ComponentType& named(const std::string& n, void (T::*fn)(A)) {
    using V = std::remove_cvref_t<A>;
    methods[n] = [fn](Component& c, const CallArg& arg, std::string& error) {
      V v{};
      if (!convert(arg, v, error)) return false;
      (static_cast<T&>(c).*fn)(v);
      return true;
    };
    return *this;
  }
};

class Registry {
 public:
  // Registers T under `name` with a default factory.
  template <class T>
  static ComponentType& add(const std::string& name) {
    ComponentType& t = slot(name, typeid(T));
    if constexpr (std::is_default_constructible_v<T>)
      t.create = [] {
        auto c = std::make_unique<T>();
        c->setHooks(hookMaskOf<T>());
        return c;
      };
    return t;
  }
  static const ComponentType* find(std::string_view name);
  static const ComponentType* of(const Component& c);
  static const ComponentType* of(std::type_index type);
  // Calls a named method; false with `error` set when the type has no such
  // method or the argument does not fit.
  static bool call(Component& c, std::string_view method, const CallArg& arg, std::string& error);

 private:
  static ComponentType& slot(const std::string& name, std::type_index type);
};

}  // namespace rf
