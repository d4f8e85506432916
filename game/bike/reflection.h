// The planar floor reflection. PlanarReflectionManager sits on a camera's
// object; after that camera has drawn, it renders the scene again from the
// main camera's placement mirrored across `reflectionPlane` (its local x-z
// plane), clipped at that plane so that only what stands on the main
// camera's side is reflected, into an off-screen image of screen size, hands
// the image to the floor's material as "_ReflectionTex" and draws it over the
// screen with a full-screen quad mirrored left-right; the floor material
// blends it over the floor's pixels with the strength of the global
// "_reflectionFactor".
//
// The carrying camera may be the main camera itself or a camera of the level
// that clears nothing and culls every layer, drawn after the main camera
// (higher depth): it then costs nothing but the reflection.
//
// Template fields: "reflectionPlane" (an object of the template),
// "floorMaterial" (a material asset name or an inline material: the floor's),
// "reflectionFactor" (default 0.5).
#pragma once

#include <memory>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/render/camera.h"

namespace rf {
class Material;
class RenderTexture;
}  // namespace rf

namespace rf::game {

// A camera placement: position and the two directions that turn it.
struct CameraPose {
  Vec3 position, forward, up;
};
// `pose` mirrored across the local x-z plane of `plane` (world in, world out).
CameraPose mirrorAcross(const Object& plane, const CameraPose& pose);

class PlanarReflectionManager : public Component, public RenderCallbacks {
 public:
  Ref<Object> reflectionPlane;
  std::shared_ptr<Material> floorMaterial;
  float reflectionFactor = 0.5f;

  // Made on the first frame.
  Camera* camera() const { return reflectionCam.get(); }
  Camera* main() const { return mainCamera.get(); }
  const std::shared_ptr<RenderTexture>& target() const { return renderTarget; }

  // Copies the main camera's settings to the mirror camera and moves it to
  // the mirrored placement (what each frame does before rendering it).
  void placeReflectionCamera();

  void start() override;
  void update() override;
  void onPostRender(Camera& cam) override;
  void onDestroy() override;
  void load(FieldReader& r) override;

 private:
  Ref<Camera> reflectionCam;
  Ref<Camera> mainCamera;
  std::shared_ptr<RenderTexture> renderTarget;
};

}  // namespace rf::game
