// Drawing: the quads a frame builds, and pixels from an off-screen GLES
// context (skipped where no context can be made).
#include <GLES3/gl3.h>
#include <SDL.h>

#include <array>
#include <cstdlib>

#include "engine/render/render.h"
#include "engine/ui/draw.h"
#include "tests/unit/ui/fixture.h"

namespace rf::test {
namespace {

TEST_F(UiTest, DrawListFollowsTheHierarchyAndSkipsHiddenThings) {
  Object* canvas = ui::makeCanvas("C");
  ui::makePanel(canvas, "Back", Color::black());
  Image* fill = ui::makeImage(canvas, "Bar", {0.5f, 0.5f}, {0, 0}, {400, 40}, Color::green());
  fill->setFillAmount(0.25f);
  ui::makeImage(canvas, "Gone", {0.5f, 0.5f}, {0, 0}, {10, 10}, Color::white())->object().setActive(false);
  ui::makeImage(canvas, "Off", {0.5f, 0.5f}, {0, 0}, {10, 10}, Color::white())->setEnabled(false);
  ui::draw::List list;
  ui::draw::build(list, {1280, 720});
  ASSERT_EQ(list.vertices.size(), 8u) << "two quads: the hidden and the disabled image draw nothing";
  EXPECT_EQ(list.vertices[0].color[0], 0);
  EXPECT_EQ(list.vertices[4].color[1], 255) << "later siblings come later";
  // The bar fills its left quarter; its shape coordinates keep the whole bar.
  EXPECT_FLOAT_EQ(list.vertices[4].x, 440);
  EXPECT_FLOAT_EQ(list.vertices[5].x, 540);
  EXPECT_FLOAT_EQ(list.vertices[4].hw, 200);
  EXPECT_FLOAT_EQ(list.vertices[5].u, -100);
}

// An off-screen window with a GLES 3.0 context.
class GlDraw : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no SDL video: " << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    window_ = SDL_CreateWindow("ui", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!context_) GTEST_SKIP() << "no GLES context: " << SDL_GetError();
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  void TearDown() override {
    if (context_) {
      ui::releaseGl();
      SDL_GL_DeleteContext(context_);
    }
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    UiTest::TearDown();
  }
  // Pixel at (x, y) pixels from the bottom-left.
  static std::array<int, 4> pixel(int x, int y) {
    uint8_t p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
  }
  // 1600 x 720: the canvas grows to 1600 x 720 units, the reference's
  // 1280 x 720 centred in it.
  static constexpr int kW = 1600, kH = 720;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
};

TEST_F(GlDraw, ShapesAndTextLandWhereTheLayoutSays) {
  Object* canvas = ui::makeCanvas("C");
  ui::makePanel(canvas, "Back", {1, 0, 0, 1});
  ui::makeImage(canvas, "Dot", {0.5f, 0.5f}, {0, 0}, {200, 200}, {0, 1, 0, 1}, Shape::Circle);
  ui::makeText(canvas, "Word", "IIIIIIII", {0, 0}, {150, 50}, {300, 100}, 80, Color::white());
  ui::drawOverlay(kW, kH);
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(pixel(5, 360), (std::array<int, 4>{255, 0, 0, 255})) << "the panel reaches the screen's edge";
  EXPECT_EQ(pixel(1595, 700), (std::array<int, 4>{255, 0, 0, 255})) << "the panel fills the screen";
  EXPECT_EQ(pixel(800, 360), (std::array<int, 4>{0, 255, 0, 255})) << "the circle's centre";
  EXPECT_EQ(pixel(800 + 95, 360 + 95), (std::array<int, 4>{255, 0, 0, 255}))
      << "outside the circle, in its rect";
  // The text's rect, anchored bottom-left: x 0..300, y 0..100: some pixels are white.
  int white = 0;
  std::vector<uint8_t> px(300 * 100 * 4);
  glReadPixels(0, 0, 300, 100, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  for (size_t i = 0; i < px.size(); i += 4) white += px[i] > 240 && px[i + 1] > 240 && px[i + 2] > 240;
  EXPECT_GT(white, 500);
}

// Android loses the GL context in the background and makes a new one: the
// render module's detach lets the UI's objects go, and the UI makes new ones
// in the new context.
TEST_F(GlDraw, ANewContextGetsTheUisObjectsMadeAgain) {
  std::string why;
  ASSERT_TRUE(render::attachContext(why)) << why;
  Object* canvas = ui::makeCanvas("C");
  ui::makePanel(canvas, "Back", {1, 0, 0, 1});
  ui::drawOverlay(kW, kH);
  EXPECT_EQ(pixel(5, 360), (std::array<int, 4>{255, 0, 0, 255}));
  render::detachContext();
  SDL_GL_DeleteContext(context_);
  context_ = SDL_GL_CreateContext(window_);
  ASSERT_TRUE(context_) << SDL_GetError();
  ASSERT_TRUE(render::attachContext(why)) << why;
  glViewport(0, 0, kW, kH);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ui::drawOverlay(kW, kH);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(pixel(5, 360), (std::array<int, 4>{255, 0, 0, 255})) << "drawn in the new context";
  render::detachContext();
}

}  // namespace
}  // namespace rf::test
