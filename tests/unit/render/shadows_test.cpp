// The sun's shadows, the shaders as the driver takes them and the GL state
// the renderer leaves out on material switches.
#include <string>

#include "engine/render/gl.h"
#include "engine/render/shaders.h"
#include "tests/unit/render/gl_fixture.h"

namespace rf::test {
namespace {

TEST_F(PixelTest, EveryShaderIsEssl300AndCompilesAndLinks) {
  using namespace render::detail::shaders;
  struct Pair {
    const char* name;
    const char* vs;
    const char* fs;
  };
  const Pair programs[] = {{"surface", kSurfaceVS, kSurfaceFS},
                           {"shadow", kShadowVS, kShadowFS},
                           {"sky", kSkyVS, kSkyFS},
                           {"quad", kQuadVS, kQuadFS},
                           {"particle", kParticleVS, kParticleFS}};
  for (const Pair& p : programs) {
    for (const char* src : {p.vs, p.fs})
      EXPECT_EQ(std::string(src).rfind("#version 300 es\n", 0), 0u) << p.name;
    render::GlProgram prog;
    std::string error;
    EXPECT_TRUE(prog.build(p.name, p.vs, p.fs, error)) << error;
    prog.release();
  }
}

// A white floor lit from straight above with a box held over it: the floor
// is darker under the box than beside it, and the edge of the shadow is a
// blend, not a step.
class ShadowTest : public PixelTest {
 protected:
  void SetUp() override {
    PixelTest::SetUp();
    if (IsSkipped()) return;
    render::environment().sunDirection = Vec3{0.0f, -1.0f, 0.05f}.normalized();
    render::environment().fogEnd = 0;  // no fog
    Camera* cam = camera(50);
    cam->object().setPosition({0, 6, -6});
    cam->object().setEulerAngles({45, 0, 0});
    shape("Box", Assets::get<Material>("White"), {0, -0.5f, 0}, {20, 1, 20});
    caster_ = shape("Box", Assets::get<Material>("White"), {0, 1.5f, 0}, {2, 0.4f, 2});
  }
  int brightness(Vec3 world) {
    Vec3 s = Camera::main()->worldToScreenPoint(world);
    Px p = at(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
    return p.r + p.g + p.b;
  }
  MeshRenderer* caster_ = nullptr;
};

TEST_F(ShadowTest, ABoxShadowsTheFloorUnderItWithASoftEdge) {
  frame();
  const int under = brightness({0, 0, 0}), beside = brightness({3.5f, 0, 0});
  EXPECT_LT(under + 150, beside) << "the floor under the box is in its shadow";
  // Across the shadow's edge (x = 1) the floor goes from dark to lit over
  // several pixels: some pixel near it lies between the two.
  Vec3 a = Camera::main()->worldToScreenPoint({0.8f, 0, 0}),
       b = Camera::main()->worldToScreenPoint({1.2f, 0, 0});
  bool between = false;
  for (int x = static_cast<int>(a.x); x <= static_cast<int>(b.x); ++x) {
    Px p = at(x, kH - 1 - static_cast<int>(a.y));
    const int v = p.r + p.g + p.b;
    between = between || (v > under + 30 && v < beside - 30);
  }
  EXPECT_TRUE(between) << "a soft edge";
  EXPECT_GT(render::lastFrameStats().shadowDrawCalls, 0);
}

TEST_F(ShadowTest, NoShadowFromARendererThatCastsNoneOrWhenShadowsAreOff) {
  caster_->castShadows = false;
  frame();
  EXPECT_NEAR(brightness({0.3f, 0, -0.3f}), brightness({3.5f, 0, 0}), 12);
  caster_->castShadows = true;
  render::environment().shadows = false;
  frame();
  EXPECT_NEAR(brightness({0.3f, 0, -0.3f}), brightness({3.5f, 0, 0}), 12);
  EXPECT_EQ(render::lastFrameStats().shadowDrawCalls, 0);
}

TEST_F(PixelTest, MaterialSwitchesBindEachTextureAndStencilValueOnlyWhenItChanges) {
  camera();
  // Eight materials of one texture, drawn as 24 boxes: the first switch
  // binds the texture, the seven after it find it bound.
  auto checker = Assets::get<Texture>("Checker");
  for (int i = 0; i < 24; ++i) {
    auto m = std::make_shared<Material>(Color{0.1f * static_cast<float>(i % 8), 0.5f, 0.5f});
    m->setMainTexture(checker);
    shape("Box", m, {-6.0f + 0.5f * static_cast<float>(i), 0, 12});
  }
  frame();
  const render::FrameStats st = render::lastFrameStats();
  EXPECT_GE(st.drawCalls, 24);
  // The checker once, the shadow map once (and once more at most when its
  // unit is taken back).
  EXPECT_LE(st.textureBinds, 3);
  EXPECT_GE(st.textureBindsSkipped, 7);
  EXPECT_LE(st.stencilCalls, 2) << "every surface here draws with the same stencil value";
}

}  // namespace
}  // namespace rf::test
