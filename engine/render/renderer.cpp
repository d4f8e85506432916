// The Renderer system: cameras, the sky, batched surfaces, see-through
// surfaces far to near, particles, render callbacks, then the overlays.
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/render/gl_state.h"
#include "engine/render/shaders.h"

namespace rf {

namespace {

// Set at the very end of a successful init() and cleared by release(), so a renderer whose init()
// failed is not found here.
Renderer*& instanceRef() {
  static Renderer* r = nullptr;
  return r;
}

// Uniform locations of the surface program, filled by position in init(): the order of the fields
// must match the order of the loc() calls there. They hold for the programs built last, so a new
// context has to go through init() before drawing.
struct SurfaceLocs {
  GLint viewProj, models, tiling, color, tex, worldTiling, emission, lit, lightDir, lightColor, ambSky,
      ambGround, camPos, fog, fogColor, shadowMatrix, shadowOffset, shadowMap, shadow;
};
SurfaceLocs sl;
struct SkyLocs {
  GLint invViewProj, horizon, zenith, ground, sunDir, sunColor;
};
SkyLocs kl;
struct QuadLocs {
  GLint tex, color, mode, factor;
};
QuadLocs ql;
struct ParticleLocs {
  GLint viewProj, camRight, camUp;
};
ParticleLocs pl;
struct ShadowLocs {
  GLint viewProj, models;
};
ShadowLocs hl;

void uniformColor3(GLint loc, Color c) {
  glUniform3f(loc, c.r, c.g, c.b);
}
void uniformVec3(GLint loc, Vec3 v) {
  glUniform3f(loc, v.x, v.y, v.z);
}

// Frustum planes (a, b, c, d) from a view-projection matrix; a point p is
// inside a plane when a*p.x + b*p.y + c*p.z + d >= 0.
void frustumPlanes(const Mat4& m, Vec4 out[6]) {
  // A point is in view when -w <= x <= w in clip space, and likewise for y and z. With x as row 0
  // and w as row 3 times the point, that is (r3 + r0) * p >= 0 and (r3 - r0) * p >= 0, which gives
  // two planes per axis.
  auto row = [&](int r) { return Vec4{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
  Vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto add = [](Vec4 a, Vec4 b, float s) {
    return Vec4{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s, a.w + b.w * s};
  };
  out[0] = add(r3, r0, 1);
  out[1] = add(r3, r0, -1);
  out[2] = add(r3, r1, 1);
  out[3] = add(r3, r1, -1);
  out[4] = add(r3, r2, 1);
  out[5] = add(r3, r2, -1);
  for (int i = 0; i < 6; ++i) {
    // With normals of length 1 the plane equation gives a distance in world units, which
    // sphereVisible() compares with a radius. A plane without a normal is left alone to avoid
    // dividing by zero.
    float l = std::sqrt(out[i].x * out[i].x + out[i].y * out[i].y + out[i].z * out[i].z);
    if (l > 0) out[i] = {out[i].x / l, out[i].y / l, out[i].z / l, out[i].w / l};
  }
}

// A placement that flips handedness (a negative scale on an odd number of
// axes): its front faces wind the other way.
bool mirrors(const Mat4& m) {
  // The determinant of the upper 3 x 3 part is negative for a flip: scale (-1, 1, 1) gives -1,
  // while (-1, -1, 1) gives 1, a plain half turn.
  const float det = m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
                    m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
                    m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
  return det < 0;
}

// Rejects a sphere that lies wholly behind one plane. With radius 2 a centre 1.5 outside is kept
// (-1.5 is not below -2). Near the corners of the frustum a sphere that is just out of view may
// pass, which costs a draw but loses nothing visible.
bool sphereVisible(const Vec4 planes[6], Vec3 c, float r) {
  for (int i = 0; i < 6; ++i)
    if (planes[i].x * c.x + planes[i].y * c.y + planes[i].z * c.z + planes[i].w < -r) return false;
  return true;
}

// The asset is looked up until it is found and then kept. Before install() has registered it, the
// grey fallback serves, so callers get a usable material in either case.
Material& defaultMaterial() {
  static std::shared_ptr<Material> fallback = std::make_shared<Material>(Color{0.8f, 0.8f, 0.8f, 1});
  static std::shared_ptr<Material> cached;
  if (!cached) cached = Assets::get<Material>("Default");
  return cached ? *cached : *fallback;
}

// Returns a borrowed pointer: the Sky component, the skybox setting or the static here owns the
// material, so use it within the frame and do not store it.
Material* currentSky() {
  if (Sky* s = Sky::active()) return s->material().get();
  if (auto m = render::skybox()) return m.get();
  static std::shared_ptr<Material> day;
  if (!day) day = Assets::get<Material>("SkyDay");
  if (!day) day = std::make_shared<Material>(Color{}, MaterialKind::Sky);
  return day.get();
}

}  // namespace

Renderer* Renderer::instance() {
  return instanceRef();
}

// Stops at the first program that fails, leaving those before it built; the caller then has to
// call release(). Needs a current context and changes bindings, so it belongs in attachContext()
// and not in the middle of a frame.
bool Renderer::init(std::string& error) {
  using namespace render::detail::shaders;
  if (!surface_.build("surface", kSurfaceVS, kSurfaceFS, error) ||
      !sky_.build("sky", kSkyVS, kSkyFS, error) || !quad_.build("quad", kQuadVS, kQuadFS, error) ||
      !particle_.build("particle", kParticleVS, kParticleFS, error) ||
      !shadow_.build("shadow", kShadowVS, kShadowFS, error))
    return false;
  // Filled by position: a uniform added here needs its field at the same place in SurfaceLocs.
  sl = {surface_.loc("uViewProj"),     surface_.loc("uModels"),       surface_.loc("uTiling"),
        surface_.loc("uColor"),        surface_.loc("uTex"),          surface_.loc("uWorldTiling"),
        surface_.loc("uEmission"),     surface_.loc("uLit"),          surface_.loc("uLightDir"),
        surface_.loc("uLightColor"),   surface_.loc("uAmbientSky"),   surface_.loc("uAmbientGround"),
        surface_.loc("uCamPos"),       surface_.loc("uFog"),          surface_.loc("uFogColor"),
        surface_.loc("uShadowMatrix"), surface_.loc("uShadowOffset"), surface_.loc("uShadowMap"),
        surface_.loc("uShadow")};
  kl = {sky_.loc("uInvViewProj"), sky_.loc("uHorizon"), sky_.loc("uZenith"),
        sky_.loc("uGround"),      sky_.loc("uSunDir"),  sky_.loc("uSunColor")};
  ql = {quad_.loc("uTex"), quad_.loc("uColor"), quad_.loc("uMode"), quad_.loc("uFactor")};
  pl = {particle_.loc("uViewProj"), particle_.loc("uCamRight"), particle_.loc("uCamUp")};
  hl = {shadow_.loc("uViewProj"), shadow_.loc("uModels")};
  // Without a shadow map (a driver that cannot render depth into a texture)
  // the game draws without shadows.
  if (!makeShadowMap()) log::warning("render: no shadow map on this GPU; drawing without shadows");

  // Holds no attributes. The sky is drawn from three vertices without any buffer, and binding this
  // array keeps it from reading attributes another one has enabled.
  glGenVertexArrays(1, &emptyVao_);
  glGenVertexArrays(1, &quadVao_);
  glGenBuffers(1, &quadVbo_);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  // Room for four corners of x, y, u, v: a stride of 16 bytes with u, v at byte 8. drawQuad()
  // refills exactly these 16 floats, so the layout and the array there must change together.
  glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float),
                        reinterpret_cast<const void*>(2 * sizeof(float)));

