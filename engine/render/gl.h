// For the engine's modules that draw with GL beside the renderer (the UI's
// overlay): the one shader-program helper and the one GL-context lifetime.
//
// Contract:
// - A GL context comes and goes as a whole: the platform calls
//   attachContext() once one is current and detachContext() before it goes.
//   On Android the context is lost when the app goes to the background and a
//   new one is made when it comes back: the platform detaches and attaches
//   again, and that is the only place a lost context is handled. Every GL
//   object belongs to the context it was made in: contextGeneration() grows
//   with each attach, so an owner that finds its objects made under another
//   generation forgets them (without deleting: they went with their context)
//   and makes them again.
// - addContextUser(release): `release` runs while the context is still
//   current, just before it is detached, to delete the user's GL objects.
// - Main thread only; needs a current context except contextGeneration().
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace rf::render {

// 0 before the first context; grows with every attachContext().
uint64_t contextGeneration();

int addContextUser(std::function<void()> release);
void removeContextUser(int id);

// A linked program with its uniform locations looked up by name once.
class GlProgram {
 public:
  // Compiles and links; false with `error` naming the program and the stage.
  bool build(const char* name, const char* vertex, const char* fragment, std::string& error);
  void release();
  GLuint id() const { return id_; }
  GLint loc(const char* uniform);
  void use() const { glUseProgram(id_); }

 private:
  GLuint id_ = 0;
  std::map<std::string, GLint, std::less<>> locs_;
};

}  // namespace rf::render
