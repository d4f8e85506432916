// Internal to the input module: key sources and the SDL side's hooks into the
// state. A key is held while any of its source bits is set.
#pragma once

#include <cstdint>

#include "engine/input/input.h"

namespace rf::input {

inline constexpr uint32_t kKeyboardPrimary = 1u << 0;    // the key itself (and scripts)
inline constexpr uint32_t kKeyboardSecondary = 1u << 1;  // Android's back key for Escape
inline constexpr uint32_t kGamepadA = 1u << 2;           // trigger, stick or face button
inline constexpr uint32_t kGamepadB = 1u << 3;           // shoulder, d-pad or Start
inline constexpr uint32_t kGamepadC = 1u << 4;           // Back

void injectKeySource(Key k, uint32_t sourceBit, bool down);
void setGamepadConnected(bool connected);
// Forgets held physical keys and any capture (not the key map).
void resetPhysicalKeys();
// Forgets which physical keys are held (everything is being released).
void forgetHeldPhysicalKeys();

}  // namespace rf::input