  // The four corners shared by all particles, going round the square in the order a triangle fan
  // needs.
  const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &particleCorners_);
  glGenBuffers(1, &particleInstances_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleCorners_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindBuffer(GL_ARRAY_BUFFER, particleInstances_);
  glEnableVertexAttribArray(1);
  // Each particle has 8 floats: position and size, then colour from byte 16, in the order
  // drawParticles() appends them. The divisor of 1 moves these on once per particle, while the
  // corners move on per vertex.
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float), nullptr);
  glVertexAttribDivisor(1, 1);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, 8 * sizeof(float),
                        reinterpret_cast<const void*>(4 * sizeof(float)));
  glVertexAttribDivisor(2, 1);
  glBindVertexArray(0);

  // Bound wherever a material has no texture of its own. The 1 x 1 texture takes its place when
  // the default assets are not registered.
  white_ = Assets::get<Texture>("White");
  if (!white_) white_ = std::make_shared<Texture>(1, 1);
  instanceRef() = this;
  return true;
}

// Works after an init() that failed half way as well: GL ignores names that are 0, and zeroing
// them afterwards makes a second call harmless. The context the objects were made in must still be
// current.
void Renderer::release() {
  surface_.release();
  sky_.release();
  quad_.release();
  particle_.release();
  shadow_.release();
  releaseShadowMap();
  GLuint vaos[3] = {emptyVao_, quadVao_, particleVao_};
  glDeleteVertexArrays(3, vaos);
  GLuint bufs[3] = {quadVbo_, particleCorners_, particleInstances_};
  glDeleteBuffers(3, bufs);
  emptyVao_ = quadVao_ = particleVao_ = quadVbo_ = particleCorners_ = particleInstances_ = 0;
  particleCapacity_ = 0;
  // Leaves the reference alone if another renderer has registered itself since.
  if (instanceRef() == this) instanceRef() = nullptr;
}

