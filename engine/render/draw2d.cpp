// The 2D batcher for overlays: quads queue into one vertex buffer and are
// drawn together until the texture or the clip changes.
#include "engine/render/draw2d.h"

#include <vector>

#include "engine/core/assets.h"
#include "engine/render/internal.h"
#include "engine/render/shaders.h"

namespace rf::render::draw2d {

namespace {

// Collects rectangles as four vertices each in one process-wide batch and draws them with a single
// indexed call per run of equal texture. Canvas calls convert to pixels first, then everything
// goes through push, which flushes when the texture changes or the batch is full; a clip change
// flushes too. Quads paint in the order they were queued, as depth testing is off. init2D must
// succeed first, or calls are dropped, and begin2D and end2D bracket a pass. The field order here
// must match the attribute offsets set in init2D.
struct V {
  float x, y, u, v, r, g, b, a, lx, ly, hx, hy, radius;
};

// Four vertices per quad make 16384, so the highest index, 16383, fits the 16-bit index buffer.
// Beyond 16384 quads the indices would wrap.
constexpr int kMaxQuads = 4096;

struct Batch {
  detail::Program program;
  GLint screenLoc = -1, texLoc = -1;
  GLuint vao = 0, vbo = 0, ibo = 0;
  std::vector<V> verts;
  // Not owned: a texture passed to image() must stay alive until the quads using it are flushed.
  Texture* texture = nullptr;
  std::shared_ptr<Texture> white;
  bool ready = false;
};
Batch& batch() {
  static Batch b;
  return b;
}

void push(Rect px, Texture* tex, Color c, Rect uv, float radius) {
  Batch& b = batch();
  if (!b.ready || !hasContext() || px.w <= 0 || px.h <= 0) return;
  if (!tex) tex = b.white.get();
  // Queued quads belong to the old texture, so they are drawn before the pointer changes.
  if (tex != b.texture || b.verts.size() >= kMaxQuads * 4) {
    flush();
    b.texture = tex;
  }
  float hx = px.w * 0.5f, hy = px.h * 0.5f;
  // Limited to half the shorter side: a 100 x 40 quad asked for radius 50 gets 20, a pill.
  radius = clampf(radius, 0, std::min(hx, hy));
  float x0 = px.x, y0 = px.y, x1 = px.x + px.w, y1 = px.y + px.h;
  // A negative extent flips the image: {0, 1, 1, -1} gives v0 = 1 and v1 = 0.
  float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.w, v1 = uv.y + uv.h;
  // Corners go top-left, top-right, bottom-right, bottom-left, as init2D's index pattern expects.
  // lx and ly run from minus to plus the half size, measured from the quad's centre.
  b.verts.push_back({x0, y0, u0, v0, c.r, c.g, c.b, c.a, -hx, -hy, hx, hy, radius});
  b.verts.push_back({x1, y0, u1, v0, c.r, c.g, c.b, c.a, hx, -hy, hx, hy, radius});
  b.verts.push_back({x1, y1, u1, v1, c.r, c.g, c.b, c.a, hx, hy, hx, hy, radius});
  b.verts.push_back({x0, y1, u0, v1, c.r, c.g, c.b, c.a, -hx, hy, hx, hy, radius});
}

Rect toPixels(Rect c) {
  CanvasViewport v = canvasViewport();
  // Only the position takes the viewport's offset. With scale 1.5 and offset (0, 40), {100, 10,
  // 200, 50} becomes {150, 55, 300, 75}.
  return {v.x + c.x * v.scale, v.y + c.y * v.scale, c.w * v.scale, c.h * v.scale};
}

}  // namespace

void rect(Rect px, Color c, float cornerRadius) {
  push(px, nullptr, c, {0, 0, 1, 1}, cornerRadius);
}

void image(Rect px, const Texture& t, Color tint, Rect uv, float cornerRadius) {
  push(px, const_cast<Texture*>(&t), tint, uv, cornerRadius);  // binding uploads, the image is unchanged
}

void canvasRect(Rect c, Color color, float cornerRadius) {
  rect(toPixels(c), color, cornerRadius * canvasViewport().scale);
}

void canvasImage(Rect c, const Texture& t, Color tint, Rect uv, float cornerRadius) {
  image(toPixels(c), t, tint, uv, cornerRadius * canvasViewport().scale);
}

void setClip(Rect px) {
  if (!batch().ready || !hasContext()) return;
  // The scissor acts when GL draws, so quads queued earlier must go out under the previous clip.
  flush();
  int h = screen().height;
  glEnable(GL_SCISSOR_TEST);
  // GL measures from the bottom-left: on a 720 high screen, y 100 and height 50 give 720 - 150 =
  // 570. Negative sizes become 0, as GL rejects them. A new clip replaces the last; the two are
  // not intersected.
  glScissor(static_cast<GLint>(px.x), static_cast<GLint>(static_cast<float>(h) - (px.y + px.h)),
            static_cast<GLsizei>(std::max(0.0f, px.w)), static_cast<GLsizei>(std::max(0.0f, px.h)));
}

void clearClip() {
  if (!batch().ready || !hasContext()) return;
  flush();
  glDisable(GL_SCISSOR_TEST);
}

void flush() {
  Batch& b = batch();
  if (!b.ready || b.verts.empty() || !hasContext()) {
    // Vertices that cannot be drawn are dropped, so they do not pile up.
    b.verts.clear();
    return;
  }
  b.program.use();
  const Screen& s = screen();
  glUniform2f(b.screenLoc, static_cast<float>(s.width), static_cast<float>(s.height));
  glUniform1i(b.texLoc, 0);
  b.texture->bind(0);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that coverage adds up: 0.5 over an opaque target stays 0.5 + 0.5
  // = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  // Asks for fresh storage before filling it, so the driver need not wait for earlier draws still
  // reading the old contents.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kMaxQuads * 4 * sizeof(V)), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(b.verts.size() * sizeof(V)), b.verts.data());
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.verts.size() / 4 * 6), GL_UNSIGNED_SHORT, nullptr);
  glBindVertexArray(0);
  detail::state().stats.drawCalls++;
  b.verts.clear();
}

}  // namespace rf::render::draw2d

