// The Renderer system (internal): draws every camera and the overlays each
// frame while a GL context is attached.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/internal.h"

namespace rf {

class Renderer : public System {
 public:
  static Renderer* instance();

  bool init(std::string& error);
  void release();

  void render() override { renderFrame(); }
  void renderFrame();
  // Renders `cam` into `target` (nullptr: the camera's own target or the
  // screen), then runs its RenderCallbacks.
  void renderCamera(Camera& cam, RenderTexture* target);
  void drawQuad(const Material& material, const std::array<render::QuadCorner, 4>& corners);
  // The framebuffer that stands for the screen (0, or an image the frame is
  // captured into).
  void setScreenFramebuffer(GLuint fbo) { screenFbo_ = fbo; }

 private:
  struct Item {
    MeshRenderer* renderer;
    Material* material;
    Mesh* mesh;
    Mat4 model;
    float depth;
    bool mirrored;  // the placement flips handedness (front faces wind the other way)
  };
  struct Scratch {
    std::vector<Item> opaque, transparent, casters;
    std::vector<RenderCallbacks*> callbacks;
  };
  struct Viewport {
    int x = 0, y = 0, w = 1, h = 1;
  };
  struct View {
    Mat4 viewProj;
    Mat4 invViewProj;  // of the unclipped projection: the view rays (the sky)
    Vec3 camPos, camRight, camUp, camForward;
    Vec3 lightDir;
    Color lightColor;
    Color fogColor;
    Material* sky = nullptr;
    bool intoTexture = false;
    float fieldOfView = 60, aspect = 1;
    bool orthographic = false;
    // The sun's shadow map for this camera: world to map coordinates
    // ([0, 1] in x, y and depth), its texel in map units and in metres.
    bool shadows = false;
    Mat4 shadowMatrix;
    float shadowTexel = 0, shadowTexelMetres = 0;
  };

  // renderCamera's steps, in order.
  bool viewportOf(const Camera& cam, RenderTexture* target, Viewport& vp) const;
  View viewOf(Camera& cam, RenderTexture* target, const Viewport& vp) const;
  void collectCallbacks(Camera& cam, Scratch& s);
  void drawShadowMap(Camera& cam, View& v, Scratch& s);
  bool bindTarget(RenderTexture* target, const Viewport& vp);
  void clearCamera(const Camera& cam, const View& v, const Viewport& vp);
  void drawScene(Camera& cam, const View& v, Scratch& s);
  void drawParticlesOver(const View& v, uint32_t cullingMask);

  void gather(Camera& cam, const View& v, Scratch& s);
  void drawSky(const View& v);
  void drawSurfaces(const View& v, std::vector<Item>& items, bool transparent);
  // Draws items[from, to) (one mesh, kBatch at most) as one instanced call
  // with the placements in uniform `modelsLoc`.
  void drawBatch(const std::vector<Item>& items, size_t from, size_t to, GLint modelsLoc);
  // Where the batch that starts at `from` ends: the same mesh, material and
  // handedness, kBatch items at most.
  static size_t batchEnd(const std::vector<Item>& items, size_t from, bool sameMaterial);
  void drawParticles(const View& v, uint32_t cullingMask);
  void setSurfaceFrame(const View& v);

  void reportStats(const render::FrameStats& frame);
  render::FrameStats statsPeak_, statsTotal_;
  int statsFrames_ = 0;

  bool makeShadowMap();
  void releaseShadowMap();

  render::detail::Program surface_, sky_, quad_, particle_, shadow_;
  static constexpr int kShadowMapSize = 1024;
  GLuint shadowTex_ = 0, shadowFbo_ = 0;
  GLuint emptyVao_ = 0, quadVao_ = 0, quadVbo_ = 0;
  GLuint particleVao_ = 0, particleCorners_ = 0, particleInstances_ = 0;
  size_t particleCapacity_ = 0;
  std::vector<float> particleData_;
  std::vector<float> models_;
  std::vector<Camera*> cameras_;
  std::array<Scratch, 4> scratch_;
  GLuint screenFbo_ = 0;
  int depth_ = 0;  // nesting of renderCamera (a camera rendered from a callback)
  std::shared_ptr<Texture> white_;
};

}  // namespace rf
