// Textures, off-screen images and materials.
#include "engine/render/material.h"

#include <map>

#include "engine/core/assets.h"
#include "engine/core/template.h"
#include "engine/render/gl_state.h"
#include "engine/render/internal.h"

namespace rf {

using render::detail::contextGeneration;
using render::detail::contextLive;

// ---------------- Texture ----------------

Texture::Texture(int width, int height, Format format, std::vector<uint8_t> pixels)
    : width_(width), height_(height), format_(format), pixels_(std::move(pixels)) {
  // A buffer of the wrong length, empty included, is thrown away whole and replaced with 255s,
  // which gives white or fully opaque pixels. A 4 x 2 image wants 32 bytes as RGBA8 and 8 as
  // Alpha8. The casts come before the multiplication so that large sizes are not multiplied as
  // int.
  size_t want = static_cast<size_t>(width) * static_cast<size_t>(height) * (format == Format::RGBA8 ? 4 : 1);
  if (pixels_.size() != want) pixels_.assign(want, 255);
}

Texture::~Texture() {
  releaseTexture();
}

void Texture::releaseTexture() {
  // A name made in a context that is gone is dropped without a delete: in the current context the
  // same number could belong to another texture. forgetTexture comes first because GL may hand a
  // deleted name out again, and the state cache must not take the new texture for the old one.
  if (tex_ && contextLive(uploadedIn_)) {
    render::detail::glState().forgetTexture(tex_);
    glDeleteTextures(1, &tex_);
  }
  tex_ = 0;
  uploadedIn_ = 0;
}

// Touches no GL state, so it can run without a context; the next bind() uploads into the same GL
// name, even when the size has changed.
void Texture::setPixels(int width, int height, std::vector<uint8_t> pixels) {
  width_ = width;
  height_ = height;
  pixels_ = std::move(pixels);
  size_t want = static_cast<size_t>(width) * static_cast<size_t>(height) * (format_ == Format::RGBA8 ? 4 : 1);
  // Unlike the constructor, this keeps the bytes it was given: a short buffer is padded with 255
  // and a long one is cut off at the end.
  if (pixels_.size() != want) pixels_.resize(want, 255);
  dirty_ = true;
}

void Texture::bind(int unit) {
  // After a context change the old name means nothing, so a new one is made and the image is
  // uploaded again. This is why pixels_ is kept after an upload.
  if (!contextLive(uploadedIn_)) {
    tex_ = 0;
    dirty_ = true;
  }
  if (!tex_) glGenTextures(1, &tex_);
  // Has to come before the upload, since the glTex calls below act on the bound texture.
  render::detail::glState().bindTexture(unit, tex_);
  // The sampling flags (pointFilter, repeat, mipmaps) are read only past this point, so a change
  // to them takes effect with the next upload, not the next bind.
  if (!dirty_) return;
  // GL assumes rows padded to 4 bytes by default. An Alpha8 image 3 pixels wide has 3-byte rows,
  // and without this each row would be read one byte further off than the last.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (format_ == Format::RGBA8) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels_.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width_, height_, 0, GL_RED, GL_UNSIGNED_BYTE, pixels_.data());
    // Coverage as alpha over white, so the shader's tint x texture just works.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
  }
  // The minifying filter must match what was uploaded: GL's default one expects mipmaps, and a
  // texture without them would then count as incomplete. Point filtering turns mipmaps off
  // altogether.
  bool mips = mipmaps && !pointFilter;
  if (mips) glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  pointFilter ? GL_NEAREST : (mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, pointFilter ? GL_NEAREST : GL_LINEAR);
  GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  uploadedIn_ = contextGeneration();
  dirty_ = false;
}

std::shared_ptr<Texture> Texture::checker(int size, int cells, Color a, Color b) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  // Adding 0.5 rounds to the nearest byte instead of down: 0.5 becomes 127.5 + 0.5 = 128.
  auto byte = [](float v) { return static_cast<uint8_t>(clampf(v, 0, 1) * 255.0f + 0.5f); };
  // Both max calls guard a division: cells = 0 counts as 1, and more cells than pixels (size 4,
  // cells 8) would give a cell of 0 pixels, so it becomes 1.
  int cell = std::max(1, size / std::max(1, cells));
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The parity of column plus row picks the colour. With size 64 and cells 8 a cell is 8
      // pixels, so pixel (9, 0) is in column 1, row 0: the sum is odd, giving b.
      const Color& c = (((x / cell) + (y / cell)) % 2 == 0) ? a : b;
      uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = byte(c.r);
      p[1] = byte(c.g);
      p[2] = byte(c.b);
      p[3] = byte(c.a);
    }
  return std::make_shared<Texture>(size, size, Format::RGBA8, std::move(px));
}

