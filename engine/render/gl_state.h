// The GL state the renderer keeps track of (internal): the bound framebuffer,
// the viewport, the texture bound on each unit and the stencil reference, so
// that a material switch issues only the calls that change something and no
// camera reads state back from the driver (a stall on some mobile GPUs).
//
// The cache is the truth only while the renderer alone draws: code that makes
// GL calls of its own (the UI's overlay, a screenshot) is followed by
// invalidate(), after which every next call is issued again. Deleting a
// texture or framebuffer goes through forget*(), since GL unbinds what it
// deletes and may hand the same name out again.
#pragma once

#include <GLES3/gl3.h>

#include <cstdint>

namespace rf::render::detail {

class GlState {
 public:
  static constexpr int kUnits = 4;

  void invalidate();
  void bindFramebuffer(GLuint fbo);
  // The framebuffer bound now, as far as the renderer bound it (0 when the
  // cache was invalidated since: the screen's, which every outside drawer
  // binds back).
  GLuint framebuffer() const { return fboKnown_ ? fbo_ : 0; }
  void viewport(GLint x, GLint y, GLsizei w, GLsizei h);
  // The viewport set now; false when the cache does not know it.
  bool currentViewport(GLint out[4]) const;
  void bindTexture(int unit, GLuint texture);
  void stencilFunc(GLenum func, GLint ref, GLuint mask);
  void forgetTexture(GLuint texture);
  void forgetFramebuffer(GLuint fbo);

  // Calls issued and calls left out because the state was already so, since
  // the last resetCounts() (the frame's statistics).
  struct Counts {
    int textureBinds = 0, textureBindsSkipped = 0, stencilCalls = 0, stencilCallsSkipped = 0;
  };
  const Counts& counts() const { return counts_; }
  void resetCounts() { counts_ = {}; }

 private:
  GLuint fbo_ = 0;
  bool fboKnown_ = false;
  GLint viewport_[4] = {0, 0, 0, 0};
  bool viewportKnown_ = false;
  int unit_ = -1;
  GLuint tex_[kUnits] = {};
  bool texKnown_[kUnits] = {};
  GLenum stencilFunc_ = 0;
  GLint stencilRef_ = 0;
  GLuint stencilMask_ = 0;
  bool stencilKnown_ = false;
  Counts counts_;
};

GlState& glState();

}  // namespace rf::render::detail
