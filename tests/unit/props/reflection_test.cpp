// The floor reflection: the mirror camera's placement, the off-screen image
// made once, and (with a GL context) the mirrored image on the floor.
#include "game/bike/reflection.h"

#include "engine/render/material.h"
#include "tests/unit/props/fixture.h"
#include "tests/unit/render/gl_fixture.h"

namespace rf::game::test {
namespace {

Camera* mainCamera(Vec3 at, Vec3 euler) {
  Object* o = Engine::get().create("Main Camera");
  o->tag = "MainCamera";
  o->setPosition(at);
  o->setEulerAngles(euler);
  return o->add<Camera>();
}

PlanarReflectionManager* reflection(Object* plane, std::shared_ptr<Material> floor) {
  Object* carrier = Engine::get().create("ReflectionCarrier");
  carrier->add<Camera>()->cullingMask = 0;
  auto* r = carrier->add<PlanarReflectionManager>();
  r->reflectionPlane = plane;
  r->floorMaterial = std::move(floor);
  return r;
}

// Heading (about y, from +z towards +x) and pitch (up positive) of a
// direction, in degrees.
float heading(Vec3 d) {
  return std::atan2(d.x, d.z) * kRad2Deg;
}
float pitch(Vec3 d) {
  return std::asin(d.y / d.length()) * kRad2Deg;
}

TEST_F(PropsTest, MirrorCameraStandsAcrossThePlaneWithTheSameHeading) {
  struct Case {
    const char* what;
    Vec3 planeAt, planeEuler;
    Vec3 camAt, camEuler;
    Vec3 mirrorAt;
    float mirrorHeading, mirrorPitch;
  };
  const float h = 1.5f;
  const Case cases[] = {
      {"level plane at h, camera at h + 3 looking 20 down",
       {0, h, 0},
       {},
       {4, h + 3, -10},
       {20, 35, 0},
       {4, h - 3, -10},
       35,
       20},
      {"a wall at x = 2 facing -x, camera turned 30 towards it",
       {2, 0, 0},
       {0, 0, 90},
       {-1, 3, -10},
       {0, 30, 0},
       {5, 3, -10},
       -30,
       0},
  };
  for (const Case& c : cases) {
    Engine::get().reset();
    Object* plane = make("Plane");
    plane->setPosition(c.planeAt);
    plane->setEulerAngles(c.planeEuler);
    Camera* cam = mainCamera(c.camAt, c.camEuler);
    cam->fieldOfView = 41;
    auto* r = reflection(plane, nullptr);
    frames(1);
    ASSERT_EQ(r->main(), cam);
    r->placeReflectionCamera();
    Object& m = r->camera()->object();
    EXPECT_EQ(m.name, "ReflectionCamera");
    EXPECT_FALSE(r->camera()->enabled()) << "it renders only when asked";
    EXPECT_FLOAT_EQ(r->camera()->fieldOfView, 41) << "the main camera's settings";
    Vec3 p = m.position();
    EXPECT_NEAR(p.x, c.mirrorAt.x, 1e-4f) << c.what;
    EXPECT_NEAR(p.y, c.mirrorAt.y, 1e-4f) << c.what;
    EXPECT_NEAR(p.z, c.mirrorAt.z, 1e-4f) << c.what;
    EXPECT_NEAR(heading(m.forward()), c.mirrorHeading, 0.01f) << c.what;
    EXPECT_NEAR(pitch(m.forward()), c.mirrorPitch, 0.01f) << c.what;
    // Its up is the main camera's up mirrored too (below a level plane it
    // points downwards), so only left and right come out swapped.
    const CameraPose expect =
        mirrorAcross(*plane, {cam->object().position(), cam->object().forward(), cam->object().up()});
    EXPECT_NEAR(dot(m.up(), expect.up), 1, 1e-4f) << c.what;
    // It clips at the mirror and keeps the main camera's side.
    ASSERT_TRUE(r->camera()->clipPlane) << c.what;
    const Vec4 cp = *r->camera()->clipPlane;
    auto side = [&](Vec3 x) { return cp.x * x.x + cp.y * x.y + cp.z * x.z + cp.w; };
    EXPECT_NEAR(side(c.planeAt), 0, 1e-4f) << c.what;
    EXPECT_NEAR(side(c.camAt), -side(c.mirrorAt), 1e-3f) << c.what;
    EXPECT_GT(side(c.camAt), 0) << c.what;
  }
}

TEST_F(PropsTest, MirrorImageIsMadeOnceAtTheFirstScreenSize) {
  render::setScreenSize(800, 600, 800, 600);
  mainCamera({0, 3, -10}, {10, 0, 0});
  auto* r = reflection(make("Plane"), Assets::get<Material>("ReflectiveFloor"));
  r->reflectionFactor = 0.7f;
  frames(1);
  ASSERT_TRUE(r->target());
  const RenderTexture* first = r->target().get();
  render::setScreenSize(1280, 720, 1280, 720);
  frames(2);
  EXPECT_EQ(r->target().get(), first);
  EXPECT_EQ(first->width(), 800);
  EXPECT_EQ(first->height(), 600);
  EXPECT_EQ(first->depthBits(), 24);
  EXPECT_FLOAT_EQ(render::globalFloat("_reflectionFactor"), 0.7f);
  render::setGlobalFloat("_reflectionFactor", 0.5f);

  // The shared floor material holds the image only while the reflection lives.
  r->onPostRender(*r->camera());
  auto floor = Assets::get<Material>("ReflectiveFloor");
  EXPECT_EQ(floor->texture("_ReflectionTex"), r->target());
  Engine::get().destroy(&r->object());
  frames(1);
  EXPECT_FALSE(floor->texture("_ReflectionTex"));
}

// With a GL context: a red box on the left and a blue one on the right of a
// reflecting floor; under each, the floor shows its own box's colour.
class ReflectionPixels : public rf::test::PixelTest {};

TEST_F(ReflectionPixels, FloorShowsEachBoxMirroredUnderItself) {
  Camera* cam = camera(50);
  cam->object().setPosition({0, 2.5f, -6});
  cam->object().setEulerAngles({18, 0, 0});
  auto floor = std::make_shared<Material>(Color{0.25f, 0.25f, 0.25f}, MaterialKind::ReflectiveFloor);
  shape("Plane", floor, {0, 0, 4}, {14, 1, 14});
  Object* plane = Engine::get().create("Surface");
  shape("Box", unlit({1, 0, 0}), {-1.6f, 0.8f, 4}, {1, 1.6f, 1});
  shape("Box", unlit({0, 0, 1}), {1.6f, 0.8f, 4}, {1, 1.6f, 1});
  auto* r = cam->object().add<PlanarReflectionManager>();
  r->reflectionPlane = plane;
  r->floorMaterial = floor;
  r->reflectionFactor = 1;
  frame();
  frame();
  auto pix = [&](Vec3 w) {
    Vec3 s = cam->worldToScreenPoint(w);
    return at(static_cast<int>(s.x), rf::test::kH - 1 - static_cast<int>(s.y));
  };
  // The mirror image of a box's middle lies as deep under the floor as the
  // middle stands above it; the main camera sees it on the floor.
  Px underRed = pix({-1.6f, -0.8f, 4});
  Px underBlue = pix({1.6f, -0.8f, 4});
  EXPECT_GT(underRed.r, underRed.b + 100) << underRed.r << " " << underRed.g << " " << underRed.b;
  EXPECT_GT(underBlue.b, underBlue.r + 100) << underBlue.r << " " << underBlue.g << " " << underBlue.b;
  render::setGlobalFloat("_reflectionFactor", 0.5f);
}

}  // namespace
}  // namespace rf::game::test
