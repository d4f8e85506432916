// Ridgeflip rendering: cameras, meshes, materials, the sky, one directional
// light with ambient, particles, the rider's animator, off-screen images, a
// quad with explicit texture coordinates, global shader values, and the
// overlay in which the UI draws. OpenGL ES 3.0 only (shaders in
// `#version 300 es`), so the same code runs on Android.
//
// Contract:
// - install() registers the components ("Camera", "MeshRenderer", "Light",
//   "Sky", "ParticleSystem", "Animator") and the default assets: meshes
//   "Box", "Wedge", "Cylinder", "Sphere", "Capsule", "Quad", "Plane";
//   textures "White", "Checker", "Grid"; materials "Default" and a neutral
//   palette (see defaultMaterialNames()) including the skies "SkyDay" and
//   "SkyDusk" and the floor "ReflectiveFloor"; a game adds its own with
//   addMaterials(). It works without any GL context: every
//   component keeps its data and logic headless (animator poses, particle
//   simulation, camera matrices); only drawing needs a context.
// - The platform makes a GL context current and calls attachContext(); from
//   then on a Renderer system draws each frame at the engine's render step:
//   every shown, enabled camera by depth (the sun's shadow map, sky or clear,
//   opaque surfaces batched by material and mesh, see-through ones far to near, particles),
//   each camera's RenderCallbacks, then the overlays in order. Meshes and
//   textures are uploaded once; a frame allocates nothing once warm.
// - Screen and canvas: screen() is the drawable size in pixels (and the
//   window size in window units, which differ on high-density displays);
//   headless it is the size the app was given (1280 x 720 by default). The UI
//   lays out on a 1280 x 720 reference canvas scaled to fit the drawable while
//   keeping its aspect, centred, with bars on the two sides that are left
//   over: canvasViewport() gives that rectangle. The 3D view fills the whole
//   drawable.
// - Coordinates: world as in math.h (left-handed view, +x screen-right).
//   Pixel coordinates of canvasViewport() have their origin
//   at the top-left, y down; quad and viewport coordinates (drawQuad,
//   Camera::rect) have theirs at the bottom-left, y up, as GL does.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"

