// The asset registry: shared assets (materials, meshes, clips, ...) by name,
// one namespace per asset type. Templates name assets by these names.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>

namespace rf {

class Assets {
 public:
  template <class T>
  static void add(const std::string& name, std::shared_ptr<T> asset) {
    table()[std::type_index(typeid(T))][name] = std::move(asset);
  }
  template <class T>
  static std::shared_ptr<T> get(const std::string& name) {
    auto& t = table()[std::type_index(typeid(T))];
    auto it = t.find(name);
    return it == t.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  template <class T>
  static bool has(const std::string& name) {
    return get<T>(name) != nullptr;
  }

 private:
  static std::map<std::type_index, std::map<std::string, std::shared_ptr<void>>>& table();
};

}  // namespace rf
