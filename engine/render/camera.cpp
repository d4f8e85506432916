// Camera, Light and Sky components.
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/layers.h"
#include "engine/core/template.h"
#include "engine/render/material.h"
#include "engine/render/render.h"
#include "engine/render/renderer.h"

namespace rf {

namespace {
// Keeps one list per component type of the live cameras, lights and skies, and turns a camera's
// fields into view and projection matrices. Constructors append to the list and destructors remove
// from it, so it stays in creation order and a lookup takes the first shown, enabled entry, with
// main() trying tagged cameras before that. A projection starts as rayProjectionMatrix, and
// obliqueNear then tilts its near plane onto clipPlane when the camera stands on the cut side.
// Drawing is handed to the Renderer and is skipped when there is none or no GL context.
template <class T>
std::vector<T*>& listOf() {
  static std::vector<T*> v;
  return v;
}
// Erase-remove keeps the remaining entries in creation order, which firstShown and Camera::main
// rely on.
template <class T>
void unlist(T* t) {
  auto& v = listOf<T>();
  v.erase(std::remove(v.begin(), v.end(), t), v.end());
}
template <class T>
T* firstShown() {
  for (T* t : listOf<T>())
    if (t->isActiveAndEnabled()) return t;
  return nullptr;
}
// Counts up from 1 and is not reused, so a camera made later has the larger number even after
// others are destroyed.
uint64_t nextCameraOrder = 1;
}  // namespace

// ---------------- Camera ----------------

Camera::Camera() : order_(nextCameraOrder++) {
  listOf<Camera>().push_back(this);
}
Camera::~Camera() {
  unlist(this);
}

// Returns the live list, not a copy: making or destroying a camera while looping over it
// invalidates the loop's iterators.
const std::vector<Camera*>& Camera::all() {
  return listOf<Camera>();
}

Camera* Camera::main() {
  for (Camera* c : listOf<Camera>())
    if (c->isActiveAndEnabled() && c->object().compareTag("MainCamera")) return c;
  return firstShown<Camera>();
}

// order_ stays the receiver's own. The target texture is shared, so both cameras then draw into
// the same one. A new setting has to be added here by hand.
void Camera::copyFrom(const Camera& o) {
  fieldOfView = o.fieldOfView;
  nearClipPlane = o.nearClipPlane;
  farClipPlane = o.farClipPlane;
  clearFlags = o.clearFlags;
  backgroundColor = o.backgroundColor;
  depth = o.depth;
  orthographic = o.orthographic;
  orthographicSize = o.orthographicSize;
  rect = o.rect;
  cullingMask = o.cullingMask;
  targetTexture = o.targetTexture;
  clipPlane = o.clipPlane;
}

void Camera::renderInto(RenderTexture& target) {
  if (Renderer* r = Renderer::instance(); r && render::hasContext()) r->renderCamera(*this, &target);
}

void Camera::render() {
  if (Renderer* r = Renderer::instance(); r && render::hasContext())
    r->renderCamera(*this, targetTexture.get());
}

Vec2 Camera::pixelSize() const {
  float w, h;
  if (targetTexture) {
    w = static_cast<float>(targetTexture->width());
    h = static_cast<float>(targetTexture->height());
  } else {
    w = static_cast<float>(render::screen().width);
    h = static_cast<float>(render::screen().height);
  }
  // At least one pixel each way, so aspect() never divides by zero. A 1280 x 720 target with a
  // rect 0.5 wide and 1 high gives 640 x 720.
  return {std::max(1.0f, w * rect.z), std::max(1.0f, h * rect.w)};
}

float Camera::aspect() const {
  Vec2 s = pixelSize();
  return s.x / s.y;
}

Mat4 Camera::viewMatrix() const {
  return Mat4::view(object().position(), object().rotation());
}

Vec3 Camera::drawnPosition() const {
  return object().drawnPosition();
}

Mat4 Camera::drawnViewMatrix() const {
  return Mat4::view(drawnPosition(), object().rotation());
}

Mat4 Camera::projectionMatrix() const {
  return projectionMatrix(aspect());
}

namespace {

// Row `r` of m as a vector.
Vec4 rowOf(const Mat4& m, int r) {
  return {m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)};
}
float dot4(Vec4 a, Vec4 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
// The plane `p` (a row vector) seen through the inverse of the map `inv`
// undoes: planes transform by the inverse of what points transform by.
Vec4 planeThrough(Vec4 p, const Mat4& inv) {
  // Component j is p dotted with column j of inv, that is, the row vector p times inv.
  return {dot4(p, {inv.at(0, 0), inv.at(1, 0), inv.at(2, 0), inv.at(3, 0)}),
          dot4(p, {inv.at(0, 1), inv.at(1, 1), inv.at(2, 1), inv.at(3, 1)}),
          dot4(p, {inv.at(0, 2), inv.at(1, 2), inv.at(2, 2), inv.at(3, 2)}),
          dot4(p, {inv.at(0, 3), inv.at(1, 3), inv.at(2, 3), inv.at(3, 3)})};
}
// Zero stays zero, so along an axis the plane does not lean towards, obliqueNear aims at the
// middle of the far plane instead of a corner.
float sign(float v) {
  return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f);
}

// Replaces the near plane of projection `m` by the view-space plane `c`
// (oblique near-plane clipping): the third row becomes lambda * c minus the
// fourth, so z + w >= 0 holds exactly where c is, and lambda puts the far
// plane through the frustum's far corner on the plane's side, keeping as much
// depth range as the tilt allows.
Mat4 obliqueNear(Mat4 m, Vec4 c) {
  Mat4 inv = m.inverse();
  Vec4 clip = planeThrough(c, inv);
  Vec4 q = inv * Vec4{sign(clip.x), sign(clip.y), 1, 1};
  Vec4 w = rowOf(m, 3);
  float cq = dot4(c, q);
  // The plane passes through the chosen far corner, so lambda would divide by almost zero; the
  // ordinary projection is kept.
  if (std::fabs(cq) < 1e-12f) return m;
  // At q the new third row must equal w, the far limit: lambda * cq - dot(w, q) = dot(w, q), which
  // gives this lambda.
  float lambda = 2 * dot4(w, q) / cq;
  m.at(2, 0) = lambda * c.x - w.x;
  m.at(2, 1) = lambda * c.y - w.y;
  m.at(2, 2) = lambda * c.z - w.z;
  m.at(2, 3) = lambda * c.w - w.w;
  return m;
}

}  // namespace

