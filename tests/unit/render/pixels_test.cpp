// Off-screen renders of tiny scenes, checked pixel by pixel.
#include <cstdio>
#include <fstream>
#include <set>

#include "tests/unit/render/gl_fixture.h"

namespace rf::test {
namespace {

TEST_F(PixelTest, BoxShowsItsColourAtTheCentreAndTheSkyAroundIt) {
  Camera* cam = camera();
  shape("Box", unlit({0.9f, 0.2f, 0.1f}), {0, 0, 5});
  frame();
  EXPECT_TRUE(near(at(kW / 2, kH / 2), of({0.9f, 0.2f, 0.1f}), 2));
  // The sky: the horizon colour level with the camera, nearer the zenith
  // colour at the top of the view (not upside down).
  auto sky = Assets::get<Material>("SkyDay");
  Px horizon = at(20, kH / 2), top = at(20, 0);
  EXPECT_TRUE(near(horizon, of(sky->horizon), 4));
  auto dist = [](Px a, Px b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); };
  EXPECT_LT(dist(top, of(sky->zenith)), dist(top, of(sky->horizon)));
  EXPECT_EQ(cam, Camera::main());
}

TEST_F(PixelTest, SeeThroughMaterialBlendsOverWhatIsBehindAndNotOverWhatIsInFront) {
  camera();
  shape("Quad", unlit({1, 1, 1}), {0, 0, 6}, {20, 20, 1});  // an opaque white wall
  shape("Quad", unlit({0, 0, 0, 0.5f}), {0, 0, 4});         // half see-through black in front
  shape("Quad", unlit({1, 0, 0, 0.5f}), {1.5f, 0, 8});      // see-through red behind the wall
  frame();
  EXPECT_TRUE(near(at(kW / 2, kH / 2), {128, 128, 128}, 3));
  Vec3 behind = Camera::main()->worldToScreenPoint({1.5f, 0, 8});
  EXPECT_TRUE(near(at(static_cast<int>(behind.x), kH - 1 - static_cast<int>(behind.y)), {255, 255, 255}, 2));
}

TEST_F(PixelTest, LitBoxHasFlatFacesAndTheFaceTowardsTheLightIsBrighter) {
  camera();
  // Turned 45 degrees about y: the left face looks away from the default
  // light (which travels towards -x), the right face towards it.
  shape("Box", Assets::get<Material>("White"), {0, 0, 4}, {1, 1, 1}, {0, 45, 0});
  frame();
  Vec3 l1 = Camera::main()->worldToScreenPoint({-0.2f, 0.1f, 3.5f});
  Vec3 l2 = Camera::main()->worldToScreenPoint({-0.15f, -0.2f, 3.55f});
  Vec3 r1 = Camera::main()->worldToScreenPoint({0.2f, 0.1f, 3.5f});
  auto pix = [&](Vec3 s) { return at(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y)); };
  Px left = pix(l1), left2 = pix(l2), right = pix(r1);
  EXPECT_TRUE(near(left, left2, 1)) << "one face, one colour";
  EXPECT_GT(right.r + right.g + right.b, left.r + left.g + left.b + 60);
}

TEST_F(PixelTest, SingleSidedShapesShowTheirFrontAndHideTheirBack) {
  struct Case {
    const char* mesh;
    Vec3 euler;
    bool visible;
  };
  const Case cases[] = {
      {"Quad", {0, 0, 0}, true},     // faces -z, towards the camera
      {"Quad", {0, 180, 0}, false},  // turned away
      {"Plane", {-90, 0, 0}, true},  // its +y face turned towards the camera
      {"Plane", {90, 0, 0}, false},
  };
  for (const Case& c : cases) {
    Engine::get().reset();
    camera()->clearFlags = Camera::Clear::Color;
    Camera::main()->backgroundColor = {0, 0, 0, 1};
    shape(c.mesh, unlit({0, 1, 0}), {0, 0, 3}, {1, 1, 1}, c.euler);
    frame();
    EXPECT_EQ(near(at(kW / 2, kH / 2), {0, 255, 0}, 2), c.visible)
        << c.mesh << " turned " << c.euler.x << "," << c.euler.y;
  }
}

