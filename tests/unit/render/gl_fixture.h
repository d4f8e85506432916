// Render test helpers: a clean engine, and an off-screen GLES 3.0 context
// (SDL's offscreen driver) made once per process; pixel tests skip when no
// context can be made on this machine.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/engine.h"
#include "engine/render/render.h"

namespace rf::test {

constexpr int kW = 1280, kH = 720;

struct OffscreenGl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool ok = false;
  std::string why;

  static OffscreenGl& get() {
    static OffscreenGl g;
    static bool tried = false;
    if (!tried) {
      tried = true;
      g.open();
    }
    return g;
  }
  void open() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      why = std::string("SDL video: ") + SDL_GetError();
      return;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    window = SDL_CreateWindow("render test", 0, 0, kW, kH, SDL_WINDOW_OPENGL);
    if (!window) {
      why = std::string("window: ") + SDL_GetError();
      return;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
      why = std::string("GL context: ") + SDL_GetError();
      return;
    }
    render::install();
    render::setScreenSize(kW, kH, kW, kH);
    ok = render::attachContext(why);
  }
};

// A clean engine for every test; render settings back to their defaults.
class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    render::install();
    Engine::get().reset();
    render::setScreenSize(kW, kH, kW, kH);
    render::setSkybox(nullptr);
    render::environment() = render::Environment{};
  }
  void TearDown() override { Engine::get().reset(); }
};

// Pixel tests: skip without a context.
class PixelTest : public RenderTest {
 protected:
  void SetUp() override {
    OffscreenGl& g = OffscreenGl::get();
    if (!g.ok) GTEST_SKIP() << "no off-screen GLES 3.0 context: " << g.why;
    RenderTest::SetUp();
  }

  // Renders one frame and keeps its pixels (top row first).
  void frame() {
    Engine::get().frame(1.0 / 60.0);  // the Renderer system draws it
    px_ = render::readScreen(w_, h_);
  }
  struct Px {
    int r, g, b;
  };
  Px at(int x, int y) const {
    const uint8_t* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    return {p[0], p[1], p[2]};
  }
  static bool near(Px p, Px q, int tol = 6) {
    return std::abs(p.r - q.r) <= tol && std::abs(p.g - q.g) <= tol && std::abs(p.b - q.b) <= tol;
  }
  static Px of(Color c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
            static_cast<int>(c.b * 255 + 0.5f)};
  }

  // A camera at the origin looking along +z.
  static Camera* camera(float fov = 60) {
    Object* o = Engine::get().create("Camera");
    o->tag = "MainCamera";
    auto* c = o->add<Camera>();
    c->fieldOfView = fov;
    return c;
  }
  static MeshRenderer* shape(const char* mesh, std::shared_ptr<Material> m, Vec3 pos, Vec3 scale = {1, 1, 1},
                             Vec3 euler = {}) {
    Object* o = Engine::get().create(mesh);
    o->setPosition(pos);
    o->setLocalScale(scale);
    o->setEulerAngles(euler);
    auto* r = o->add<MeshRenderer>();
    r->mesh = Assets::get<Mesh>(mesh);
    r->setSharedMaterial(std::move(m));
    return r;
  }
  static std::shared_ptr<Material> unlit(Color c) {
    return std::make_shared<Material>(c, MaterialKind::Unlit);
  }

  std::vector<uint8_t> px_;
  int w_ = 0, h_ = 0;
};

}  // namespace rf::test
