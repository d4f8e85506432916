// Render module internals shared by its source files (not part of the API).
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/render.h"

namespace rf::render::detail {

// Grows each time a GL context is attached; GPU copies made under an older
// generation are stale and get made again. Kept outside State, in plain
// values, so assets freed at process exit can still ask after State is gone.
uint64_t contextGeneration();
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
  FrameStats stats;
};
State& state();

// A linked program with its uniform locations looked up by name once.
class Program {
 public:
  bool build(const char* name, const char* vertex, const char* fragment, std::string& error);
  void release();
  GLuint id() const { return id_; }
  GLint loc(const char* uniform);
  void use() const { glUseProgram(id_); }

 private:
  GLuint id_ = 0;
  std::map<std::string, GLint, std::less<>> locs_;
};

// Inverse transpose of the upper 3x3 of m, column-major, for normals; sets
// `mirrored` when the transform flips handedness.
void normalMatrix(const Mat4& m, float out[9], bool& mirrored);

// The 2D batcher's GL side (draw2d.cpp).
bool init2D(std::string& error);
void release2D();
void begin2D();  // before overlays: resets clip and state
void end2D();    // after each overlay: flushes

}  // namespace rf::render::detail
