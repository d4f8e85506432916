// Cameras, the directional light and the sky component.
//
// Camera: looks along its object's forward (+z) with its up (+y); +x is
// screen-right (left-handed view). Every shown, enabled camera renders each
// frame, lowest `depth` first, into its targetTexture or the screen, over its
// normalised viewport `rect` (x, y, width, height; origin bottom-left). A
// disabled camera renders only when asked (renderInto). Template fields:
//   {"type": "Camera", "enabled": true, "fieldOfView": 30, "near": 0.3,
//    "far": 1000, "clear": "sky" | "color" | "depth" | "nothing",
//    "background": [r, g, b], "depth": 0, "orthographic": false,
//    "orthographicSize": 5, "rect": [x, y, w, h], "cullingMask": ["Default", ...]}
// fieldOfView is the vertical angle in degrees; orthographicSize is half the
// view's height in world units.
//
// RenderCallbacks: a component on a camera's object that also derives from it
// hears onPreRender / onPostRender around each render of that camera (a
// planar reflection renders another camera and draws a quad there).
//
// Light: a directional light shining along its object's forward; the first
// shown, enabled one lights the scene, else render::environment() does.
//   {"type": "Light", "color": [1, 0.96, 0.9], "intensity": 1}
//
// Sky: while shown and enabled, the scene's sky is this gradient.
//   {"type": "Sky", "horizon": [...], "zenith": [...], "ground": [...]}
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/object.h"

namespace rf {

class RenderTexture;
class Material;
class Camera;

class RenderCallbacks {
 public:
  virtual ~RenderCallbacks() = default;
  virtual void onPreRender(Camera&) {}
  virtual void onPostRender(Camera&) {}
};

class Camera : public Component {
 public:
  enum class Clear { Sky, Color, Depth, Nothing };

  Camera();
  ~Camera() override;

  float fieldOfView = 30.0f;  // degrees, vertical
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  Clear clearFlags = Clear::Sky;
  Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};
  float depth = 0;  // drawing order among cameras, lowest first
  bool orthographic = false;
  float orthographicSize = 5.0f;
  Vec4 rect{0, 0, 1, 1};                         // normalised viewport: x, y, width, height
  uint32_t cullingMask = 0xFFFFFFFFu;            // bit per layer
  std::shared_ptr<RenderTexture> targetTexture;  // null: the screen
  // A world-space plane (normal x, y, z and offset w: kept where
  // dot(normal, p) + w >= 0) that takes the near plane's place, so that a
  // mirror camera under a floor draws nothing between itself and the floor.
  // Used only while the camera stands on the plane's cut side.
  std::optional<Vec4> clipPlane;

  // The first enabled camera on a shown object tagged "MainCamera", else the
  // first enabled shown camera (creation order); nullptr when none.
  static Camera* main();
  // Every live camera, in creation order.
  static const std::vector<Camera*>& all();

  // Copies every setting (not the placement or the enabled flag).
  void copyFrom(const Camera& other);
  // Renders this camera now into `target` (enabled or not), then restores the
  // framebuffer and viewport that were bound. Does nothing without GL.
  void renderInto(RenderTexture& target);
  // Renders now into targetTexture or the current screen.
  void render();

  // Pixel size of what this camera draws into (its viewport rect applied).
  Vec2 pixelSize() const;
  float aspect() const;
  Mat4 viewMatrix() const;
  // Where the camera is drawn from this frame (its object's drawn position:
  // a follow camera names its target as its object's drawnWith), and the
  // view from there.
  Vec3 drawnPosition() const;
  Mat4 drawnViewMatrix() const;
  Mat4 projectionMatrix() const;
  Mat4 projectionMatrix(float aspect) const;
  // The projection without clipPlane: its inverse gives every pixel's view
  // ray from near to far (the oblique one's near and far points may lie
  // behind the camera).
  Mat4 rayProjectionMatrix(float aspect) const;
  // World point -> screen pixels (x right, y up from the bottom-left, z the
  // distance in front of the camera in world units).
  Vec3 worldToScreenPoint(Vec3 world) const;
  // Viewport point (0..1, origin bottom-left) at `distance` in front -> world.
  Vec3 viewportToWorldPoint(Vec3 viewport) const;

  void load(FieldReader& r) override;

 private:
  friend class Renderer;
  uint64_t order_;  // creation order
};

class Light : public Component {
 public:
  Light();
  ~Light() override;
  Color color{1.0f, 0.96f, 0.90f, 1.0f};
  float intensity = 1.0f;
  // The light shining on the scene now, nullptr when none.
  static Light* active();
  void load(FieldReader& r) override;
};

class Sky : public Component {
 public:
  Sky();
  ~Sky() override;
  Color horizon{0.80f, 0.89f, 0.97f};
  Color zenith{0.24f, 0.50f, 0.86f};
  Color ground{0.55f, 0.60f, 0.62f};
  // The sky material this component stands for (kept in step with the fields
  // each frame it is in use).
  const std::shared_ptr<Material>& material();
  static Sky* active();
  void load(FieldReader& r) override;

 private:
  std::shared_ptr<Material> material_;
};

}  // namespace rf
