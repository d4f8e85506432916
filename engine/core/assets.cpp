// Storage of the asset registry.
#include "engine/core/assets.h"

namespace rf {
std::map<std::type_index, std::map<std::string, std::shared_ptr<void>>>& Assets::table() {
  static std::map<std::type_index, std::map<std::string, std::shared_ptr<void>>> t;
  return t;
}
}  // namespace rf
