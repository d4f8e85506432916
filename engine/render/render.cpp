// The render module's state and API: the context, screen and canvas, the
// environment, the sky, global values, overlays, the quad and screenshots.
#include "engine/render/render.h"

#include <algorithm>
#include <cmath>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/gl_state.h"
#include "engine/render/internal.h"
#include "engine/render/renderer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace rf::render {

namespace detail {

// The static is built on the first call, so code that runs before main can use it too, and all
// callers share the same instance.
State& state() {
  static State s;
  return s;
}

// Goes up by one each time a context goes live. 0 means that none ever has, which is why
// contextLive() refuses it.
uint64_t gGeneration = 0;  // constant-initialised, never destroyed
bool gLive = false;

// Lets an owner of GL objects ask whether the context they were made in still exists. Objects made
// in generation 1 fail the test once a second context has raised the counter to 2, so their old
// names are not used or deleted in a context where they may belong to something else.
bool contextLive(uint64_t generation) {
  return generation != 0 && gLive && generation == gGeneration;
}
// Going down leaves the generation as it is; gLive alone then makes contextLive() fail.
void setContext(bool live) {
  if (live) ++gGeneration;
  gLive = live;
  glState().invalidate();  // a new context knows nothing the old one was told
}

}  // namespace detail

uint64_t contextGeneration() {
  return detail::gGeneration;
}

int addContextUser(std::function<void()> release) {
  auto& st = detail::state();
  // Ids count up and are not handed out again after a removal, so a stale id cannot remove a later
  // user.
  const int id = st.nextContextUserId++;
  st.contextUsers.emplace_back(id, std::move(release));
  return id;
}

void removeContextUser(int id) {
  auto& users = detail::state().contextUsers;
  users.erase(std::remove_if(users.begin(), users.end(), [id](auto& u) { return u.first == id; }),
              users.end());
}

namespace {
// Returns 0 on failure, which GL never uses as a shader name, with the driver's log in `error`.
// The log is cut to the buffer; the zero fill and the byte held back keep it terminated.
GLuint compile(GLenum type, const char* src, const char* name, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {0};
    glGetShaderInfoLog(s, sizeof(buf) - 1, nullptr, buf);
    error = std::string("shader \"") + name + "\" (" + (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
            ") does not compile: " + buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

// On failure no shader or program made here is left behind. Expects no program to be held on
// entry, since id_ is overwritten, so call release() before building again.
bool GlProgram::build(const char* name, const char* vertex, const char* fragment, std::string& error) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, name, error);
  if (!vs) return false;
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, name, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  id_ = glCreateProgram();
  glAttachShader(id_, vs);
  glAttachShader(id_, fs);
  glLinkProgram(id_);
  // A shader deleted while attached stays until its program goes, so deleting the program later
  // frees all three.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(id_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048] = {0};
    glGetProgramInfoLog(id_, sizeof(buf) - 1, nullptr, buf);
    error = std::string("shader \"") + name + "\" does not link: " + buf;
    glDeleteProgram(id_);
    id_ = 0;
    return false;
  }
  // Locations belong to one linked program; those cached for an earlier one could point at other
  // uniforms.
  locs_.clear();
  return true;
}

void GlProgram::release() {
  if (id_) glDeleteProgram(id_);
  id_ = 0;
  locs_.clear();
}

// The answer -1, for a uniform the program lacks or the driver dropped, is cached as well. GL
// ignores writes to location -1, so callers need no test.
GLint GlProgram::loc(const char* uniform) {
  if (auto it = locs_.find(uniform); it != locs_.end()) return it->second;
  GLint l = glGetUniformLocation(id_, uniform);
  locs_[uniform] = l;
  return l;
}

using detail::state;

namespace {
std::unique_ptr<Renderer>& rendererRef() {
  static std::unique_ptr<Renderer> r;
  return r;
}
}  // namespace

