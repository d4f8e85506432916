// Drawing the UI with OpenGL ES 3.0: one shader for shapes, sprites and
// distance-field text, batched quads, the glyph atlas as a texture. The
// program is built and the GL objects live with the render module's context
// (engine/render/gl.h): they go before it is detached and are made again
// under a new context.
#include <GLES3/gl3.h>

#include <cstddef>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/gl.h"
#include "engine/ui/draw.h"
#include "engine/ui/font.h"

namespace rf::ui {
namespace {

constexpr const char* kVertexShader = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aColor2;
layout(location = 4) in vec4 aShape;
layout(location = 5) in vec2 aExtra;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vColor2;
flat out int vKind;
out vec3 vShape;
out vec2 vExtra;
void main() {
  vUv = aUv;
  vColor = aColor;
  vColor2 = aColor2;
  vKind = int(aShape.x + 0.5);
  vShape = aShape.yzw;
  vExtra = aExtra;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Kind 8 is a glyph, kind 7 a tinted sprite, and the rest are shapes that compute a signed
// distance d, negative inside. Coverage is 0.5 - d clamped, a ramp one unit wide centred on the
// edge. A border moves a second edge inwards: with width 4, d = -2 gives the border colour and d =
// -5 the fill colour. A ring with m = 20 and thickness 4 has its centre line at 18 and so spans 16
// to 20. For glyphs the edge lies at 0.5 in the atlas, and an outline of 0.2 moves the outer edge
// to 0.3.
constexpr const char* kFragmentShader = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec4 vColor2;
flat in int vKind;
in vec3 vShape;   // half width, half height, radius (corner, thickness or glyph outline)
in vec2 vExtra;   // border width, triangle direction
uniform sampler2D uAtlas;
uniform sampler2D uSprite;
out vec4 outColor;

float sdBox(vec2 p, vec2 b, float r) {
  vec2 q = abs(p) - b + r;
  return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float sdSegment(vec2 p, vec2 a, vec2 b) {
  vec2 pa = p - a, ba = b - a;
  float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
  return length(pa - ba * h);
}
float sdTriangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
  vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
  vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
  vec2 q0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
  vec2 q1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
  vec2 q2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
  float s = sign(e0.x * e2.y - e0.y * e2.x);
  vec2 d = min(min(vec2(dot(q0, q0), s * (v0.x * e0.y - v0.y * e0.x)),
                   vec2(dot(q1, q1), s * (v1.x * e1.y - v1.y * e1.x))),
               vec2(dot(q2, q2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -sqrt(d.x) * sign(d.y);
}

// A five-pointed star of outer radius r pointing up, its inner corners at
// rf * r (by folding the plane into one tenth of the star).
float sdStar5(vec2 p, float r, float rf) {
  const vec2 k1 = vec2(0.809016994375, -0.587785252292);
  const vec2 k2 = vec2(-k1.x, k1.y);
  p.x = abs(p.x);
  p -= 2.0 * max(dot(k1, p), 0.0) * k1;
  p -= 2.0 * max(dot(k2, p), 0.0) * k2;
  p.x = abs(p.x);
  p.y -= r;
  vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
  float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
  return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

void main() {
  vec4 c;
  if (vKind == 8) {
    float d = texture(uAtlas, vUv).r;
    float w = max(fwidth(d) * 0.75, 0.002);
    float fill = smoothstep(0.5 - w, 0.5 + w, d);
    float o = vShape.z;
    if (o > 0.0) {
      float edge = smoothstep(0.5 - o - w, 0.5 - o + w, d);
      c = vec4(mix(vColor2.rgb, vColor.rgb, fill), mix(vColor2.a * edge, vColor.a, fill));
    } else {
      c = vec4(vColor.rgb, vColor.a * fill);
    }
  } else if (vKind == 7) {
    c = texture(uSprite, vUv) * vColor;
  } else {
    vec2 p = vUv;
    vec2 h = vShape.xy;
    float r = vShape.z;
    float m = min(h.x, h.y);
    float d;
    if (vKind == 0) {
      d = sdBox(p, h, r);
    } else if (vKind == 1) {
      d = length(p) - m;
    } else if (vKind == 2) {
      d = abs(length(p) - (m - r * 0.5)) - r * 0.5;
    } else if (vKind == 3) {
      int dir = int(vExtra.y + 0.5);  // 0 up, 1 down, 2 left, 3 right
      vec2 q = p;
      vec2 e = h;
      if (dir == 0) { q = vec2(p.y, -p.x); e = h.yx; }
      else if (dir == 1) { q = vec2(-p.y, p.x); e = h.yx; }
      else if (dir == 2) { q = -p; }
      d = sdTriangle(q, vec2(-e.x, -e.y), vec2(e.x, 0.0), vec2(-e.x, e.y));
    } else if (vKind == 4) {
      float s = m - r * 0.5;
      d = min(sdSegment(p, vec2(-s, -s), vec2(s, s)), sdSegment(p, vec2(-s, s), vec2(s, -s))) - r * 0.5;
    } else if (vKind == 5) {
      float s = m - r * 0.5;
      vec2 a = vec2(-0.8, 0.05) * s, b = vec2(-0.25, -0.55) * s, t = vec2(0.85, 0.6) * s;
      d = min(sdSegment(p, a, b), sdSegment(p, b, t)) - r * 0.5;
    } else if (vKind == 9) {
      d = sdStar5(p - vec2(0.0, -m * 0.095), m, 0.45);  // centred on its own height
    } else {
      float bw = h.x * 0.3;
      float rr = bw * 0.35;
      d = min(sdBox(p - vec2(h.x * 0.55, 0.0), vec2(bw, h.y), rr), sdBox(p + vec2(h.x * 0.55, 0.0), vec2(bw, h.y), rr));
    }
    float outer = clamp(0.5 - d, 0.0, 1.0);
    float border = vExtra.x;
    if (border > 0.0) {
      float inner = clamp(0.5 - (d + border), 0.0, 1.0);
      c = vec4(mix(vColor2.rgb, vColor.rgb, inner), mix(vColor2.a, vColor.a, inner) * outer);
    } else {
      c = vec4(vColor.rgb, vColor.a * outer);
    }
  }
  if (c.a <= 0.0) discard;
  outColor = c;
}
)";

// A sprite's texture name and the version of the pixels last uploaded to it; spriteTexture()
// compares that version with the sprite's own.
struct SpriteTexture {
  GLuint texture = 0;
  uint64_t version = 0;
};

struct Gl {
  // A failed build leaves tried set and ok clear, so it is not repeated and logged on every frame;
  // a new context or forget() allows another attempt.
  bool tried = false, ok = false;
  uint64_t generation = 0;  // the context the objects below were made in
  render::GlProgram program;
  // blank is a 1 x 1 white texture bound for batches that have no sprite.
  GLuint vao = 0, vbo = 0, ibo = 0, atlas = 0, blank = 0;
  GLint uScreen = -1, uAtlas = -1, uSprite = -1;
  uint64_t atlasVersion = 0;
  std::unordered_map<int, SpriteTexture> sprites;
  // Plain CPU data that belongs to no context, which is why forget() carries it over.
  draw::List list;
};

Gl& gl() {
  static Gl g;
  return g;
}

// Forgets the GL objects (deleting them first when their context is current)
// and keeps the draw list.
void forget(Gl& g, bool deleteObjects) {
  // ok is set only at the end of setUp(), so the names below exist whenever it is true. After a
  // context is lost they must not be deleted, since the same numbers may name other objects in the
  // new one.
  if (g.ok && deleteObjects) {
    g.program.release();
    glDeleteVertexArrays(1, &g.vao);
    glDeleteBuffers(1, &g.vbo);
    glDeleteBuffers(1, &g.ibo);
    glDeleteTextures(1, &g.atlas);
    glDeleteTextures(1, &g.blank);
    for (auto& [i, t] : g.sprites) glDeleteTextures(1, &t.texture);
  }
  // drawOverlay() builds the list before setUp() can get here, so resetting it as well would lose
  // the frame about to be drawn.
  draw::List keep = std::move(g.list);
  g = Gl{};
  g.list = std::move(keep);
}

// Returns with the new texture bound to the active unit, and callers upload straight into it. The
// linear minifying filter is required because no mipmaps are made: with the default filter the
// texture would be incomplete.
GLuint makeTexture() {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// Makes the GL objects on first use and again after a context change; otherwise it only returns
// the earlier result.
bool setUp(Gl& g) {
  // Objects of a context that is gone went with it.
  if (g.tried && g.generation != render::contextGeneration()) forget(g, false);
  if (g.tried) return g.ok;
  g.tried = true;
  g.generation = render::contextGeneration();
  // Being static, this registers the callback once, however often the objects are remade.
  static const int user = render::addContextUser([] { forget(gl(), true); });
  (void)user;
  std::string error;
  if (!g.program.build("ui", kVertexShader, kFragmentShader, error)) {
    log::error("ui: " + error);
    return false;
  }
  g.uScreen = g.program.loc("uScreen");
  g.uAtlas = g.program.loc("uAtlas");
  g.uSprite = g.program.loc("uSprite");

  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  // The vertex array records the index buffer binding and the attribute pointers with their vertex
  // buffer, so drawing later only has to bind it.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  using V = draw::Vertex;
  // With a buffer bound, GL reads the pointer argument as a byte offset into that buffer.
  auto at = [](size_t offset) { return reinterpret_cast<const void*>(offset); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), at(offsetof(V, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(V), at(offsetof(V, u)));
  glEnableVertexAttribArray(2);
  // Normalised bytes: 255 reaches the shader as 1.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), at(offsetof(V, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), at(offsetof(V, color2)));
  glEnableVertexAttribArray(4);
  // Reads four consecutive floats starting at kind: the shader takes the first as the kind and the
  // other three as its shape values.
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, sizeof(V), at(offsetof(V, kind)));
  glEnableVertexAttribArray(5);
  glVertexAttribPointer(5, 2, GL_FLOAT, GL_FALSE, sizeof(V), at(offsetof(V, border)));
  glBindVertexArray(0);

  g.atlas = makeTexture();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Only allocates storage; drawOverlay() fills it when the atlas version differs.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font::kAtlasSize, font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
               nullptr);
  g.blank = makeTexture();
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  g.atlasVersion = 0;
  g.ok = true;
  return true;
}

// Creates the texture on first use and uploads the pixels again when the sprite's version has
// changed. It binds on the active unit, so the caller must select the sprite unit first.
GLuint spriteTexture(Gl& g, int index) {
  const draw::Sprite& s = draw::sprite(index);
  SpriteTexture& t = g.sprites[index];
  if (!t.texture) t.texture = makeTexture();
  if (t.version != s.version) {
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, s.rgba.data());
    t.version = s.version;
  }
  return t.texture;
}

}  // namespace

void drawOverlay(int width, int height) {
  if (width <= 0 || height <= 0) return;
  // Comes before the early return below, so input learns the screen size even on frames that draw
  // nothing.
  input::setScreenSize(width, height);
  Gl& g = gl();
  // Built before the atlas version is compared, so any glyph baked meanwhile is uploaded before
  // the quads that sample it are drawn.
  draw::build(g.list, {static_cast<float>(width), static_cast<float>(height)});
  if (g.list.indices.empty() || !setUp(g)) return;

  // Saved so that the caller's state can be put back after the overlay.
  GLboolean depth = glIsEnabled(GL_DEPTH_TEST), cull = glIsEnabled(GL_CULL_FACE),
            blend = glIsEnabled(GL_BLEND), scissor = glIsEnabled(GL_SCISSOR_TEST);
  GLboolean depthMask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_FALSE);
  glEnable(GL_BLEND);
  // Alpha uses GL_ONE as its source factor so that an opaque target stays opaque: 0.5 drawn over 1
  // gives 0.5 + 1 * 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glViewport(0, 0, width, height);

  g.program.use();
  glUniform2f(g.uScreen, static_cast<float>(width), static_cast<float>(height));
  glUniform1i(g.uAtlas, 0);
  glUniform1i(g.uSprite, 1);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.atlas);
  if (g.atlasVersion != font::atlasVersion()) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Any change sends the whole atlas again, into the storage setUp() allocated.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, font::kAtlasSize, font::kAtlasSize, GL_RED, GL_UNSIGNED_BYTE,
                    font::atlasPixels().data());
    g.atlasVersion = font::atlasVersion();
  }

  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.list.vertices.size() * sizeof(draw::Vertex)),
               g.list.vertices.data(), GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.list.indices.size() * sizeof(uint32_t)),
               g.list.indices.data(), GL_STREAM_DRAW);
  // Batches are drawn in list order, which blending depends on because the depth test is off.
  for (const draw::Batch& b : g.list.batches) {
    if (b.count == 0) continue;
    // Selected before spriteTexture() runs, since its binds would otherwise replace the atlas on
    // unit 0.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, b.sprite >= 0 ? spriteTexture(g, b.sprite) : g.blank);
    // The offset is in bytes: a batch whose first index is 6 starts at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(static_cast<size_t>(b.first) * sizeof(uint32_t)));
  }
  glBindVertexArray(0);
  glActiveTexture(GL_TEXTURE0);
  glUseProgram(0);

  // Each flag is touched only if it was changed above: depth test, culling and scissor were turned
  // off, blending was turned on.
  if (depth) glEnable(GL_DEPTH_TEST);
  if (cull) glEnable(GL_CULL_FACE);
  if (!blend) glDisable(GL_BLEND);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glDepthMask(depthMask);
}

// The context must be current, as the objects are deleted here. This also clears tried, so the
// next draw that has something to show sets everything up again.
void releaseGl() {
  forget(gl(), true);
}

}  // namespace rf::ui