namespace rf::render::detail {

bool init2D(std::string& error) {
  using draw2d::V;
  auto& b = draw2d::batch();
  if (!b.program.build("2d", shaders::k2DVS, shaders::k2DFS, error)) return false;
  b.screenLoc = b.program.loc("uScreen");
  b.texLoc = b.program.loc("uTex");
  b.white = Assets::get<Texture>("White");
  if (!b.white) b.white = std::make_shared<Texture>(1, 1);
  std::vector<uint16_t> idx;
  idx.reserve(draw2d::kMaxQuads * 6);
  for (int q = 0; q < draw2d::kMaxQuads; ++q) {
    uint16_t o = static_cast<uint16_t>(q * 4);
    // Two triangles sharing a diagonal: quad 1 gets 4, 5, 6 and 4, 6, 7.
    idx.insert(idx.end(), {o, static_cast<uint16_t>(o + 1), static_cast<uint16_t>(o + 2), o,
                           static_cast<uint16_t>(o + 2), static_cast<uint16_t>(o + 3)});
  }
  glGenVertexArrays(1, &b.vao);
  glGenBuffers(1, &b.vbo);
  glGenBuffers(1, &b.ibo);
  glBindVertexArray(b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(draw2d::kMaxQuads * 4 * sizeof(V)), nullptr,
               GL_STREAM_DRAW);
  // Bound while the vertex array is bound, which records it; flush therefore binds only the vertex
  // array before drawing.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint16_t)), idx.data(),
               GL_STATIC_DRAW);
  // off counts floats, not bytes.
  auto attr = [](GLuint i, int n, size_t off) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, n, GL_FLOAT, GL_FALSE, sizeof(V),
                          reinterpret_cast<const void*>(off * sizeof(float)));
  };
  attr(0, 2, 0);
  attr(1, 2, 2);
  attr(2, 4, 4);
  attr(3, 4, 8);
  attr(4, 1, 12);
  glBindVertexArray(0);
  b.verts.reserve(draw2d::kMaxQuads * 4);
  // Set last, so a failed program build leaves drawing switched off.
  b.ready = true;
  return true;
}

// Needs the context still current to delete its objects. Afterwards init2D can build everything
// again.
void release2D() {
  auto& b = draw2d::batch();
  if (!b.ready) return;
  b.program.release();
  glDeleteVertexArrays(1, &b.vao);
  glDeleteBuffers(1, &b.vbo);
  glDeleteBuffers(1, &b.ibo);
  b.vao = b.vbo = b.ibo = 0;
  b.verts.clear();
  b.texture = nullptr;
  b.ready = false;
}

void begin2D() {
  auto& b = draw2d::batch();
  b.verts.clear();
  // Forgets the last pass's texture, which may have been freed since.
  b.texture = nullptr;
}

void end2D() {
  draw2d::flush();
  // Keeps a clip that was never cleared from cutting whatever is drawn next.
  glDisable(GL_SCISSOR_TEST);
}

}  // namespace rf::render::detail