// Detaches first, so a repeated call replaces the old renderer. The context is marked live before
// init() because GL objects are created there, and marked dead again on both failure paths.
bool attachContext(std::string& error) {
  detachContext();
  detail::setContext(true);
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!version || std::string(version).find("OpenGL ES 3") == std::string::npos) {
    error = std::string("the GL context is not OpenGL ES 3 (it reports \"") +
            (version ? version : "nothing") + "\")";
    detail::setContext(false);
    return false;
  }
  auto r = std::make_unique<Renderer>();
  // init() may fail after some programs were built, so release() runs here too; names still 0 are
  // ignored by GL's delete calls.
  if (!r->init(error)) {
    r->release();
    detail::setContext(false);
    return false;
  }
  // The engine gets a plain pointer while rendererRef() keeps the ownership. Moving the unique_ptr
  // does not move the Renderer, so the pointer stays good until detachContext() removes the
  // system.
  Engine::get().addSystem(r.get());
  rendererRef() = std::move(r);
  log::info(std::string("render: ") + version + ", " +
            reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  return true;
}

// Walks a copy of the user list, so a release function may add or remove users while it runs. The
// users stay registered and are called again at the next detach.
void detachContext() {
  // Every other owner of GL objects lets go while the context is current.
  if (detail::contextLive(contextGeneration()))
    for (auto& [id, release] : std::vector(detail::state().contextUsers)) release();
  auto& r = rendererRef();
  if (r) {
    // The engine must drop its pointer before reset() destroys the renderer.
    Engine::get().removeSystem(r.get());
    r->release();
    r.reset();
  }
  // Comes last: the releases above need contextLive() to hold while they delete their objects.
  detail::setContext(false);
}

// A live context is not enough: during attachContext() it is live before there is a renderer to
// draw with.
bool hasContext() {
  return detail::contextLive(detail::contextGeneration()) && rendererRef() != nullptr;
}

// Sizes are kept at 1 or more because the canvas conversions divide by the window size and by a
// scale made from the drawable size.
void setScreenSize(int dw, int dh, int ww, int wh) {
  Screen& s = state().screen;
  s.width = std::max(1, dw);
  s.height = std::max(1, dh);
  s.windowWidth = std::max(1, ww);
  s.windowHeight = std::max(1, wh);
}

Screen screen() {
  return state().screen;
}

// The smaller of the two ratios makes the whole canvas fit. A 2400 x 1080 drawable gives
// min(1.875, 1.5) = 1.5, so the canvas is 1920 x 1080 pixels with x = 240 and y = 0: a bar of 240
// pixels on the left and right.
CanvasViewport canvasViewport() {
  const Screen& s = state().screen;
  CanvasViewport v;
  v.drawableWidth = s.width;
  v.drawableHeight = s.height;
  v.scale =
      std::min(static_cast<float>(s.width) / kCanvasWidth, static_cast<float>(s.height) / kCanvasHeight);
  v.width = kCanvasWidth * v.scale;
  v.height = kCanvasHeight * v.scale;
  v.x = (static_cast<float>(s.width) - v.width) * 0.5f;
  v.y = (static_cast<float>(s.height) - v.height) * 0.5f;
  return v;
}

Vec2 canvasToPixel(Vec2 c) {
  CanvasViewport v = canvasViewport();
  return {v.x + c.x * v.scale, v.y + c.y * v.scale};
}

// Does not clamp: a pixel in a bar lands outside the canvas. With the 2400 x 1080 drawable, pixel
// x = 0 gives (0 - 240) / 1.5 = -160.
Vec2 pixelToCanvas(Vec2 p) {
  CanvasViewport v = canvasViewport();
  return {(p.x - v.x) / v.scale, (p.y - v.y) / v.scale};
}

// Goes through pixels, each axis by its own ratio. In a 1200 x 540 window over a 2400 x 1080
// drawable, (600, 270) becomes pixel (1200, 540) and then canvas (640, 360), the centre.
Vec2 windowToCanvas(Vec2 w) {
  const Screen& s = state().screen;
  Vec2 p{w.x * static_cast<float>(s.width) / static_cast<float>(s.windowWidth),
         w.y * static_cast<float>(s.height) / static_cast<float>(s.windowHeight)};
  return pixelToCanvas(p);
}

Environment& environment() {
  return state().environment;
}

