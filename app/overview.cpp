// --overview: the level's whole track rendered into one PNG.
#include "app/overview.h"

#include <algorithm>
#include <cmath>

#include "app/loop.h"
#include "engine/core/engine.h"
#include "engine/render/render.h"

namespace rf::app {

namespace {

constexpr int kSetUpFrames = 60;  // one second: the level is built and the bike placed
constexpr int kMaxWidth = 4096, kMinHeight = 256, kMaxHeight = 2048;

bool inTemplate(const Object& o) {
  const Object* r = &o;
  while (r->parent()) r = r->parent();
  const std::string& n = r->name;
  return n.size() > 7 && n.compare(n.size() - 7, 7, "(Clone)") == 0;
}

}  // namespace

std::string renderOverview(const Options& o, Platform& platform) {
  if (!platform.rendering()) return "--overview needs a GL context";
  Engine& eng = Engine::get();
  if (!o.scene.empty()) {
    if (!eng.hasScene(o.scene)) return "no scene \"" + o.scene + "\"";
    eng.loadSceneNow(o.scene);
  } else {
    if (eng.hasScene("GamePlay 1"))
      eng.loadSceneNow("GamePlay 1");
    else
      eng.loadSceneNow(0);
  }
  for (int i = 0; i < kSetUpFrames && !eng.quitRequested(); ++i) fixedFrame(platform);

  // Bounds of the instantiated templates' meshes (everything, when none).
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  for (int pass = 0; pass < 2 && lo.x > hi.x; ++pass)
    for (MeshRenderer* r : MeshRenderer::all()) {
      if (!r->isActiveAndEnabled() || !r->mesh || (pass == 0 && !inTemplate(r->object()))) continue;
      Mat4 m = r->object().localToWorld();
      Vec3 a = r->mesh->boundsMin(), b = r->mesh->boundsMax();
      for (int k = 0; k < 8; ++k) {
        Vec3 p = m.transformPoint({k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z});
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
    }
  if (lo.x > hi.x) return "the level shows nothing to draw";

  float w = std::max(hi.x - lo.x, 1.0f) * 1.04f, h = std::max(hi.y - lo.y, 1.0f) * 1.1f;
  int imgW = kMaxWidth;
  int imgH = std::clamp(static_cast<int>(std::lround(kMaxWidth * h / w)), kMinHeight, kMaxHeight);
  float aspect = static_cast<float>(imgW) / static_cast<float>(imgH);

  Object* camObj = eng.create("OverviewCamera");
  camObj->setPosition({(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, lo.z - 50});
  auto* cam = camObj->add<Camera>();
  cam->setEnabled(false);  // renders only into the image
  cam->orthographic = true;
  cam->orthographicSize = std::max(h * 0.5f, w * 0.5f / aspect);
  cam->nearClipPlane = 0.1f;
  cam->farClipPlane = (hi.z - lo.z) + 60;  // 10 past the level: the scene's far scenery stays out

  // No distance fog: seen from this far, the ends of a long track would fade
  // into the sky.
  render::Environment& env = render::environment();
  const float fogStart = env.fogStart, fogEnd = env.fogEnd;
  env.fogEnd = env.fogStart;
  RenderTexture image(imgW, imgH, 24);
  cam->renderInto(image);
  env.fogStart = fogStart;
  env.fogEnd = fogEnd;
  std::vector<uint8_t> px = image.readPixels();
  if (px.empty()) return "the overview image could not be drawn";
  std::vector<uint8_t> top(px.size());
  const size_t row = static_cast<size_t>(imgW) * 4;
  for (int y = 0; y < imgH; ++y)  // GL's first row is the bottom one
    std::copy_n(&px[static_cast<size_t>(imgH - 1 - y) * row], row, &top[static_cast<size_t>(y) * row]);
  for (size_t i = 3; i < top.size(); i += 4) top[i] = 255;
  return render::writePng(o.overview, imgW, imgH, top);
}

}  // namespace rf::app
