// The renderer's GL state cache (see gl_state.h).
#include "engine/render/gl_state.h"

namespace rf::render::detail {

GlState& glState() {
  static GlState s;
  return s;
}

// Only the known flags are cleared; the stored values and the counts stay. No valid unit equals
// -1, so the next texture bind that is issued also selects its unit again.
void GlState::invalidate() {
  fboKnown_ = viewportKnown_ = stencilKnown_ = false;
  unit_ = -1;
  for (bool& k : texKnown_) k = false;
}

void GlState::bindFramebuffer(GLuint fbo) {
  if (fboKnown_ && fbo_ == fbo) return;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  fbo_ = fbo;
  fboKnown_ = true;
}

void GlState::viewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  if (viewportKnown_ && viewport_[0] == x && viewport_[1] == y && viewport_[2] == w && viewport_[3] == h)
    return;
  glViewport(x, y, w, h);
  viewport_[0] = x;
  viewport_[1] = y;
  viewport_[2] = w;
  viewport_[3] = h;
  viewportKnown_ = true;
}

// Fills out even when it returns false, so the caller must check the result before using the
// numbers.
bool GlState::currentViewport(GLint out[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = viewport_[i];
  return viewportKnown_;
}

void GlState::bindTexture(int unit, GLuint texture) {
  // A unit outside 0 to kUnits - 1 has no slot in the arrays, so it is bound on every call and
  // never remembered.
  const bool cached = unit >= 0 && unit < kUnits;
  if (cached && texKnown_[unit] && tex_[unit] == texture) {
    counts_.textureBindsSkipped++;
    return;
  }
  // glBindTexture acts on the active unit, so that is switched first. A skipped bind returns
  // before this point and leaves the active unit as it was.
  if (unit != unit_) {
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    unit_ = unit;
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  counts_.textureBinds++;
  if (cached) {
    tex_[unit] = texture;
    texKnown_[unit] = true;
  }
}

void GlState::stencilFunc(GLenum func, GLint ref, GLuint mask) {
  if (stencilKnown_ && stencilFunc_ == func && stencilRef_ == ref && stencilMask_ == mask) {
    counts_.stencilCallsSkipped++;
    return;
  }
  glStencilFunc(func, ref, mask);
  stencilFunc_ = func;
  stencilRef_ = ref;
  stencilMask_ = mask;
  stencilKnown_ = true;
  counts_.stencilCalls++;
}

// One texture may be bound on several units, so the loop goes through them all.
void GlState::forgetTexture(GLuint texture) {
  for (int u = 0; u < kUnits; ++u)
    if (tex_[u] == texture) texKnown_[u] = false;
}

void GlState::forgetFramebuffer(GLuint fbo) {
  if (fbo_ == fbo) fboKnown_ = false;
}

}  // namespace rf::render::detail