// ---------------- RenderTexture ----------------

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : Texture(0, 0, Format::RGBA8), depthBits_(depthBits) {
  // The base was built as 0 x 0 so that it allocates no CPU pixels for an image the GPU fills; the
  // real size is set only now, at least 1 x 1.
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  repeat = false;
  mipmaps = false;
}

RenderTexture::~RenderTexture() {
  // The colour texture is not deleted here: ~Texture runs next and does it, which works only while
  // tex_ and uploadedIn_ keep their values.
  if (contextLive(uploadedIn_)) {
    render::detail::glState().forgetTexture(tex_);
    render::detail::glState().forgetFramebuffer(fbo_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
  }
  fbo_ = depth_ = 0;
}

// Creating the storage leaves this framebuffer bound and changes texture unit 0, so callers that
// must not disturb drawing save and restore the framebuffer themselves.
bool RenderTexture::ensure() {
  if (!render::hasContext()) return false;
  if (contextLive(uploadedIn_) && fbo_) return true;
  // These names belong to a context that is gone, or were never made, so they are reset without
  // being deleted.
  tex_ = fbo_ = depth_ = 0;
  glGenTextures(1, &tex_);
  render::detail::glState().bindTexture(0, tex_);
  // The null pointer reserves storage without filling it; the contents are undefined until
  // something is drawn or cleared.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &fbo_);
  render::detail::glState().bindFramebuffer(fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex_, 0);
  // The value of depthBits_ only switches the buffer on: 16 and 24 both get 24-bit depth with
  // 8-bit stencil.
  if (depthBits_ > 0) {
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width_, height_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }
  uploadedIn_ = contextGeneration();
  dirty_ = false;
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void RenderTexture::bind(int unit) {
  auto& gl = render::detail::glState();
  // The first use may happen in the middle of drawing to another target, and ensure() then binds
  // the new framebuffer. Without the restore, the draws that follow would land in this image.
  const GLuint fb = gl.framebuffer();
  ensure();
  gl.bindFramebuffer(fb);
  gl.bindTexture(unit, tex_);
}

bool RenderTexture::bindTarget() {
  // ensure() must run first: until then fbo_ can be 0, which is GL's name for the default
  // framebuffer.
  if (!ensure()) return false;
  render::detail::glState().bindFramebuffer(fbo_);
  return true;
}

std::vector<uint8_t> RenderTexture::readPixels() {
  std::vector<uint8_t> out;
  if (!render::hasContext()) return out;
  auto& gl = render::detail::glState();
  const GLuint fb = gl.framebuffer();
  if (bindTarget()) {
    out.resize(static_cast<size_t>(width_) * height_ * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  }
  // Restored even when bindTarget() failed, because ensure() may have changed the binding by then.
  gl.bindFramebuffer(fb);
  return out;
}

// ---------------- Material ----------------

bool parseMaterialKind(std::string_view name, MaterialKind& out) {
  // The match is exact, including case, and `out` is left untouched for an unknown name. Keep the
  // names in step with materialKindName.
  if (name == "lit")
    out = MaterialKind::Lit;
  else if (name == "unlit")
    out = MaterialKind::Unlit;
  else if (name == "sky")
    out = MaterialKind::Sky;
  else if (name == "reflective floor")
    out = MaterialKind::ReflectiveFloor;
  else
    return false;
  return true;
}

const char* materialKindName(MaterialKind kind) {
  switch (kind) {
    case MaterialKind::Lit:
      return "lit";
    case MaterialKind::Unlit:
      return "unlit";
    case MaterialKind::Sky:
      return "sky";
    case MaterialKind::ReflectiveFloor:
      return "reflective floor";
  }
  return "lit";
}

std::shared_ptr<Material> Material::clone() const {
  // The copy has its own maps, so setTexture or setFloat on it leaves the original alone. The
  // textures themselves are shared, so setPixels on one shows in both materials.
  auto m = std::make_shared<Material>(*this);
  m->name = name + " (Instance)";
  return m;
}

std::shared_ptr<Texture> Material::texture(std::string_view n) const {
  auto it = textures_.find(n);
  return it == textures_.end() ? nullptr : it->second;
}

void Material::setTexture(const std::string& n, std::shared_ptr<Texture> t) {
  // Null removes the entry, so the map never holds a null texture.
  if (t)
    textures_[n] = std::move(t);
  else
    textures_.erase(n);
}

float Material::getFloat(std::string_view n, float def) const {
  // The material's own value wins even when it is 0; only a missing name reaches the global value
  // and then `def`.
  if (auto it = floats_.find(n); it != floats_.end()) return it->second;
  return render::globalFloat(n, def);
}

bool Material::hasFloat(std::string_view n) const {
  // Looks only at the material's own values: this can be false while getFloat still finds a
  // global.
  return floats_.find(n) != floats_.end();
}

void Material::load(FieldReader& r) {
  if (r.has("kind")) {
    std::string k = r.string("kind");
    if (!parseMaterialKind(k, kind))
      r.fail("kind", "unknown material kind \"" + k + "\" (lit, unlit, sky, reflective floor)");
  }
  // An absent field passes the current value through as the default, so loading changes only what
  // the template names.
  color_ = r.color("color", color_);
  if (r.has("texture")) {
    std::string t = r.string("texture");
    auto tex = Assets::get<Texture>(t);
    if (!tex) r.fail("texture", "no texture named \"" + t + "\"");
    setMainTexture(tex);
  }
  tiling = r.vec2("tiling", tiling);
  offset = r.vec2("offset", offset);
  worldTiling = r.number("worldTiling", worldTiling);
  if (worldTiling < 0) r.fail("worldTiling", "must be 0 or more");
  // Out-of-range emission is clamped, not refused as a negative worldTiling is: 1.5 becomes 1.
  emission = clampf(r.number("emission", emission), 0, 1);
  horizon = r.color("horizon", horizon);
  zenith = r.color("zenith", zenith);
  ground = r.color("ground", ground);
  // Stored only when given, because a stored value would hide the global "_reflectionFactor" in
  // getFloat.
  if (r.has("reflectionFactor")) setFloat("_reflectionFactor", r.number("reflectionFactor"));
  castsShadows = r.boolean("castsShadows", castsShadows);
}

std::shared_ptr<Material> Material::fromField(FieldReader& r, const std::string& key) {
  const nlohmann::json* j = r.raw(key);
  // An absent field and an explicit null both give nullptr, which lets the caller keep the
  // material it has.
  if (!j || j->is_null()) return nullptr;
  if (j->is_string()) {
    std::string n = j->get<std::string>();
    auto m = Assets::get<Material>(n);
    if (!m) r.fail(key, "no material named \"" + n + "\"");
    return m;
  }
  if (!j->is_object()) r.fail(key, "expected a material name or an object of material fields");
  // Identical inline materials share one Material, so they batch together.
  static std::map<std::string, std::weak_ptr<Material>> inlineCache;
  // dump() writes compact text with sorted keys, so spacing and field order do not matter, but
  // number spelling does: 2 and 2.0 make two materials.
  std::string text = j->dump();
  // A hit returns the same object, so editing it changes each user of it. The cache holds weak
  // pointers: once the last user lets go, lock() fails and the material is built again.
  if (auto it = inlineCache.find(text); it != inlineCache.end())
    if (auto m = it->second.lock()) return m;
  auto m = std::make_shared<Material>();
  FieldReader sub(*j, "", "", r.templateRoot());
  try {
    m->load(sub);
    sub.finish();
  } catch (const TemplateError& e) {
    // Re-anchor the message ("<file>: /<field>: <what>") at this field.
    std::string what = e.what();
    std::string sub = "";
    // For key "material", ": /tiling: bad" loses its first 3 characters, leaving "tiling: bad";
    // that splits into "/tiling" and "bad", and the failure is reported at "material/tiling".
    if (auto p = what.find(": /"); p != std::string::npos) {
      what = what.substr(p + 3);
      if (auto q = what.find(": "); q != std::string::npos) {
        sub = "/" + what.substr(0, q);
        what = what.substr(q + 2);
      }
    }
    r.fail(key + sub, what);
  }
  m->name = "inline";
  // Stored only after load() and finish() have succeeded, so a material that failed halfway is
  // never shared.
  inlineCache[text] = m;
  return m;
}

}  // namespace rf