TEST_F(PixelTest, CameraRendersIntoAnOffScreenImageAndLeavesTheScreenAlone) {
  camera();
  shape("Box", unlit({0, 0, 1}), {0, 0, 5});
  Object* o = Engine::get().create("Mirror");
  Camera* off = o->add<Camera>();
  off->setEnabled(false);  // renders only when asked
  off->clearFlags = Camera::Clear::Color;
  off->backgroundColor = {0, 1, 0, 1};
  off->fieldOfView = 20;
  frame();
  RenderTexture rt(64, 32, 24);
  off->renderInto(rt);
  std::vector<uint8_t> img = rt.readPixels();
  ASSERT_EQ(img.size(), 64u * 32u * 4u);
  auto rtAt = [&](int x, int y) {
    const uint8_t* p = &img[(static_cast<size_t>(y) * 64 + x) * 4];
    return Px{p[0], p[1], p[2]};
  };
  EXPECT_TRUE(near(rtAt(32, 16), {0, 0, 255}, 2));
  EXPECT_TRUE(near(rtAt(1, 1), {0, 255, 0}, 2));
  // The screen still shows the main camera's frame, with the full viewport.
  px_ = render::readScreen(w_, h_);
  EXPECT_TRUE(near(at(kW / 2, kH / 2), {0, 0, 255}, 2));
  EXPECT_FALSE(near(at(5, 5), {0, 255, 0}, 30));
}

// Draws the reflection quad after its camera, as a planar reflection does.
class ReflectionQuad : public Component, public RenderCallbacks {
 public:
  std::shared_ptr<Material> floor;
  void onPostRender(Camera&) override {
    // Mirrored left-right: screen corner (0,0) takes (1,0), (0,1) takes (1,1)...
    render::drawQuad(*floor, {{{{0, 0}, {1, 0}}, {{0, 1}, {1, 1}}, {{1, 1}, {0, 1}}, {{1, 0}, {0, 0}}}});
  }
};

