// The planar floor reflection: the mirror camera, its mirrored placement,
// the off-screen image and the mirrored full-screen quad.
#include "game/bike/reflection.h"

#include <array>

#include "engine/core/engine.h"
#include "engine/core/template.h"
#include "engine/render/material.h"
#include "engine/render/render.h"

namespace rf::game {

CameraPose mirrorAcross(const Object& plane, const CameraPose& pose) {
  // In the plane's space the mirror is y = 0: negate y there.
  Vec3 f = plane.inverseTransformDirection(pose.forward);
  Vec3 u = plane.inverseTransformDirection(pose.up);
  Vec3 p = plane.inverseTransformPoint(pose.position);
  f.y = -f.y;
  u.y = -u.y;
  p.y = -p.y;
  return {plane.transformPoint(p), plane.transformDirection(f), plane.transformDirection(u)};
}

void PlanarReflectionManager::load(FieldReader& r) {
  reflectionPlane = r.object("reflectionPlane");
  if (auto m = Material::fromField(r, "floorMaterial")) floorMaterial = m;
  reflectionFactor = r.number("reflectionFactor", reflectionFactor);
}

void PlanarReflectionManager::start() {
  Object* o = Engine::get().create("ReflectionCamera");
  Camera* cam = o->add<Camera>();
  cam->setEnabled(false);  // renders only when asked
  reflectionCam = cam;
  mainCamera = Camera::main();
  // Made once: a later change of screen size keeps this image.
  const render::Screen s = render::screen();
  renderTarget = std::make_shared<RenderTexture>(s.width, s.height, 24);
}

// The floor material is a shared asset: it lets go of this image (and the
// GPU memory behind it) when the reflection ends with its scene.
void PlanarReflectionManager::onDestroy() {
  if (floorMaterial && renderTarget && floorMaterial->texture("_ReflectionTex") == renderTarget)
    floorMaterial->setTexture("_ReflectionTex", nullptr);
}

void PlanarReflectionManager::update() {
  render::setGlobalFloat("_reflectionFactor", reflectionFactor);
}

void PlanarReflectionManager::placeReflectionCamera() {
  Camera* cam = reflectionCam.get();
  if (!mainCamera) mainCamera = Camera::main();
  Camera* main = mainCamera.get();
  Object* plane = reflectionPlane.get();
  if (!cam || !main || !plane) return;
  cam->copyFrom(*main);
  cam->targetTexture = nullptr;  // it renders into renderTarget only
  const Object& mo = main->object();
  const CameraPose m = mirrorAcross(*plane, {mo.position(), mo.forward(), mo.up()});
  Object& ro = cam->object();
  ro.setPosition(m.position);
  ro.lookAt(m.position + m.forward, m.up);
  // Only what stands on the main camera's side of the mirror is reflected:
  // the mirror camera, under the floor, must not draw the ground's sides and
  // whatever else lies between it and the floor.
  Vec3 n = plane->up();
  const Vec3 at = plane->position();
  if (dot(n, mo.position() - at) < 0) n = -n;
  cam->clipPlane = Vec4{n.x, n.y, n.z, -dot(n, at)};
}

void PlanarReflectionManager::onPostRender(Camera&) {
  placeReflectionCamera();
  Camera* cam = reflectionCam.get();
  if (!cam || !mainCamera || !reflectionPlane || !renderTarget || !floorMaterial) return;
  cam->renderInto(*renderTarget);
  // A camera turned to the mirrored placement sees the reflected scene
  // mirrored left-right: the quad flips it back.
  floorMaterial->setTexture("_ReflectionTex", renderTarget);
  const std::array<render::QuadCorner, 4> corners = {{
      {{0, 0}, {1, 0}},
      {{0, 1}, {1, 1}},
      {{1, 1}, {0, 1}},
      {{1, 0}, {0, 0}},
  }};
  render::drawQuad(*floorMaterial, corners);
}

}  // namespace rf::game