// Draws all cameras and then the overlays. It runs once a frame from the engine, and again for a
// screenshot or a multisampled read-back, so the statistics restart with each run.
void Renderer::renderFrame() {
  auto& st = render::detail::state();
  st.stats = {};
  const render::Screen& scr = st.screen;
  auto& gl = render::detail::glState();
  gl.invalidate();  // whatever drew since the last frame (the UI) went around the cache
  gl.resetCounts();
  gl.bindFramebuffer(screenFbo_);
  gl.viewport(0, 0, scr.width, scr.height);
  // glClear obeys the scissor and the write masks, so anything left over from earlier drawing
  // would leave part of the screen uncleared.
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

  cameras_.clear();
  for (Camera* c : Camera::all())
    if (c->isActiveAndEnabled()) cameras_.push_back(c);
  // By depth, creation order among equals (an insertion sort: a handful of
  // cameras, and unlike stable_sort it needs no buffer).
  for (size_t i = 1; i < cameras_.size(); ++i)
    for (size_t k = i; k > 0 && cameras_[k]->depth < cameras_[k - 1]->depth; --k)
      std::swap(cameras_[k], cameras_[k - 1]);
  // Cameras go lowest depth first, so a later one draws over the earlier ones where their
  // rectangles overlap.
  for (size_t i = 0; i < cameras_.size(); ++i) renderCamera(*cameras_[i], cameras_[i]->targetTexture.get());

  // Overlays: the whole drawable, no depth, alpha blending.
  static std::vector<std::shared_ptr<render::detail::Overlay>> overlays;
  // A copy, so an overlay may add or remove overlays while it draws. The shared pointers keep a
  // removed one alive until the loop is done, and the static vector keeps its storage from frame
  // to frame.
  overlays.assign(st.overlays.begin(), st.overlays.end());
  // Read before the overlays run, so the bind and stencil figures cover the camera passes and
  // their callbacks.
  const render::detail::GlState::Counts counts = gl.counts();
  st.stats.textureBinds = counts.textureBinds;
  st.stats.textureBindsSkipped = counts.textureBindsSkipped;
  st.stats.stencilCalls = counts.stencilCalls;
  st.stats.stencilCallsSkipped = counts.stencilCallsSkipped;
  // The state is set up again for each overlay because the one before may have changed it.
  for (auto& ov : overlays) {
    gl.bindFramebuffer(screenFbo_);
    gl.viewport(0, 0, scr.width, scr.height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_BLEND);
    // The separate alpha factors keep an opaque target opaque: a source alpha of 0.5 over 1 gives
    // 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ov->draw();
    gl.invalidate();  // the overlay draws with GL calls of its own
  }
  // Drops the references now, so overlays removed meanwhile are destroyed here and not a frame
  // later.
  overlays.clear();
  glBindVertexArray(0);
  reportStats(st.stats);
}

// The environment variable is read once per run. The peak is taken over as a whole frame, so its
// triangles and shadow draws belong to the same frame as its draw calls, while binds and stencil
// calls are summed over all 60 frames.
void Renderer::reportStats(const render::FrameStats& f) {
  // RIDGEFLIP_RENDER_STATS=1: once every 60 frames, the busiest of them (the
  // budgets' figures in the README come from here).
  static const bool on = [] {
    const char* v = std::getenv("RIDGEFLIP_RENDER_STATS");
    return v && *v == '1';
  }();
  if (!on) return;
  if (f.drawCalls > statsPeak_.drawCalls) statsPeak_ = f;
  statsTotal_.textureBinds += f.textureBinds;
  statsTotal_.textureBindsSkipped += f.textureBindsSkipped;
  statsTotal_.stencilCalls += f.stencilCalls;
  statsTotal_.stencilCallsSkipped += f.stencilCallsSkipped;
  if (++statsFrames_ < 60) return;
  char line[256];
  std::snprintf(
      line, sizeof line,
      "render: busiest of 60 frames: %d draw calls (%d of them the shadow map's), %d triangles; over "
      "them: %d texture binds (%d left out), %d stencil calls (%d left out)",
      statsPeak_.drawCalls, statsPeak_.shadowDrawCalls, statsPeak_.triangles, statsTotal_.textureBinds,
      statsTotal_.textureBindsSkipped, statsTotal_.stencilCalls, statsTotal_.stencilCallsSkipped);
  log::info(line);
  statsPeak_ = statsTotal_ = {};
  statsFrames_ = 0;
}

// Sets what stays the same for all surfaces of a view. For a view with shadows it must come after
// drawShadowMap(), which fills in the shadow matrix and texel sizes, and before drawSurfaces(),
// which sets the values per material.
void Renderer::setSurfaceFrame(const View& v) {
  surface_.use();
  glUniformMatrix4fv(sl.viewProj, 1, GL_FALSE, v.viewProj.m);
  uniformVec3(sl.lightDir, v.lightDir);
  uniformColor3(sl.lightColor, v.lightColor);
  const render::Environment& env = render::environment();
  uniformColor3(sl.ambSky, env.ambientSky);
  uniformColor3(sl.ambGround, env.ambientGround);
  uniformVec3(sl.camPos, v.camPos);
  // The third value switches fog on or off.
  glUniform3f(sl.fog, env.fogStart, env.fogEnd, env.fogEnd > env.fogStart ? 1.0f : 0.0f);
  uniformColor3(sl.fogColor, v.fogColor);
  glUniform1i(sl.tex, 0);
  // The material's texture is on unit 0 and the shadow map on unit 1, the unit bindTexture() is
  // given below.
  glUniform1i(sl.shadowMap, 1);
  if (v.shadows) {
    glUniformMatrix4fv(sl.shadowMatrix, 1, GL_FALSE, v.shadowMatrix.m);
    // The offset is one and a half map texels in metres, so it grows with the area the map covers.
    glUniform1f(sl.shadowOffset, v.shadowTexelMetres * 1.5f);
    // Strength, one texel in map coordinates, and the start and end of the fade: with a shadow
    // distance of 30 the shadows fade between 24 and 30 metres.
    glUniform4f(sl.shadow, clampf(env.shadowStrength, 0, 1), v.shadowTexel, env.shadowDistance * 0.8f,
                env.shadowDistance);
    render::detail::glState().bindTexture(1, shadowTex_);
  } else {
    glUniform4f(sl.shadow, 0, 0, 0, 1);
    glUniform1f(sl.shadowOffset, 0);
    // The sampler still needs a depth texture with comparison bound.
    if (shadowTex_) render::detail::glState().bindTexture(1, shadowTex_);
  }
}