Mat4 Camera::rayProjectionMatrix(float a) const {
  // Code can set the fields without going through load's checks, so near is kept above zero and
  // far beyond near, or the depth range would collapse.
  float n = std::max(nearClipPlane, 1e-4f), f = std::max(farClipPlane, n + 1e-3f);
  if (orthographic) {
    float h = orthographicSize;
    // With orthographicSize 5 and aspect 2 the view spans -10 to 10 across and -5 to 5 up.
    return Mat4::orthographic(-h * a, h * a, -h, h, n, f);
  }
  return Mat4::perspective(clampf(fieldOfView, 0.01f, 179.0f), a, n, f);
}

Mat4 Camera::projectionMatrix(float a) const {
  Mat4 m = rayProjectionMatrix(a);
  if (!clipPlane) return m;
  // Moves the plane from world to view space. There c.w is the plane's value at the camera: for a
  // floor {0, 1, 0, 0} and a camera at height -3 it is -3, so the plane is used; at height 2 it is
  // 2, and the plain projection is returned.
  Vec4 c = planeThrough(*clipPlane, viewMatrix().inverse());
  // The camera (the view's origin) must be on the cut side, with the plane in
  // front: otherwise the plane would cut away what the camera looks at.
  if (c.w >= 0) return m;
  return obliqueNear(m, c);
}

// clipPlane does not disturb x and y, since obliqueNear rewrites only the depth row. Callers
// should check z: it is negative for a point behind the camera.
Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  Vec3 v = viewMatrix().transformPoint(world);
  Vec4 clip = projectionMatrix() * Vec4{v.x, v.y, v.z, 1};
  float w = orthographic ? 1.0f : (std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f);
  Vec2 size = pixelSize();
  // Undoes the viewport scaling to get the whole target's size, which the rect's offset is a
  // fraction of. With rect {0.5, 0, 0.5, 1} on 1280 x 720, a centred point lands at x = 0.5 * 1280
  // + 0.5 * 640 = 960.
  Vec2 full{size.x / std::max(rect.z, 1e-6f), size.y / std::max(rect.w, 1e-6f)};
  return {rect.x * full.x + (clip.x / w * 0.5f + 0.5f) * size.x,
          rect.y * full.y + (clip.y / w * 0.5f + 0.5f) * size.y, v.z};
}

