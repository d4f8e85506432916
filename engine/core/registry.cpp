// Component types by name and their named methods.
#include "engine/core/registry.h"

#include <charconv>
#include <deque>

namespace rf {
namespace {
// Keeps the process-wide table of component types and fits loosely typed call arguments to the
// parameters of registered methods. slot fills the table, find and of look types up, and call goes
// from a component to its type and on to the named method's invoker, which runs a convert overload
// before the member call. Failures come back as false with a text in error. The types sit in a
// deque because both maps and the callers hold pointers to its elements, and appending leaves
// those valid.
struct Tables {
  std::deque<ComponentType> types;
  std::map<std::string, ComponentType*, std::less<>> byName;
  std::map<std::type_index, ComponentType*> byType;
};
// Built on first use, so a registration made while other globals are being initialised finds the
// tables ready.
Tables& tables() {
  static Tables t;
  return t;
}
}  // namespace

std::string describe(const CallArg& arg) {
  // The case numbers follow the order of the alternatives in CallArg, so a change there must be
  // matched here.
  switch (arg.index()) {
    case 0:
      return "no argument";
    case 1:
      return "int " + std::to_string(std::get<int>(arg));
    case 2:
      return "float " + std::to_string(std::get<float>(arg));
    case 3:
      return std::get<bool>(arg) ? "true" : "false";
    case 4:
      return "\"" + std::get<std::string>(arg) + "\"";
    default:
      return "object";
  }
}

// A known name returns its existing entry with the stored type unchanged. A second name for one
// type makes a new entry, which byType then points to.
ComponentType& Registry::slot(const std::string& name, std::type_index type) {
  auto& t = tables();
  if (auto it = t.byName.find(name); it != t.byName.end()) return *it->second;
  t.types.emplace_back();
  ComponentType& ct = t.types.back();
  ct.name = name;
  ct.type = type;
  t.byName[name] = &ct;
  t.byType[type] = &ct;
  return ct;
}

const ComponentType* Registry::find(std::string_view name) {
  auto& t = tables();
  auto it = t.byName.find(name);
  return it == t.byName.end() ? nullptr : it->second;
}

const ComponentType* Registry::of(std::type_index type) {
  auto& t = tables();
  auto it = t.byType.find(type);
  return it == t.byType.end() ? nullptr : it->second;
}

const ComponentType* Registry::of(const Component& c) {
  return of(std::type_index(typeid(c)));
}

bool Registry::call(Component& c, std::string_view method, const CallArg& arg, std::string& error) {
  const ComponentType* t = of(c);
  if (!t) {
    error = "component type is not registered";
    return false;
  }
  auto it = t->methods.find(method);
  if (it == t->methods.end()) {
    error = t->name + " has no method " + std::string(method);
    return false;
  }
  return it->second(c, arg, error);
}

bool ComponentType::convert(const CallArg& arg, int& out, std::string& error) {
  if (auto* i = std::get_if<int>(&arg)) return out = *i, true;
  if (auto* b = std::get_if<bool>(&arg)) return out = *b ? 1 : 0, true;
  if (auto* s = std::get_if<std::string>(&arg)) {
    // The whole text must be a number: "12" gives 12, while "12x" stops at the x and is refused,
    // although out already holds 12.
    auto r = std::from_chars(s->data(), s->data() + s->size(), out);
    if (r.ec == std::errc() && r.ptr == s->data() + s->size()) return true;
  }
  error = "expected an int argument, got " + describe(arg);
  return false;
}

bool ComponentType::convert(const CallArg& arg, float& out, std::string& error) {
  if (auto* f = std::get_if<float>(&arg)) return out = *f, true;
  if (auto* i = std::get_if<int>(&arg)) return out = static_cast<float>(*i), true;
  error = "expected a float argument, got " + describe(arg);
  return false;
}

bool ComponentType::convert(const CallArg& arg, bool& out, std::string& error) {
  if (auto* b = std::get_if<bool>(&arg)) return out = *b, true;
  // Other ints are refused, so 2 is an error and not true.
  if (auto* i = std::get_if<int>(&arg); i && (*i == 0 || *i == 1)) return out = *i == 1, true;
  if (auto* s = std::get_if<std::string>(&arg); s && (*s == "true" || *s == "false"))
    return out = *s == "true", true;
  error = "expected a bool argument (true/false, 1/0), got " + describe(arg);
  return false;
}

bool ComponentType::convert(const CallArg& arg, std::string& out, std::string& error) {
  if (auto* s = std::get_if<std::string>(&arg)) return out = *s, true;
  if (auto* i = std::get_if<int>(&arg)) return out = std::to_string(*i), true;
  error = "expected a text argument, got " + describe(arg);
  return false;
}

bool ComponentType::convert(const CallArg& arg, Object*& out, std::string& error) {
  if (auto* o = std::get_if<Object*>(&arg)) return out = *o, true;
  error = "expected an object argument, got " + describe(arg);
  return false;
}

}  // namespace rf