namespace {

// Counts a camera's nesting (a camera rendered from another's callbacks) for
// as long as it is drawn, whichever way renderCamera leaves.
class NestingGuard {
 public:
  // The count goes down in the destructor, so the early returns in renderCamera() cannot leave a
  // nesting level taken.
  explicit NestingGuard(int& depth) : depth_(depth) { ++depth_; }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

// Draws one camera: view, pre-render callbacks, shadow map, clear and surfaces, post-render
// callbacks, particles. A callback may call it for another camera, for instance to fill a mirror's
// image, so it puts back the framebuffer and viewport it found.
void Renderer::renderCamera(Camera& cam, RenderTexture* target) {
  // Each nesting level has its own scratch lists. With shared ones, a nested camera would refill
  // the callback list its outer camera is still walking through.
  if (depth_ >= static_cast<int>(scratch_.size())) {
    log::warning("render: cameras rendered from render callbacks nest too deeply; skipped");
    return;
  }
  Scratch& s = scratch_[depth_];
  NestingGuard nesting(depth_);
  // What was bound before, from the renderer's own record of it (reading
  // it back from the driver would wait for the GPU on some phones).
  auto& gl = render::detail::glState();
  const GLuint prevFb = gl.framebuffer();
  GLint prevViewport[4];
  // False means the viewport is not on record; it is then left as this camera set it.
  const bool restoreViewport = gl.currentViewport(prevViewport);

  Viewport vp;
  if (!viewportOf(cam, target, vp)) {
    log::warning("render: an off-screen image could not be drawn into");
    return;
  }
  // The view is fixed before the callbacks run, so moving the camera in onPreRender() does not
  // change the matrices used below.
  View v = viewOf(cam, target, vp);
  collectCallbacks(cam, s);
  for (RenderCallbacks* cb : s.callbacks) cb->onPreRender(cam);
  // Comes after onPreRender() because all cameras share one shadow map and a nested camera could
  // draw into it, and before bindTarget() because it binds a framebuffer and viewport of its own.
  if (v.shadows) drawShadowMap(cam, v, s);
  if (bindTarget(target, vp)) {
    clearCamera(cam, v, vp);
    drawScene(cam, v, s);
    render::detail::state().stats.cameras++;
    // The surfaces are in the target and the stencil still marks the visible floor, which
    // drawQuad() needs to blend a reflection.
    for (RenderCallbacks* cb : s.callbacks) cb->onPostRender(cam);
    drawParticlesOver(v, cam.cullingMask);
  } else {
    log::warning("render: an off-screen image could not be drawn into");
  }
  gl.bindFramebuffer(prevFb);
  if (restoreViewport) gl.viewport(prevViewport[0], prevViewport[1], prevViewport[2], prevViewport[3]);
}

bool Renderer::viewportOf(const Camera& cam, RenderTexture* target, Viewport& vp) const {
  int tw = render::screen().width, th = render::screen().height;
  if (target) {
    tw = target->width();
    th = target->height();
  }
  // Rounds the edges and not the width, so neighbouring cameras meet without gap or overlap. Two
  // halves of a 1281 pixel target split at 641: the left is 641 wide, the right 1281 - 641 = 640.
  auto px = [](float f, int size) {
    return static_cast<int>(std::lround(clampf(f, 0, 1) * static_cast<float>(size)));
  };
  vp.x = px(cam.rect.x, tw);
  vp.y = px(cam.rect.y, th);
  // At least one pixel, since viewOf() divides the width by the height.
  vp.w = std::max(1, px(cam.rect.x + cam.rect.z, tw) - vp.x);
  vp.h = std::max(1, px(cam.rect.y + cam.rect.w, th) - vp.y);
  return tw > 0 && th > 0;
}

Renderer::View Renderer::viewOf(Camera& cam, RenderTexture* target, const Viewport& vp) const {
  View v;
  Object& o = cam.object();
  Mat4 view = cam.drawnViewMatrix();
  // Taken from the camera's own rectangle, so a split screen is not stretched: the half of 1280 x
  // 720 that is 640 x 720 gives about 0.89.
  v.aspect = static_cast<float>(vp.w) / static_cast<float>(vp.h);
  v.viewProj = cam.projectionMatrix(v.aspect) * view;
  v.invViewProj = (cam.rayProjectionMatrix(v.aspect) * view).inverse();
  v.camPos = cam.drawnPosition();
  Quat rot = o.rotation();
  v.camRight = rot * Vec3::right();
  v.camUp = rot * Vec3::up();
  v.camForward = rot * Vec3::forward();
  if (Light* l = Light::active()) {
    v.lightDir = l->object().forward();
    // Intensity is multiplied into the colour here; the shaders get no separate value for it.
    v.lightColor = {l->color.r * l->intensity, l->color.g * l->intensity, l->color.b * l->intensity};
  } else {
    const render::Environment& env = render::environment();
    v.lightDir = env.sunDirection.normalized();
    v.lightColor = {env.sunColor.r * env.sunIntensity, env.sunColor.g * env.sunIntensity,
                    env.sunColor.b * env.sunIntensity};
  }
  v.sky = currentSky();
  // Distant surfaces fade into what lies behind them: the horizon when the sky is drawn, else the
  // background colour.
  v.fogColor = cam.clearFlags == Camera::Clear::Sky ? v.sky->horizon : cam.backgroundColor;
  v.intoTexture = target != nullptr;
  v.fieldOfView = cam.fieldOfView;
  v.orthographic = cam.orthographic;
  const render::Environment& env = render::environment();
  // Orthographic cameras are left out because drawShadowMap() sizes its area from the field of
  // view. shadowFbo_ is 0 when the shadow map could not be made.
  v.shadows = env.shadows && env.shadowStrength > 0 && env.shadowDistance > 0 && !v.intoTexture &&
              !v.orthographic && shadowFbo_ != 0;
  return v;
}

// Collected once per camera and used for both the pre-render and post-render calls, so a callback
// disabled in between still gets the second one. The pointers are borrowed: a callback must not
// destroy these components while the camera is drawn.
void Renderer::collectCallbacks(Camera& cam, Scratch& s) {
  s.callbacks.clear();
  for (auto& c : cam.object().components())
    if (auto* cb = dynamic_cast<RenderCallbacks*>(c.get()); cb && c->isActiveAndEnabled())
      s.callbacks.push_back(cb);
}

bool Renderer::bindTarget(RenderTexture* target, const Viewport& vp) {
  auto& gl = render::detail::glState();
  if (target) {
    if (!target->bindTarget()) return false;
  } else {
    gl.bindFramebuffer(screenFbo_);
  }
  gl.viewport(vp.x, vp.y, vp.w, vp.h);
  // Sets the rectangle without switching the test on; clearCamera() does that for its clears.
  glScissor(vp.x, vp.y, vp.w, vp.h);
  return true;
}

void Renderer::clearCamera(const Camera& cam, const View& v, const Viewport& vp) {
  (void)vp;
  // glClear ignores the viewport. Without the scissor test a camera with a part of the screen
  // would wipe the others' parts too.
  glEnable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  switch (cam.clearFlags) {
    case Camera::Clear::Sky:
      // The colour is not cleared, as the sky is painted over it.
      glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      drawSky(v);
      break;
    case Camera::Clear::Color:
      glClearColor(cam.backgroundColor.r, cam.backgroundColor.g, cam.backgroundColor.b,
                   cam.backgroundColor.a);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      break;
    // Keeps the colours of earlier cameras, so this one draws on top of them. With Nothing their
    // depth stays as well, and their surfaces can hide this camera's.
    case Camera::Clear::Depth:
      glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
      break;
    case Camera::Clear::Nothing:
      break;
  }
  glDisable(GL_SCISSOR_TEST);
}

void Renderer::drawScene(Camera& cam, const View& v, Scratch& s) {
  gather(cam, v, s);
  // Brings items with the same material and mesh next to each other, which is what batchEnd()
  // needs to join them. The pointers are compared for grouping; their order has no other meaning.
  std::sort(s.opaque.begin(), s.opaque.end(), [](const Item& a, const Item& b) {
    if (a.material->kind != b.material->kind) return a.material->kind < b.material->kind;
    if (a.material != b.material) return a.material < b.material;
    return a.mesh < b.mesh;
  });
  // Blending depends on order, so distance comes before batching here: equal items are joined only
  // where they happen to be neighbours.
  std::sort(s.transparent.begin(), s.transparent.end(),
            [](const Item& a, const Item& b) { return a.depth > b.depth; });

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_STENCIL_TEST);
  // A pixel that passes the depth test takes the stencil value of the surface drawn there: 1 for
  // the reflective floor, 0 for the rest. An object in front of the floor thereby sets its pixels
  // back to 0.
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  glDisable(GL_BLEND);
  setSurfaceFrame(v);
  drawSurfaces(v, s.opaque, false);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // See-through surfaces are still tested against the opaque depth but write none, so they do not
  // hide one another or the particles drawn later.
  glDepthMask(GL_FALSE);
  drawSurfaces(v, s.transparent, true);
  // Puts back the state that the callbacks, the particles and the next camera start from.
  glDisable(GL_STENCIL_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
}

void Renderer::drawParticlesOver(const View& v, uint32_t cullingMask) {
  // Particles last, so that a reflective floor's image, blended over the
  // floor after the surfaces, does not cover the smoke in front of it.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  drawParticles(v, cullingMask);
  // drawParticles() turns depth writing off; left off, it would also stop later depth clears.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

// ---------------- the sun's shadow map ----------------

bool Renderer::makeShadowMap() {
  glGenTextures(1, &shadowTex_);
  render::detail::glState().bindTexture(1, shadowTex_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_SHORT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Each lookup compares against the stored depth and blends the four
  // nearest results: the filter that softens the edges.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  render::detail::glState().bindFramebuffer(shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
  // The framebuffer has no colour image, so drawing and reading colour are turned off.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  render::detail::glState().bindFramebuffer(0);
  // Leaves shadowFbo_ at 0, the sign by which viewOf() turns shadows off for good on this context.
  if (!ok) releaseShadowMap();
  return ok;
}

void Renderer::releaseShadowMap() {
  auto& gl = render::detail::glState();
  if (shadowTex_) {
    // The record has to let go of the name before it is deleted: GL may give the same number to a
    // new texture, which would then pass for already bound.
    gl.forgetTexture(shadowTex_);
    glDeleteTextures(1, &shadowTex_);
  }
  if (shadowFbo_) {
    gl.forgetFramebuffer(shadowFbo_);
    glDeleteFramebuffers(1, &shadowFbo_);
  }
  shadowTex_ = shadowFbo_ = 0;
}

// Draws the casters' depth as seen from the sun and fills in the shadow fields of the view, which
// setSurfaceFrame() passes on. It leaves the shadow framebuffer and its viewport bound, so
// bindTarget() has to follow.
void Renderer::drawShadowMap(Camera& cam, View& v, Scratch& s) {
  const render::Environment& env = render::environment();
  // The part of the view within shadowDistance, held in a sphere: its size
  // does not change as the camera turns, so the map's texels stay the same
  // size and, moved only by whole texels, do not crawl along the edges.
  const float dist = std::min(env.shadowDistance, cam.farClipPlane);
  const float tanY = std::tan(v.fieldOfView * 0.5f * 3.14159265f / 180.0f), tanX = tanY * v.aspect;
  const float halfDist = dist * 0.5f;
  const Vec3 centre = v.camPos + v.camForward * halfDist;
  // The distance from the centre, half way along the range, to a far corner of the view. For 30 m,
  // a 60 degree field of view and an aspect of 16:9 it is the root of 15² + 30.8² + 17.3², about
  // 38.4 m.
  const float radius =
      std::sqrt(halfDist * halfDist + (dist * tanX) * (dist * tanX) + (dist * tanY) * (dist * tanY));
  const Vec3 dir = v.lightDir.normalized();
  // Looking almost straight up or down, the up axis is nearly parallel to the direction and gives
  // no usable roll, so forward is used in its place.
  const Quat rot = Quat::lookRotation(dir, std::fabs(dir.y) > 0.99f ? Vec3::forward() : Vec3::up());
  const float texel = 2 * radius / static_cast<float>(kShadowMapSize);
  // Rounds the centre down to whole texels in the light's own axes: with texels of 0.05 m, 1.23
  // becomes 1.20. The z axis runs along the light and does not shift the texel grid, so it is left
  // as it is.
  Vec3 lc = rot.inverse() * centre;
  lc.x = std::floor(lc.x / texel) * texel;
  lc.y = std::floor(lc.y / texel) * texel;
  const Vec3 snapped = rot * lc;
  // Casters up to this far towards the sun from the sphere still shadow it.
  constexpr float kAbove = 60.0f;
  // The eye is radius + kAbove from the centre, so a far plane at 2 * radius + kAbove ends exactly
  // at the far side of the sphere.
  const Vec3 eye = snapped - dir * (radius + kAbove);
  const Mat4 lightViewProj =
      Mat4::orthographic(-radius, radius, -radius, radius, 0.0f, 2 * radius + kAbove) * Mat4::view(eye, rot);
  Mat4 bias;  // clip space [-1, 1] to map coordinates [0, 1]
  bias.at(0, 0) = bias.at(1, 1) = bias.at(2, 2) = 0.5f;
  bias.at(0, 3) = bias.at(1, 3) = bias.at(2, 3) = 0.5f;
  v.shadowMatrix = bias * lightViewProj;
  v.shadowTexel = 1.0f / static_cast<float>(kShadowMapSize);
  v.shadowTexelMetres = texel;

  // Casters: shown opaque meshes that cast, inside the light's box.
  s.casters.clear();
  Vec4 planes[6];
  frustumPlanes(lightViewProj, planes);
  for (MeshRenderer* r : MeshRenderer::all()) {
    if (!r->castShadows || !r->isActiveAndEnabled()) continue;
    Object& o = r->object();
    // A layer outside 0 to 31 has no bit in the mask: it is drawn by every camera, and the range
    // test avoids an undefined shift.
    if (o.layer >= 0 && o.layer < 32 && !(cam.cullingMask & (1u << o.layer))) continue;
    Mesh* mesh = r->mesh.get();
    if (!mesh || mesh->indices().empty()) continue;
    Material* m = r->sharedMaterial().get();
    if (m && (!m->castsShadows || m->transparent() || m->kind == MaterialKind::Sky ||
              m->kind == MaterialKind::Unlit))
      continue;
    Mat4 model = o.drawnToWorld();
    Vec3 c = model.transformPoint(mesh->boundsCenter());
    // The lengths of the matrix columns are the scales along the three axes. The largest keeps the
    // sphere around the mesh under uneven scaling: scale (1, 3, 1) turns a radius of 0.5 into 1.5.
    float sx = Vec3{model.m[0], model.m[1], model.m[2]}.length();
    float sy = Vec3{model.m[4], model.m[5], model.m[6]}.length();
    float sz = Vec3{model.m[8], model.m[9], model.m[10]}.length();
    if (!sphereVisible(planes, c, mesh->boundsRadius() * std::max(sx, std::max(sy, sz)))) continue;
    // Depth and mirroring are not worked out for casters: the order does not matter to a depth
    // map, and with culling off neither does the winding, so mirrored casters can share a batch
    // with the rest.
    s.casters.push_back({r, m, mesh, model, 0, false});
  }
  std::sort(s.casters.begin(), s.casters.end(), [](const Item& a, const Item& b) { return a.mesh < b.mesh; });

  auto& gl = render::detail::glState();
  gl.bindFramebuffer(shadowFbo_);
  gl.viewport(0, 0, kShadowMapSize, kShadowMapSize);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Both faces: open meshes (decks, ramps of single triangles) cast too;
  // the slope-scaled offset keeps lit faces clear of their own depth.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  shadow_.use();
  glUniformMatrix4fv(hl.viewProj, 1, GL_FALSE, lightViewProj.m);
  auto& stats = render::detail::state().stats;
  for (size_t from = 0, to = 0; from < s.casters.size(); from = to) {
    to = batchEnd(s.casters, from, false);
    // A mesh that cannot be bound loses its whole batch, since all items in it use that mesh.
    if (!s.casters[from].mesh->bind()) continue;
    drawBatch(s.casters, from, to, hl.models);
    // Counted on top of drawCalls, which drawBatch() raises itself.
    stats.shadowDrawCalls++;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);
}

// Fills the opaque and see-through lists with what this camera can see. The items hold plain
// pointers and are good for this pass alone; the lists are emptied on the next use.
void Renderer::gather(Camera& cam, const View& v, Scratch& s) {
  s.opaque.clear();
  s.transparent.clear();
  Vec4 planes[6];
  frustumPlanes(v.viewProj, planes);
  Material& fallback = defaultMaterial();
  for (MeshRenderer* r : MeshRenderer::all()) {
    if (!r->isActiveAndEnabled()) continue;
    Object& o = r->object();
    if (o.layer >= 0 && o.layer < 32 && !(cam.cullingMask & (1u << o.layer))) continue;
    Mesh* mesh = r->mesh.get();
    if (!mesh || mesh->indices().empty()) continue;
    Material* m = r->sharedMaterial() ? r->sharedMaterial().get() : &fallback;
    if (m->kind == MaterialKind::Sky) continue;
    if (v.intoTexture && m->kind == MaterialKind::ReflectiveFloor) continue;  // a mirror does not see itself
    Mat4 model = o.drawnToWorld();
    Vec3 c = model.transformPoint(mesh->boundsCenter());
    float sx = Vec3{model.m[0], model.m[1], model.m[2]}.length();
    float sy = Vec3{model.m[4], model.m[5], model.m[6]}.length();
    float sz = Vec3{model.m[8], model.m[9], model.m[10]}.length();
    float radius = mesh->boundsRadius() * std::max(sx, std::max(sy, sz));
    if (!sphereVisible(planes, c, radius)) continue;
    // Depth is measured along the viewing direction to the centre of the bounds, so a large
    // see-through mesh is sorted as a whole.
    Item it{r, m, mesh, model, dot(c - v.camPos, v.camForward), mirrors(model)};
    (m->transparent() ? s.transparent : s.opaque).push_back(it);
  }
}

void Renderer::drawSky(const View& v) {
  const Material& m = *v.sky;
  sky_.use();
  glUniformMatrix4fv(kl.invViewProj, 1, GL_FALSE, v.invViewProj.m);
  uniformColor3(kl.horizon, m.horizon);
  uniformColor3(kl.zenith, m.zenith);
  uniformColor3(kl.ground, m.ground);
  uniformVec3(kl.sunDir, v.lightDir.normalized());
  uniformColor3(kl.sunColor, v.lightColor);
  // With the depth test and depth writes off, the cleared depth stays untouched and any surface
  // drawn later covers the sky.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glDepthMask(GL_TRUE);
  render::detail::state().stats.drawCalls++;
}

// Finds the end of the run starting at `from`, which must be a valid index. The run holds at least
// one item, so the calling loops move on. It is capped at kBatch because a draw's matrices go into
// one uniform array: with a cap of 32, 70 equal items would go out as 32, 32 and 6.
size_t Renderer::batchEnd(const std::vector<Item>& items, size_t from, bool sameMaterial) {
  const Item& first = items[from];
  size_t to = from + 1;
  while (to < items.size() && to - from < static_cast<size_t>(render::detail::shaders::kBatch) &&
         items[to].mesh == first.mesh && items[to].mirrored == first.mirrored &&
         (!sameMaterial || items[to].material == first.material))
    ++to;
  return to;
}

// Draws items [from, to) in one instanced call. The program that owns modelsLoc must be in use and
// the mesh of the first item bound; the others are assumed to share it, as batchEnd() ensures.
void Renderer::drawBatch(const std::vector<Item>& items, size_t from, size_t to, GLint modelsLoc) {
  const size_t n = to - from;
  models_.resize(n * 16);
  for (size_t k = 0; k < n; ++k) std::copy_n(items[from + k].model.m, 16, &models_[k * 16]);
  glUniformMatrix4fv(modelsLoc, static_cast<GLsizei>(n), GL_FALSE, models_.data());
  const Mesh& mesh = *items[from].mesh;
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(mesh.indices().size()), GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(n));
  auto& stats = render::detail::state().stats;
  stats.drawCalls++;
  stats.triangles += static_cast<int>(mesh.triangleCount() * n);
}

void Renderer::drawSurfaces(const View& v, std::vector<Item>& items, bool transparent) {
  (void)v;
  // These remember what the last batch set, so unchanged state is not sent again. They start with
  // values no batch can have, which makes the first batch set everything.
  const Material* lastMaterial = nullptr;
  Mesh* lastMesh = nullptr;
  int cull = -1, front = -1;
  for (size_t from = 0, to = 0; from < items.size(); from = to) {
    to = batchEnd(items, from, true);
    const Item& it = items[from];
    const Material& m = *it.material;
    if (&m != lastMaterial) {
      Color c = m.color();
      glUniform4f(sl.color, c.r, c.g, c.b, c.a);
      glUniform4f(sl.tiling, m.tiling.x, m.tiling.y, m.offset.x, m.offset.y);
      glUniform1f(sl.worldTiling, m.worldTiling);
      glUniform1f(sl.emission, m.emission);
      glUniform1i(sl.lit, m.kind == MaterialKind::Unlit ? 0 : 1);
      Texture* t = m.mainTexture().get();
      (t ? t : white_.get())->bind(0);
      // Marks the opaque reflective floor with 1 for drawQuad(). All else writes 0, see-through
      // floors included.
      render::detail::glState().stencilFunc(
          GL_ALWAYS, (m.kind == MaterialKind::ReflectiveFloor && !transparent) ? 1 : 0, 0xFF);
      lastMaterial = &m;
    }
    if (it.mesh != lastMesh) {
      if (!it.mesh->bind()) continue;
      lastMesh = it.mesh;
    }
    int wantCull = it.mesh->doubleSided ? 0 : 1;
    if (wantCull != cull) {
      wantCull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
      cull = wantCull;
    }
    // A mirrored placement reverses the winding on screen, so the front face is swapped; otherwise
    // culling would remove the visible side.
    int wantFront = it.mirrored ? 1 : 0;
    if (wantFront != front) {
      glFrontFace(it.mirrored ? GL_CW : GL_CCW);
      front = wantFront;
    }
    drawBatch(items, from, to, sl.models);
  }
}

// Gathers the particles of all systems this camera shows into one instanced draw. Leaves depth
// writing off and its vertex array bound; drawParticlesOver() puts both back.
void Renderer::drawParticles(const View& v, uint32_t cullingMask) {
  particleData_.clear();
  for (ParticleSystem* p : ParticleSystem::all()) {
    if (!p->isActiveAndEnabled() || p->particles().empty()) continue;
    int layer = p->object().layer;
    if (layer >= 0 && layer < 32 && !(cullingMask & (1u << layer))) continue;
    for (const ParticleSystem::Particle& q : p->particles()) {
      Color c = p->colorOf(q);
      float s = p->sizeOf(q);
      particleData_.insert(particleData_.end(),
                           {q.position.x, q.position.y, q.position.z, s, c.r, c.g, c.b, c.a});
    }
  }
  if (particleData_.empty()) return;
  size_t count = particleData_.size() / 8;
  particle_.use();
  glUniformMatrix4fv(pl.viewProj, 1, GL_FALSE, v.viewProj.m);
  uniformVec3(pl.camRight, v.camRight);
  uniformVec3(pl.camUp, v.camUp);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleInstances_);
  size_t bytes = particleData_.size() * sizeof(float);
  if (bytes > particleCapacity_) {
    // At least doubles, so a growing cloud does not need a larger buffer each frame: at 8192 bytes
    // (256 particles of 32 bytes), 300 particles need 9600 and the buffer becomes 16384.
    particleCapacity_ = std::max(bytes, particleCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity_), nullptr, GL_STREAM_DRAW);
  } else {
    // Asking for new storage of the same size lets the driver leave the old one to draws still
    // reading it, instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(particleCapacity_), nullptr,
                 GL_STREAM_DRAW);  // orphan
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), particleData_.data());
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(count));
  auto& stats = render::detail::state().stats;
  stats.drawCalls++;
  stats.particles += static_cast<int>(count);
}