void setSkybox(std::shared_ptr<Material> sky) {
  state().skybox = std::move(sky);
}
std::shared_ptr<Material> skybox() {
  return state().skybox;
}

void setGlobalFloat(const std::string& name, float value) {
  state().globals[name] = value;
}
float globalFloat(std::string_view name, float def) {
  auto& g = state().globals;
  auto it = g.find(name);
  return it == g.end() ? def : it->second;
}
bool hasGlobalFloat(std::string_view name) {
  return state().globals.find(name) != state().globals.end();
}

int addOverlay(std::function<void()> draw, int order) {
  auto& st = state();
  int id = st.nextOverlayId++;
  auto ov = std::make_shared<detail::Overlay>(detail::Overlay{id, order, std::move(draw)});
  // upper_bound puts the new overlay behind those of equal order, so equals draw in the order they
  // were added.
  auto at = std::upper_bound(st.overlays.begin(), st.overlays.end(), order,
                             [](int o, const std::shared_ptr<detail::Overlay>& x) { return o < x->order; });
  st.overlays.insert(at, std::move(ov));
  return id;
}

// renderFrame() draws from its own copy of the list, so an overlay removed by another during the
// overlay pass is still drawn in that frame.
void removeOverlay(int id) {
  auto& o = state().overlays;
  o.erase(std::remove_if(o.begin(), o.end(), [id](const auto& x) { return x->id == id; }), o.end());
}

void drawQuad(const Material& material, const std::array<QuadCorner, 4>& corners) {
  if (hasContext()) rendererRef()->drawQuad(material, corners);
}

void renderFrame() {
  if (hasContext()) rendererRef()->renderFrame();
}

std::vector<uint8_t> readScreen(int& width, int& height) {
  std::vector<uint8_t> out;
  width = height = 0;
  if (!hasContext()) return out;
  const Screen& s = state().screen;
  width = s.width;
  height = s.height;
  std::vector<uint8_t> raw(static_cast<size_t>(width) * height * 4);
  // GL_SAMPLE_BUFFERS describes the bound framebuffer, so the screen has to be bound before the
  // query.
  detail::glState().bindFramebuffer(0);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  if (samples > 0) {
    // A multisampled screen cannot be read back: draw the frame again into a
    // plain image of the same size and read that.
    RenderTexture image(width, height, 24);
    if (!image.bindTarget()) return {};
    // Sends whatever would go to the screen, overlays included, into the image. It must be set
    // back to 0 before the image is destroyed at the end of this block.
    rendererRef()->setScreenFramebuffer(image.framebuffer());
    rendererRef()->renderFrame();
    rendererRef()->setScreenFramebuffer(0);
    raw = image.readPixels();
    detail::glState().bindFramebuffer(0);
    // Width and height are already set here, so a caller has to test the pixels and not the size
    // to notice a failure.
    if (raw.empty()) return {};
  } else {
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  }
  out.resize(raw.size());
  // Turns the image over: with a height of 720, output row 0 is copied from raw row 719.
  size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)  // GL's first row is the bottom one
    std::copy_n(&raw[static_cast<size_t>(height - 1 - y) * row], row, &out[static_cast<size_t>(y) * row]);
  for (size_t i = 3; i < out.size(); i += 4) out[i] = 255;  // the screen is opaque
  return out;
}

std::string writePng(const std::string& pngFile, int width, int height, const std::vector<uint8_t>& rgba) {
  // The size test also catches the empty result of a failed readScreen(). A 1280 x 720 image must
  // hold exactly 3,686,400 bytes.
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * height * 4)
    return "no image to write to \"" + pngFile + "\"";
  if (!stbi_write_png(pngFile.c_str(), width, height, 4, rgba.data(), width * 4))
    return "cannot write \"" + pngFile + "\"";
  return "";
}

std::string screenshot(const std::string& pngFile) {
  if (!hasContext()) return "needs --render (no GL context to draw with)";
  renderFrame();
  int w = 0, h = 0;
  std::vector<uint8_t> px = readScreen(w, h);
  return writePng(pngFile, w, h, px);
}

FrameStats lastFrameStats() {
  return state().stats;
}

}  // namespace rf::render
