// Render module internals shared by its source files (not part of the API).
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/gl.h"
#include "engine/render/render.h"

namespace rf::render::detail {

// Kept outside State, in plain values, so assets freed at process exit can
// still ask after State is gone (contextGeneration() is in gl.h).
using rf::render::contextGeneration;
bool contextLive(uint64_t generation);
void setContext(bool live);  // attach: a new generation; detach: none live

struct Overlay {
  int id;
  int order;
  std::function<void()> draw;
};

struct State {
  Screen screen;
  Environment environment;
  std::shared_ptr<Material> skybox;
  std::map<std::string, float, std::less<>> globals;
  std::vector<std::shared_ptr<Overlay>> overlays;
  int nextOverlayId = 1;
  std::vector<std::pair<int, std::function<void()>>> contextUsers;
  int nextContextUserId = 1;
  FrameStats stats;
};
State& state();

using Program = GlProgram;

}  // namespace rf::render::detail