TEST_F(PixelTest, ReflectiveFloorQuadBlendsTheMirroredImageOverTheFloorOnly) {
  Camera* cam = camera();
  auto floor = std::make_shared<Material>(Color{0.3f, 0.3f, 0.3f}, MaterialKind::ReflectiveFloor);
  // The "reflection": red on its left half, blue on its right.
  auto tex = std::make_shared<Texture>(2, 1, Texture::Format::RGBA8,
                                       std::vector<uint8_t>{255, 0, 0, 255, 0, 0, 255, 255});
  tex->pointFilter = true;
  tex->repeat = false;
  floor->setTexture("_ReflectionTex", tex);
  render::setGlobalFloat("_reflectionFactor", 1.0f);
  shape("Quad", floor, {-1.5f, 0, 4}, {2, 2, 1});    // floor on the left of the screen
  shape("Box", unlit({1, 1, 0}), {1.5f, 0, 4});      // a yellow box on the right
  shape("Box", unlit({0, 1, 0}), {-1.5f, 0.7f, 3});  // a green box in front of the floor
  cam->object().add<ReflectionQuad>()->floor = floor;
  frame();
  auto pix = [&](Vec3 w) {
    Vec3 s = cam->worldToScreenPoint(w);
    return at(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
  };
  // Floor pixels (left half of the screen) take the image's right half.
  EXPECT_TRUE(near(pix({-1.5f, -0.6f, 4}), {0, 0, 255}, 2));
  EXPECT_TRUE(near(pix({1.5f, 0, 3.5f}), {255, 255, 0}, 2));    // not the floor
  EXPECT_TRUE(near(pix({-1.5f, 0.7f, 2.5f}), {0, 255, 0}, 2));  // in front of the floor
  EXPECT_FALSE(near(at(20, 5), {0, 0, 255}, 40));               // the sky
  // Half strength from the material's own value: half floor, half image.
  floor->setFloat("_reflectionFactor", 0.5f);
  frame();
  Px half = pix({-1.5f, -0.6f, 4});
  EXPECT_NEAR(half.b, 128 + half.r, 6);
  EXPECT_GT(half.b, half.r + 60);
  render::setGlobalFloat("_reflectionFactor", 0.5f);
}

TEST_F(PixelTest, ScreenshotOfAFewBoxesIsAColourful1280By720Png) {
  Camera* cam = camera(40);
  cam->object().setPosition({0, 2, -6});
  cam->object().setEulerAngles({12, 0, 0});
  shape("Box", Assets::get<Material>("Ground"), {0, -0.5f, 10}, {40, 1, 40});
  shape("Box", Assets::get<Material>("Red"), {-2, 0.5f, 4}, {1, 1, 1}, {0, 30, 0});
  shape("Wedge", Assets::get<Material>("Wood"), {1, 0.5f, 5}, {2, 1, 1.5f});
  shape("Box", Assets::get<Material>("Glass"), {2.5f, 0.75f, 3}, {1, 1.5f, 1});
  frame();
  std::string file = testing::TempDir() + "render_shot.png";
  ASSERT_EQ(render::screenshot(file), "");
  std::ifstream in(file, std::ios::binary);
  std::vector<unsigned char> head(24);
  in.read(reinterpret_cast<char*>(head.data()), 24);
  ASSERT_TRUE(in);
  EXPECT_EQ(std::string(head.begin() + 1, head.begin() + 4), "PNG");
  auto be32 = [&](int o) { return (head[o] << 24) | (head[o + 1] << 16) | (head[o + 2] << 8) | head[o + 3]; };
  EXPECT_EQ(be32(16), 1280);
  EXPECT_EQ(be32(20), 720);
  std::set<uint32_t> colours;
  std::vector<uint8_t> px = render::readScreen(w_, h_);
  for (size_t i = 0; i < px.size(); i += 4) colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
  EXPECT_GT(colours.size(), 50u);
  std::remove(file.c_str());

  EXPECT_NE(render::screenshot("/nonexistent-folder/x.png").find("/nonexistent-folder/x.png"),
            std::string::npos);
}

TEST_F(PixelTest, OverlaysDrawOverTheCamerasUntilRemoved) {
  camera();
  auto red = std::make_shared<Material>(Color{1, 0, 0, 1}, MaterialKind::Unlit);
  // The left half of the drawable, bottom to top.
  int id = render::addOverlay([red] {
    render::drawQuad(*red, {{{{0, 0}, {0, 0}}, {{0.5f, 0}, {1, 0}}, {{0.5f, 1}, {1, 1}}, {{0, 1}, {0, 1}}}});
  });
  frame();
  EXPECT_TRUE(near(at(200, 100), {255, 0, 0}, 1));
  EXPECT_TRUE(near(at(600, 700), {255, 0, 0}, 1));
  EXPECT_FALSE(near(at(700, 100), {255, 0, 0}, 60)) << "only where the overlay drew";
  render::removeOverlay(id);
  frame();
  EXPECT_FALSE(near(at(200, 100), {255, 0, 0}, 60)) << "a removed overlay draws no more";
}

TEST_F(PixelTest, ParticlesDrawAsSoftBillboards) {
  Camera* cam = camera();
  cam->clearFlags = Camera::Clear::Color;
  cam->backgroundColor = {0, 0, 0, 1};
  Object* o = Engine::get().create("Smoke");
  o->setPosition({0, 0, 5});
  auto* ps = o->add<ParticleSystem>();
  ps->speed = 0;
  ps->radius = 0;
  ps->rate = 0;
  ps->burst = 1;
  ps->startSize = ps->endSize = 1;
  ps->startColor = ps->endColor = {1, 1, 1, 1};
  ps->play();
  frame();
  EXPECT_GT(at(kW / 2, kH / 2).g, 200);
  EXPECT_EQ(at(kW / 2, 10).g, 0);
  EXPECT_EQ(render::lastFrameStats().particles, 1);
}

}  // namespace
}  // namespace rf::test