namespace rf::render {

// Components and default assets; safe to call more than once.
void install();
std::vector<std::string> defaultMaterialNames();

// A material by name for a palette: colour, kind, a default texture by name
// ("Grid", "Checker"), world tiling (texture repeats per metre, 0: the mesh's
// own coordinates) and emission.
struct NamedMaterial {
  const char* name;
  Color color;
  MaterialKind kind = MaterialKind::Lit;
  const char* texture = nullptr;
  float worldTiling = 0;
  float emission = 0;
  bool castsShadows = true;
};
// Registers each as a material asset (after install(), whose textures they
// may name); a name already taken is replaced.
void addMaterials(const std::vector<NamedMaterial>& materials);

// --- the GL context (the platform's side) ---
// A GLES 3.0 context is current on this thread: start drawing each frame.
// Registers the Renderer system with the engine. Returns false with `error`
// set when the context cannot do what the renderer needs (shaders that do not
// compile, no GLES 3.0).
bool attachContext(std::string& error);
// Drops every GL object and the Renderer system (before the context dies).
void detachContext();
bool hasContext();
// The drawable's size in pixels and the window's in window units. The
// platform calls it at start and on every resize; headless apps call it once.
void setScreenSize(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight);

struct Screen {
  int width = 1280, height = 720;              // drawable, pixels
  int windowWidth = 1280, windowHeight = 720;  // window units (pointer events)
};
Screen screen();

constexpr float kCanvasWidth = 1280.0f;
constexpr float kCanvasHeight = 720.0f;
// The reference canvas on the drawable: a rectangle in pixels (origin
// top-left) and the canvas-to-pixel scale.
struct CanvasViewport {
  float x = 0, y = 0, width = 1280, height = 720;  // pixels
  float scale = 1;                                 // pixels per canvas unit
  int drawableWidth = 1280, drawableHeight = 720;
};
CanvasViewport canvasViewport();
// Canvas units (origin top-left of the canvas) <-> drawable pixels.
Vec2 canvasToPixel(Vec2 canvas);
Vec2 pixelToCanvas(Vec2 pixel);
// A pointer position in window units (SDL mouse events) to canvas units.
Vec2 windowToCanvas(Vec2 window);

// --- scene-wide settings ---
struct Environment {
  // Light used when no Light component shines: the direction light travels.
  Vec3 sunDirection = Vec3{-0.35f, -0.75f, 0.55f}.normalized();  // from above, left of the camera
  Color sunColor{1.0f, 0.96f, 0.90f};
  float sunIntensity = 1.0f;
  // Ambient from above and below (a soft hemisphere).
  Color ambientSky{0.46f, 0.52f, 0.60f};
  Color ambientGround{0.30f, 0.28f, 0.26f};
  // Distance fog towards the sky's horizon colour; fogEnd <= fogStart: off.
  float fogStart = 60.0f, fogEnd = 400.0f;
  // Shadows of the sun (a depth map from the light, filtered for soft
  // edges), cast by every shown opaque mesh whose renderer casts shadows,
  // onto every lit surface within shadowDistance metres of the camera (they
  // fade out over its last fifth). shadowStrength is the part of the direct
  // light a shadow takes away (0: none, 1: all). Cameras drawing into an
  // off-screen image draw no shadows.
  bool shadows = true;
  float shadowDistance = 30.0f;
  float shadowStrength = 0.72f;
};
Environment& environment();

// The sky drawn by cameras that clear with the sky: a Sky component in use
// wins, else this material (kind "sky"), else "SkyDay".
void setSkybox(std::shared_ptr<Material> sky);
std::shared_ptr<Material> skybox();

// Global shader values by name ("_reflectionFactor"); materials read them
// when they hold no value of their own.
void setGlobalFloat(const std::string& name, float value);
float globalFloat(std::string_view name, float def = 0);
bool hasGlobalFloat(std::string_view name);

// --- drawing outside the camera passes ---
// Draws after every camera, lowest order first, into the screen with the
// full drawable as viewport, depth test off and alpha blending on. Returns
// an id for removeOverlay. Not called without a GL context.
int addOverlay(std::function<void()> draw, int order = 0);
void removeOverlay(int id);

// A quad over the current viewport with explicit texture coordinates per
// corner: `position` in the unit square of the viewport (origin bottom-left),
// `uv` what the material's texture shows there. A "reflective floor"
// material blends "_ReflectionTex" over the floor's pixels; any other material
// draws its colour times its main texture. Nothing happens without GL.
struct QuadCorner {
  Vec2 position;
  Vec2 uv;
};
void drawQuad(const Material& material, const std::array<QuadCorner, 4>& corners);

// Draws every camera and overlay now (what the Renderer does each frame).
void renderFrame();
// Renders the current frame and writes it as PNG. Returns "" or what went
// wrong ("needs --render" without a context).
std::string screenshot(const std::string& pngFile);
// The current frame's pixels, RGBA8, top row first; empty without GL. (A
// multisampled window's frame is drawn again into an image to be read.)
std::vector<uint8_t> readScreen(int& width, int& height);
// Writes RGBA8 pixels (top row first) as PNG. Returns "" or what went wrong.
std::string writePng(const std::string& pngFile, int width, int height, const std::vector<uint8_t>& rgba);

struct FrameStats {
  int cameras = 0, drawCalls = 0, triangles = 0, particles = 0;
  // Of drawCalls: the shadow map's (one per shadow caster drawn).
  int shadowDrawCalls = 0;
  // GL calls a material switch made and those left out because the state
  // was already so (textures bound per unit, the stencil reference).
  int textureBinds = 0, textureBindsSkipped = 0, stencilCalls = 0, stencilCallsSkipped = 0;
};
FrameStats lastFrameStats();

}  // namespace rf::render
