// Named layers (0..31) for objects; physics filters collisions by layer pair.
// Layer 0 is "Default". Names are registered on first use.
#pragma once

#include <string>
#include <string_view>

namespace rf::layers {

constexpr int kCount = 32;
// The layer of `name`, registering it when new; -1 when all 32 are taken.
int byName(std::string_view name);
// The name of a layer, "" when unused.
std::string name(int layer);

}  // namespace rf::layers