Vec3 Camera::viewportToWorldPoint(Vec3 vp) const {
  float a = aspect();
  // Half the view's height at that distance; an orthographic view has the same height at every
  // distance. With a 90 degree field of view, distance 10 and aspect 2, viewport (1, 0.5) becomes
  // local (20, 0, 10).
  float hh = orthographic ? orthographicSize : std::tan(fieldOfView * kDeg2Rad * 0.5f) * vp.z;
  Vec3 local{(vp.x * 2 - 1) * hh * a, (vp.y * 2 - 1) * hh, vp.z};
  return object().position() + object().rotation() * local;
}

// Each read passes the current value as its default, so a field the template leaves out keeps what
// it had.
void Camera::load(FieldReader& r) {
  setEnabled(r.boolean("enabled", enabled()));
  fieldOfView = r.number("fieldOfView", fieldOfView);
  if (fieldOfView <= 0 || fieldOfView >= 180) r.fail("fieldOfView", "must be between 0 and 180 degrees");
  nearClipPlane = r.number("near", nearClipPlane);
  farClipPlane = r.number("far", farClipPlane);
  if (nearClipPlane <= 0) r.fail("near", "must be above 0");
  if (farClipPlane <= nearClipPlane) r.fail("far", "must be beyond near");
  if (r.has("clear")) {
    std::string c = r.string("clear");
    if (c == "sky")
      clearFlags = Clear::Sky;
    else if (c == "color")
      clearFlags = Clear::Color;
    else if (c == "depth")
      clearFlags = Clear::Depth;
    else if (c == "nothing")
      clearFlags = Clear::Nothing;
    else
      r.fail("clear", "expected sky, color, depth or nothing, not \"" + c + "\"");
  }
  backgroundColor = r.color("background", backgroundColor);
  depth = r.number("depth", depth);
  orthographic = r.boolean("orthographic", orthographic);
  orthographicSize = r.number("orthographicSize", orthographicSize);
  if (r.has("rect")) {
    std::vector<float> v = r.numbers("rect");
    if (v.size() != 4) r.fail("rect", "expected [x, y, width, height]");
    rect = {v[0], v[1], v[2], v[3]};
  }
  if (r.has("cullingMask")) {
    // A given list replaces the mask rather than adding to it, so an empty list leaves no layer.
    // Layers 0 and 3 give binary 1001, which is 9.
    cullingMask = 0;
    for (const std::string& n : r.strings("cullingMask")) {
      if (n == "Everything") {
        cullingMask = 0xFFFFFFFFu;
        continue;
      }
      int l = layers::byName(n);
      if (l < 0) r.fail("cullingMask", "no room for a layer named \"" + n + "\"");
      cullingMask |= 1u << l;
    }
  }
}

// ---------------- Light ----------------

Light::Light() {
  listOf<Light>().push_back(this);
}
Light::~Light() {
  unlist(this);
}
Light* Light::active() {
  return firstShown<Light>();
}

void Light::load(FieldReader& r) {
  setEnabled(r.boolean("enabled", enabled()));
  color = r.color("color", color);
  intensity = r.number("intensity", intensity);
}

// ---------------- Sky ----------------

Sky::Sky() {
  listOf<Sky>().push_back(this);
}
Sky::~Sky() {
  unlist(this);
}
Sky* Sky::active() {
  return firstShown<Sky>();
}

// The material is made once and the same pointer returned each time, so holders see later changes.
// The three colours are rewritten on each call, which overwrites edits made to them on the
// material itself.
const std::shared_ptr<Material>& Sky::material() {
  if (!material_) {
    material_ = std::make_shared<Material>(Color{}, MaterialKind::Sky);
    material_->name = "Sky";
  }
  material_->horizon = horizon;
  material_->zenith = zenith;
  material_->ground = ground;
  return material_;
}

void Sky::load(FieldReader& r) {
  setEnabled(r.boolean("enabled", enabled()));
  horizon = r.color("horizon", horizon);
  zenith = r.color("zenith", zenith);
  ground = r.color("ground", ground);
}

}  // namespace rf
