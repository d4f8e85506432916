// Textures, off-screen images and materials.
//
// Texture: RGBA8 (or one-channel alpha, for font atlases) pixels kept on the
// CPU and uploaded on first use or after setPixels. The first row in memory is
// what texture coordinate v = 0 samples (GL's convention).
//
// RenderTexture: an off-screen image a camera renders into (width x height
// pixels, optionally with a depth buffer of depthBits bits plus stencil).
// It is a Texture, so a material can sample it. GPU storage is made on first
// use; without a GL context it stays a plain description.
//
// Material: what a surface looks like. Kinds:
// - "lit" (default): colour x texture, Lambert-lit by the scene's directional
//   light plus ambient, fogged with distance;
// - "unlit": colour x texture as it stands;
// - "sky": a gradient from `horizon` to `zenith` (and `ground` below the
//   horizon) with a soft glow around the sun; used by setSkybox, not on meshes;
// - "reflective floor": drawn on a mesh it is a lit surface that marks its
//   visible pixels; drawn with render::drawQuad it blends its texture
//   "_ReflectionTex" at the quad's texture coordinates over exactly those
//   pixels, with the strength of the float "_reflectionFactor" (the
//   material's own value, else the global one, else 0.5): a planar
//   reflection blended in screen space.
// A material whose colour alpha is below 1 is see-through: it is drawn after
// every opaque surface, far to near, blended, without writing depth.
//
// Templates give a material by asset name ("Red") or inline:
//   "material": {"color": [r, g, b, a], "kind": "lit", "texture": "Checker",
//                "tiling": [u, v], "worldTiling": 0.5, "emission": 0.2,
//                "horizon": [...], "zenith": [...], "ground": [...]}
// worldTiling > 0 maps the texture by world position (that many repeats per
// unit) instead of the mesh's coordinates: stretched boxes keep square tiles.
// Inline materials with the same text share one Material.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace rf {

class FieldReader;

class Texture {
 public:
  enum class Format { RGBA8, Alpha8 };
  Texture() = default;
  // `pixels` holds width*height*4 bytes (RGBA8) or width*height (Alpha8);
  // empty gives a white (or opaque) image.
  Texture(int width, int height, Format format = Format::RGBA8, std::vector<uint8_t> pixels = {});
  virtual ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  Format format() const { return format_; }
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  // Replaces the pixels (same layout as the constructor); size may change.
  void setPixels(int width, int height, std::vector<uint8_t> pixels);
  // Nearest-pixel sampling instead of linear (pixel art, masks).
  bool pointFilter = false;
  // Repeat outside [0, 1] (default) or clamp to the edge.
  bool repeat = true;
  bool mipmaps = true;

  // Renderer bookkeeping: binds the GL texture to `unit`, uploading if
  // needed. Needs a current GL context.
  virtual void bind(int unit);

  // A procedural checker of two colours, `cells` squares per side.
  static std::shared_ptr<Texture> checker(int size, int cells, Color a, Color b);

 protected:
  int width_ = 0, height_ = 0;
  Format format_ = Format::RGBA8;
  std::vector<uint8_t> pixels_;
  uint32_t tex_ = 0;
  uint64_t uploadedIn_ = 0;
  bool dirty_ = true;
  void releaseTexture();
};

class RenderTexture : public Texture {
 public:
  RenderTexture(int width, int height, int depthBits = 24);
  ~RenderTexture() override;
  int depthBits() const { return depthBits_; }
  void bind(int unit) override;
  // Binds the framebuffer for drawing (creating it when needed); false
  // without a GL context or when the framebuffer is incomplete.
  bool bindTarget();
  // Reads the image back, RGBA8, row 0 at the bottom. Empty without GL.
  std::vector<uint8_t> readPixels();
  // The GL framebuffer (0 until first drawn into).
  uint32_t framebuffer() const { return fbo_; }

 private:
  bool ensure();
  int depthBits_;
  uint32_t fbo_ = 0, depth_ = 0;
};

enum class MaterialKind { Lit, Unlit, Sky, ReflectiveFloor };
// "lit", "unlit", "sky", "reflective floor"; false for an unknown name.
bool parseMaterialKind(std::string_view name, MaterialKind& out);
const char* materialKindName(MaterialKind kind);

class Material {
 public:
  Material() = default;
  explicit Material(Color color, MaterialKind kind = MaterialKind::Lit) : kind(kind), color_(color) {}
  // A copy with its own values (textures are shared).
  std::shared_ptr<Material> clone() const;

  std::string name;
  MaterialKind kind = MaterialKind::Lit;

  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  bool transparent() const { return color_.a < 1.0f; }

  // The main texture ("_MainTex"); nullptr means plain colour.
  std::shared_ptr<Texture> mainTexture() const { return texture("_MainTex"); }
  void setMainTexture(std::shared_ptr<Texture> t) { setTexture("_MainTex", std::move(t)); }
  // Named textures ("_MainTex", "_ReflectionTex", ...).
  std::shared_ptr<Texture> texture(std::string_view name) const;
  void setTexture(const std::string& name, std::shared_ptr<Texture> t);
  // Named floats; a name the material does not hold falls back to the
  // global value of that name (render::setGlobalFloat), then to `def`.
  float getFloat(std::string_view name, float def = 0) const;
  bool hasFloat(std::string_view name) const;
  void setFloat(const std::string& name, float v) { floats_[name] = v; }

  Vec2 tiling{1, 1};
  Vec2 offset{0, 0};
  float worldTiling = 0;  // > 0: texture by world position, repeats per unit
  float emission = 0;     // 0..1: how much of the colour shows regardless of light
  // Surfaces of this material cast the sun's shadows (where their renderer
  // does too). Off for the ground a level is built of: it only receives
  // them, and leaving it out keeps the shadow map to the bike and the props.
  bool castsShadows = true;
  // Sky colours.
  Color horizon{0.80f, 0.89f, 0.97f};
  Color zenith{0.24f, 0.50f, 0.86f};
  Color ground{0.55f, 0.60f, 0.62f};

  // Reads the inline form (see the header comment); unknown fields fail.
  void load(FieldReader& r);
  // A material from a template field that names an asset or holds an inline
  // material; nullptr when the field is absent. Throws TemplateError.
  static std::shared_ptr<Material> fromField(FieldReader& r, const std::string& key);

 private:
  Color color_{1, 1, 1, 1};
  std::map<std::string, std::shared_ptr<Texture>, std::less<>> textures_;
  std::map<std::string, float, std::less<>> floats_;
};

}  // namespace rf
