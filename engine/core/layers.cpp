// Named layers.
#include "engine/core/layers.h"

#include <array>

namespace rf::layers {
namespace {
// Keeps one table of layer names, built on first use, which byName searches and extends and name
// reads; a layer's number is its index in it.
std::array<std::string, kCount>& names() {
  static std::array<std::string, kCount> n = [] {
    std::array<std::string, kCount> a;
    a[0] = "Default";
    a[1] = "TransparentFX";
    a[2] = "Ignore Raycast";
    a[4] = "Water";
    a[5] = "UI";
    return a;
  }();
  return n;
}
}  // namespace

int byName(std::string_view n) {
  auto& a = names();
  for (int i = 0; i < kCount; ++i)
    if (a[i] == n) return i;
  // New names start at slot 8, so 3, 6 and 7 stay unnamed.
  for (int i = 8; i < kCount; ++i)
    if (a[i].empty()) {
      a[i] = std::string(n);
      return i;
    }
  return -1;
}

std::string name(int layer) {
  return layer >= 0 && layer < kCount ? names()[layer] : std::string();
}

}  // namespace rf::layers
