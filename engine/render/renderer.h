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
  };
  struct Scratch {
    std::vector<Item> opaque, transparent;
    std::vector<RenderCallbacks*> callbacks;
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
  };

  void gather(Camera& cam, const View& v, Scratch& s);
  void drawSky(const View& v);
  void drawSurfaces(const View& v, std::vector<Item>& items, bool transparent);
  void drawParticles(const View& v, uint32_t cullingMask);
  void setSurfaceFrame(const View& v);

  render::detail::Program surface_, sky_, quad_, particle_;
  GLuint emptyVao_ = 0, quadVao_ = 0, quadVbo_ = 0;
  GLuint particleVao_ = 0, particleCorners_ = 0, particleInstances_ = 0;
  size_t particleCapacity_ = 0;
  std::vector<float> particleData_;
  std::vector<Camera*> cameras_;
  std::array<Scratch, 4> scratch_;
  GLuint screenFbo_ = 0;
  int depth_ = 0;  // nesting of renderCamera (a camera rendered from a callback)
  std::shared_ptr<Texture> white_;
};

}  // namespace rf