// May be called in the middle of a camera pass or from an overlay, so the depth test, blending and
// culling are noted first and put back at the end.
void Renderer::drawQuad(const Material& m, const std::array<render::QuadCorner, 4>& corners) {
  GLboolean depth = glIsEnabled(GL_DEPTH_TEST), blend = glIsEnabled(GL_BLEND),
            cull = glIsEnabled(GL_CULL_FACE);
  float data[16];
  for (int i = 0; i < 4; ++i) {
    data[i * 4 + 0] = corners[i].position.x;
    data[i * 4 + 1] = corners[i].position.y;
    data[i * 4 + 2] = corners[i].uv.x;
    data[i * 4 + 3] = corners[i].uv.y;
  }
  quad_.use();
  glUniform1i(ql.tex, 0);
  bool floor = m.kind == MaterialKind::ReflectiveFloor;
  if (floor) {
    Texture* t = m.texture("_ReflectionTex").get();
    if (!t) return;  // nothing to blend yet
    t->bind(0);
    glUniform1i(ql.mode, 1);
    glUniform1f(ql.factor, m.getFloat("_reflectionFactor", 0.5f));
    glEnable(GL_STENCIL_TEST);
    // Blends only where the stencil holds 1, the floor pixels nothing opaque covers. Keeping the
    // stencil in all cases lets a second quad use the same marks.
    render::detail::glState().stencilFunc(GL_EQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  } else {
    Texture* t = m.mainTexture().get();
    (t ? t : white_.get())->bind(0);
    glUniform1i(ql.mode, 0);
    Color c = m.color();
    glUniform4f(ql.color, c.r, c.g, c.b, c.a);
  }
  // The quad lies flat over the viewport and has no depth of its own to compare, so the depth test
  // would hide it by chance.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(quadVao_);
  glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(data), data);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  render::detail::state().stats.drawCalls++;
  glBindVertexArray(0);
  if (floor) glDisable(GL_STENCIL_TEST);
  depth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
  blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
  cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
}

}  // namespace rf
