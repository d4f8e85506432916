// Render components without a GL context: cameras, materials, the animator,
// particles, the canvas viewport and template fields.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "tests/unit/render/gl_fixture.h"

namespace rf::test {
namespace {

using ComponentsTest = RenderTest;

// The canvas is 1280 x 720 units. One scale, the smaller of width / 1280 and height / 720, fits it
// whole into the window, and the spare pixels are split evenly between two opposite sides.
TEST_F(ComponentsTest, CanvasKeepsItsAspectWithBarsOnTheSpareSides) {
  struct Case {
    int w, h;
    float x, y, width, height, scale;
  };
  // For 2400 x 1080 the ratios are 1.875 and 1.5, so the scale is 1.5, the width 1280 * 1.5 = 1920
  // and x = (2400 - 1920) / 2 = 240. For 1024 x 768 they are 0.8 and about 1.07, so the height is
  // 576 and y = (768 - 576) / 2 = 96.
  const Case cases[] = {
      {1280, 720, 0, 0, 1280, 720, 1},
      {2560, 1440, 0, 0, 2560, 1440, 2},
      {2400, 1080, 240, 0, 1920, 1080, 1.5f},  // a long phone: bars left and right
      {1024, 768, 0, 96, 1024, 576, 0.8f},     // a squarer screen: bars top and bottom
  };
  for (const Case& c : cases) {
    render::setScreenSize(c.w, c.h, c.w, c.h);
    render::CanvasViewport v = render::canvasViewport();
    EXPECT_FLOAT_EQ(v.x, c.x) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(v.y, c.y) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(v.width, c.width) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(v.height, c.height) << c.w << "x" << c.h;
    EXPECT_FLOAT_EQ(v.scale, c.scale) << c.w << "x" << c.h;
    // The canvas's far corner goes to pixels and back, so both the offset and the scale must be
    // undone; a bar added on the way out but not taken off again would show here.
    Vec2 back = render::pixelToCanvas(render::canvasToPixel({1280, 720}));
    EXPECT_NEAR(back.x, 1280, 1e-3);
    EXPECT_NEAR(back.y, 720, 1e-3);
  }
  // A high-density window: pointer positions in window units.
  render::setScreenSize(2560, 1440, 1280, 720);
  // The window is half as dense as its pixels: (640, 360) is pixel (1280, 720), and the canvas
  // scale of 2 brings that back to (640, 360). Leaving out the window-to-pixel step would give
  // (320, 180).
  Vec2 c = render::windowToCanvas({640, 360});
  EXPECT_NEAR(c.x, 640, 1e-3);
  EXPECT_NEAR(c.y, 360, 1e-3);
}

// The lookup is repeated after each single change, so the answer has to follow the tag, the
// enabled flag and the object's active state as they are now.
TEST_F(ComponentsTest, MainCameraPrefersTheTaggedOneAndSkipsDisabledAndHidden) {
  Engine& e = Engine::get();
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* plain = e.create("Plain")->add<Camera>();
  EXPECT_EQ(Camera::main(), plain);
  Object* tagged = e.create("Tagged");
  tagged->tag = "MainCamera";
  Camera* mainCam = tagged->add<Camera>();
  EXPECT_EQ(Camera::main(), mainCam);
  mainCam->setEnabled(false);
  EXPECT_EQ(Camera::main(), plain);
  mainCam->setEnabled(true);
  // The camera itself is enabled again first, so it is the hidden object alone that takes it out
  // of the choice.
  tagged->setActive(false);
  EXPECT_EQ(Camera::main(), plain);
  plain->setEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(ComponentsTest, ScreenPointsAreLeftHandedWithXToTheRight) {
  Object* o = Engine::get().create("Cam");
  o->setPosition({0, 1, -10});
  Camera* cam = o->add<Camera>();
  // The camera stands at z = -10 and looks along +z, so a point at its own height and x lands in
  // the middle of a 1280 x 720 screen. The returned z is the distance ahead, here 10.
  Vec3 ahead = cam->worldToScreenPoint({0, 1, 0});
  EXPECT_NEAR(ahead.x, 640, 0.01);
  EXPECT_NEAR(ahead.y, 360, 0.01);
  EXPECT_NEAR(ahead.z, 10, 1e-4);
  EXPECT_GT(cam->worldToScreenPoint({1, 1, 0}).x, 640);  // +x is screen-right
  EXPECT_GT(cam->worldToScreenPoint({0, 2, 0}).y, 360);  // +y is up
  // Viewport coordinates run from 0 to 1 with y counted upwards: 0.75 * 1280 = 960 and 0.25 * 720
  // = 180. The third number is the distance ahead at which the world point is taken.
  Vec3 w = cam->viewportToWorldPoint({0.75f, 0.25f, 10});
  Vec3 back = cam->worldToScreenPoint(w);
  EXPECT_NEAR(back.x, 960, 0.05);
  EXPECT_NEAR(back.y, 180, 0.05);
}

// A clip plane takes the near plane's place for a camera on its cut side: a
// mirror camera 3 m under the floor y = 0 draws what is above the floor only.
TEST_F(ComponentsTest, ClipPlaneReplacesTheNearPlaneOnlyFromItsCutSide) {
  Object* o = Engine::get().create("Cam");
  o->setPosition({0, -3, -10});
  o->setEulerAngles({-10, 0, 0});  // a little upwards
  Camera* cam = o->add<Camera>();
  // The plane is (normal, offset), and a point's side is the sign of x * p.x + y * p.y + z * p.z +
  // w. Here that is just p.y: the camera at y = -3 is on the cut side, and what has y > 0 is kept.
  cam->clipPlane = Vec4{0, 1, 0, 0};
  // Depth after the divide by w: -1 is the near limit and 1 the far one, and a point outside that
  // range is not drawn. The check on w comes first because a point behind the camera would flip
  // the sign and make the depth meaningless.
  auto ndcZ = [&](Vec3 p) {
    Vec3 v = cam->viewMatrix().transformPoint(p);
    Vec4 c = cam->projectionMatrix(16.0f / 9) * Vec4{v.x, v.y, v.z, 1};
    EXPECT_GT(c.w, 0) << "in front of the camera";
    return c.z / c.w;
  };
  struct Case {
    const char* what;
    Vec3 at;
    float lo, hi;
  };
  // Points on the plane must come out at -1, where the near plane's would. The point 300 m away
  // checks that tilting the near plane does not push distant things past the far limit.
  const Case cases[] = {
      {"above the floor", {0, 1, 5}, -1, 1},
      {"far above the floor", {0, 60, 300}, -1, 1},
      {"under the floor, in front", {0, -1, 0}, -100, -1.001f},
      {"on the floor", {0, 0, 8}, -1.001f, -0.999f},
  };
  for (const Case& c : cases) {
    const float z = ndcZ(c.at);
    EXPECT_GE(z, c.lo) << c.what;
    EXPECT_LE(z, c.hi) << c.what;
  }
  // From the kept side the plane would cut away the view: the ordinary
  // projection then, as without a plane.
  o->setPosition({0, 3, -10});
  // Taken while the plane is still set; the reset that follows gives the plain matrix to compare
  // with, so the order matters.
  const Mat4 clipped = cam->projectionMatrix(16.0f / 9);
  cam->clipPlane.reset();
  const Mat4 plain = cam->projectionMatrix(16.0f / 9);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(clipped.m[i], plain.m[i]) << "element " << i;
}

TEST_F(ComponentsTest, MaterialInstanceIsTheObjectsOwnAndLeavesTheSharedOneAlone) {
  auto red = Assets::get<Material>("Red");
  // "Red" is an asset other objects share, so its colour is noted before the instance is
  // recoloured.
  Color before = red->color();
  auto* a = Engine::get().create("A")->add<MeshRenderer>();
  auto* b = Engine::get().create("B")->add<MeshRenderer>();
  a->setSharedMaterial(red);
  b->setSharedMaterial(red);
  // The first call gives this renderer a material of its own and puts it in place of the shared
  // one; later calls return that same instance.
  std::shared_ptr<Material> own = a->material();
  EXPECT_NE(own, red);
  EXPECT_EQ(a->material(), own) << "the instance is made once";
  own->setColor({0, 1, 0, 0.3f});
  EXPECT_EQ(red->color(), before);
  EXPECT_EQ(b->sharedMaterial(), red);
  EXPECT_EQ(a->sharedMaterial(), own) << "the renderer draws with its instance";
  EXPECT_TRUE(own->transparent());
  a->setSharedMaterial(red);
  EXPECT_FALSE(a->hasOwnMaterial());
  // `own` still holds the old instance, so the new one cannot reuse its address and the comparison
  // is a real one.
  EXPECT_NE(a->material(), own) << "a new instance after a material was put in place";
}

// A float is looked up in the material first, then among the global values, and last comes the
// fallback the caller passes.
TEST_F(ComponentsTest, MaterialFloatsFallBackToGlobalValues) {
  Material m;
  EXPECT_FLOAT_EQ(m.getFloat("_reflectionFactor", 0.5f), 0.5f);
  render::setGlobalFloat("_reflectionFactor", 0.8f);
  EXPECT_FLOAT_EQ(m.getFloat("_reflectionFactor", 0.5f), 0.8f);
  m.setFloat("_reflectionFactor", 0.2f);
  EXPECT_FLOAT_EQ(m.getFloat("_reflectionFactor", 0.5f), 0.2f);
  // Global values outlive this test's material, so it is set back to 0.5, the number the first
  // expectation reads whether or not a global is set.
  render::setGlobalFloat("_reflectionFactor", 0.5f);
}

TEST_F(ComponentsTest, AnimatorBlendsPartsTowardsThePoseOfEachTrueParameter) {
  Object* rider = Engine::get().create("Character");
  Object* torso = Engine::get().create("Torso", rider);
  Object* legs = Engine::get().create("Legs", rider);
  torso->setLocalPosition({0, 1, 0});
  legs->setLocalEulerAngles({0, 0, 10});
  auto* an = rider->add<Animator>();
  an->blendTime = 0.2f;
  // Each pose names the parameter that drives it, then its parts with a rotation in degrees and an
  // offset, both added to the part's rest placement. The last number is the starting weight.
  an->poses = {{"varOne", {{"Torso", {30, 0, 0}, {0, 0, 0.2f}}}, 0},
               {"varTwo", {{"Torso", {-20, 0, 0}, {0, 0, -0.1f}}}, 0}};
  Quat legsBefore = legs->localRotation();
  an->step(0);  // binds the parts at their rest placement

  an->setBool("varOne", true);
  EXPECT_TRUE(an->getBool("varOne"));
  EXPECT_FALSE(an->getBool("never set"));
  // The weight moves evenly over blendTime: 0.1 / 0.2 = 0.5, and half of 30 degrees is 15.
  an->step(0.1f);
  EXPECT_NEAR(an->poseWeight("varOne"), 0.5f, 1e-5);
  EXPECT_NEAR(torso->localEulerAngles().x, 15, 1e-3);
  an->step(0.5f);  // fully in, and no further
  EXPECT_NEAR(an->poseWeight("varOne"), 1.0f, 1e-6);
  EXPECT_NEAR(torso->localEulerAngles().x, 30, 1e-3);
  // The offset adds to the rest position (0, 1, 0), giving (0, 1, 0.2); the height of 1 must
  // survive.
  EXPECT_NEAR(torso->localPosition().z, 0.2f, 1e-5);
  EXPECT_NEAR(torso->localPosition().y, 1, 1e-5);

  // Switching parameters blends out one pose while the other blends in.
  an->setBool("varOne", false);
  an->setBool("varTwo", true);
  an->step(1.0f);
  // Euler angles may read back as 340 instead of -20. Adding 180, wrapping and taking 180 off
  // brings either into -180..180: 340 + 180 = 520, wrapped 160, less 180 is -20.
  EXPECT_NEAR(wrap360(torso->localEulerAngles().x + 180) - 180, -20, 1e-3);
  EXPECT_NEAR(torso->localPosition().z, -0.1f, 1e-5);
  an->setBool("varTwo", false);
  an->step(1.0f);
  EXPECT_NEAR(wrap360(torso->localEulerAngles().x + 180) - 180, 0, 1e-3);
  EXPECT_EQ(legs->localRotation(), legsBefore) << "a part no pose names is never touched";
}

// Counts calls of its event method.
class EventCounter : public Component {
 public:
  int calls = 0;
  void Boom() { ++calls; }
};

TEST_F(ComponentsTest, AnimatorClipMovesItsTrackAndFiresEventsOncePerPass) {
  // The clip names its event as text, so the method has to be registered under the component's
  // type before the clip can call it.
  Registry::add<EventCounter>("EventCounter").method<&EventCounter::Boom>();
  Object* o = Engine::get().create("Piece");
  auto* counter = o->add<EventCounter>();
  auto* an = o->add<Animator>();
  an->clipLength = 1;
  an->clipLoop = true;
  // "." is the animator's own object. Its x goes from 0 at time 0 to 2 at time 1, so a quarter of
  // a second gives 0.5.
  an->tracks = {{".", {{0, {0, 0, 0}, {}}, {1, {2, 0, 0}, {}}}}};
  an->events = {{0.5f, "Boom"}};
  an->step(0.25f);
  EXPECT_NEAR(o->localPosition().x, 0.5f, 1e-5);
  EXPECT_EQ(counter->calls, 0);
  // The clip time goes 0.25, 0.75, 0.25 (wrapped from 1.25), 0.55. The event at 0.5 is crossed by
  // the second and the fourth step only, which makes two calls.
  an->step(0.5f);
  EXPECT_EQ(counter->calls, 1);
  an->step(0.5f);  // wraps to 0.25 without passing 0.5 again
  EXPECT_EQ(counter->calls, 1);
  an->step(0.3f);
  EXPECT_EQ(counter->calls, 2);
  an->clipLoop = false;
  // From 0.55 the long step stops at the end of the clip; the event is already behind, so the
  // count stays at 2.
  an->step(5);
  EXPECT_NEAR(o->localPosition().x, 2, 1e-5) << "a clip that does not loop holds its last key";
  an->step(5);
  EXPECT_EQ(counter->calls, 2);
  // Held, it writes the part no more (physics takes a write for a move).
  const uint64_t held = o->placementVersion();
  an->step(0.1f);
  EXPECT_EQ(o->placementVersion(), held);
  EXPECT_NEAR(o->localPosition().x, 2, 1e-5);
}

TEST_F(ComponentsTest, ParticlesPlayStopAndEndByThemselves) {
  Object* o = Engine::get().create("Smoke");
  auto* ps = o->add<ParticleSystem>();
  ps->burst = 10;
  ps->rate = 100;
  ps->lifetime = 0.5f;
  ps->maxParticles = 30;
  EXPECT_FALSE(ps->isPlaying());
  ps->play();
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_EQ(ps->particleCount(), 10);
  ps->play();  // already playing: no second burst
  EXPECT_EQ(ps->particleCount(), 10);
  // 100 a second for 0.1 s adds 10 to the burst of 10. The next 0.2 s would add 20 more, making
  // 40, but the cap holds it at 30; none has reached its 0.5 s lifetime yet.
  ps->simulate(0.1f);
  EXPECT_EQ(ps->particleCount(), 20);
  ps->simulate(0.2f);
  EXPECT_EQ(ps->particleCount(), 30) << "capped at maxParticles";
  ps->stop();
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isAlive()) << "live particles finish their lives";
  ps->simulate(1.0f);
  EXPECT_FALSE(ps->isAlive());

  ps->looping = false;
  ps->duration = 0.3f;
  ps->burst = 0;
  // Playing again counts the duration from zero: 0.2 s is short of 0.3, and 0.4 s is past it.
  ps->play();
  ps->simulate(0.2f);
  EXPECT_TRUE(ps->isPlaying());
  ps->simulate(0.2f);
  EXPECT_FALSE(ps->isPlaying()) << "a system that does not loop stops after its duration";
}

TEST_F(ComponentsTest, BuiltInMeshesFaceOutwardsWithTheirNormals) {
  for (const char* name : {"Box", "Wedge", "Cylinder", "Sphere", "Capsule", "Quad", "Plane"}) {
    auto mesh = Assets::get<Mesh>(name);
    ASSERT_TRUE(mesh) << name;
    const auto& v = mesh->vertices();
    const auto& idx = mesh->indices();
    ASSERT_GT(idx.size(), 0u) << name;
    Vec3 inside;  // the mean of the corners lies inside every built-in solid
    for (const Vertex& x : v) inside += x.position;
    inside = inside / static_cast<float>(v.size());
    for (size_t t = 0; t < idx.size(); t += 3) {
      Vec3 a = v[idx[t]].position, b = v[idx[t + 1]].position, c = v[idx[t + 2]].position;
      // The three corner normals are summed because on curved meshes they differ; the sum stands
      // for the whole triangle.
      Vec3 n = v[idx[t]].normal + v[idx[t + 1]].normal + v[idx[t + 2]].normal;
      Vec3 faceCross = cross(b - a, c - a);
      // A triangle without area has no facing to test.
      if (faceCross.length() < 1e-8f) continue;
      // Front-facing (counter-clockwise on screen) when seen from outside.
      ASSERT_LT(dot(faceCross, n), 0) << name << " triangle " << t / 3;
      Vec3 centre = (a + b + c) / 3.0f;
      // In a flat mesh the mean of the corners lies in the surface itself, so the product below
      // would be 0 and the test could not tell the sides apart.
      if (std::string(name) != "Quad" && std::string(name) != "Plane") {
        ASSERT_GT(dot(n, centre - inside), 0) << name << " normal points inwards at " << t / 3;
      }
    }
  }
  auto box = Assets::get<Mesh>("Box");
  // The box is one unit across, so an object's scale is its size in metres.
  EXPECT_EQ(box->boundsMin(), Vec3(-0.5f, -0.5f, -0.5f));
  EXPECT_EQ(box->boundsMax(), Vec3(0.5f, 0.5f, 0.5f));
  EXPECT_EQ(Assets::get<Mesh>("Capsule")->boundsMax().y, 1.0f);
}

// Template fields: the happy path, and errors that name the culprit.
class TemplateFieldsTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // One folder per process: ctest runs each test in a process of its own, in parallel.
    dir_ = std::filesystem::path(testing::TempDir()) / ("render_templates_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "R");
    setContentDir(dir_.string());
  }
  void TearDown() override {
    // The content folder is pointed back to the real one before the temporary folder is deleted,
    // so nothing is left looking into a folder that is gone.
    setContentDir(RIDGEFLIP_CONTENT_DIR);
    std::filesystem::remove_all(dir_);
    RenderTest::TearDown();
  }
  // Wraps a list of components in a template with one child, "C", and instantiates it. The stream
  // is a temporary, closed at the end of its statement, so the file is complete before it is read.
  // Every call rewrites the same path, so without clearing the cache a second call could get the
  // earlier template.
  Object* load(const std::string& components) {
    std::ofstream(dir_ / "R" / "T.json")
        << R"({"name": "T", "children": [{"name": "C", "components": [)" << components << "]}]}";
    clearTemplateCache();
    return instantiate("R/T");
  }
  std::filesystem::path dir_;
};

TEST_F(TemplateFieldsTest, ComponentsReadTheirFields) {
  Object* t = load(R"({"type": "Camera", "fieldOfView": 45, "near": 0.5, "far": 300, "clear": "color",
                       "background": [0, 0, 1], "rect": [0, 0, 0.5, 1], "cullingMask": ["Default"]},
                      {"type": "MeshRenderer", "mesh": "Wedge", "material": {"color": [1, 0, 0, 0.5], "kind": "unlit"}},
                      {"type": "ParticleSystem", "burst": 5, "lifetime": 2, "startColor": [1, 1, 1, 1]},
                      {"type": "Animator", "poses": [{"when": "varOne", "parts": [{"object": ".", "rotation": [10, 0, 0]}]}]})");
  Object* c = t->findChild("C");
  auto* cam = c->get<Camera>();
  ASSERT_TRUE(cam);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 45);
  EXPECT_EQ(cam->clearFlags, Camera::Clear::Color);
  // The named layer "Default" is bit 0, so the mask is 1.
  EXPECT_EQ(cam->cullingMask, 1u);
  EXPECT_FLOAT_EQ(cam->rect.z, 0.5f);
  auto* mr = c->get<MeshRenderer>();
  EXPECT_EQ(mr->mesh, Assets::get<Mesh>("Wedge"));
  EXPECT_EQ(mr->sharedMaterial()->kind, MaterialKind::Unlit);
  // Nothing in the template asks for transparency; it follows from the alpha of 0.5.
  EXPECT_TRUE(mr->sharedMaterial()->transparent());
  EXPECT_EQ(c->get<ParticleSystem>()->burst, 5);
  EXPECT_EQ(c->get<Animator>()->poses.size(), 1u);

  // Identical inline materials are one material, so they batch together.
  Object* t2 = load(R"({"type": "MeshRenderer", "mesh": "Box", "material": {"color": [0.2, 0.4, 0.6]}})");
  // This load clears the template cache and parses the text anew, so equal pointers mean the
  // materials were matched by their content.
  Object* t3 = load(R"({"type": "MeshRenderer", "mesh": "Box", "material": {"color": [0.2, 0.4, 0.6]}})");
  EXPECT_EQ(t2->findChild("C")->get<MeshRenderer>()->sharedMaterial(),
            t3->findChild("C")->get<MeshRenderer>()->sharedMaterial());
}

TEST_F(TemplateFieldsTest, BadFieldsFailNamingTheFieldAndTheValue) {
  struct Case {
    const char* component;
    // Every one of these must occur in the error's text: the path of the field inside the
    // component and, for most cases, the bad value or the reason.
    std::vector<std::string> mentions;
  };
  // The mesh with index 7 has three vertices, so only 0 to 2 are valid; the next one gives a
  // vertex two numbers where three are needed.
  const Case cases[] = {
      {R"({"type": "MeshRenderer", "mesh": "Teapot"})", {"/mesh", "Teapot"}},
      {R"({"type": "MeshRenderer", "material": "Chrome"})", {"/material", "Chrome"}},
      {R"({"type": "MeshRenderer", "material": {"colour": [1, 0, 0]}})",
       {"/material/colour", "unknown field"}},
      {R"({"type": "MeshRenderer", "material": {"kind": "shiny"}})", {"/material/kind", "shiny"}},
      {R"({"type": "MeshRenderer", "material": {"texture": "Marble"}})", {"/material/texture", "Marble"}},
      {R"({"type": "MeshRenderer", "mesh": {"vertices": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "triangles": [0, 1, 7]}})",
       {"/mesh/triangles[2]", "index 7"}},
      {R"({"type": "MeshRenderer", "mesh": {"vertices": [[0, 0]], "triangles": []}})",
       {"/mesh/vertices/0", "3 numbers"}},
      {R"({"type": "Camera", "clear": "fog"})", {"/clear", "fog"}},
      {R"({"type": "Camera", "fieldOfView": 200})", {"/fieldOfView"}},
      {R"({"type": "ParticleSystem", "lifetime": 0})", {"/lifetime"}},
      {R"({"type": "Animator", "poses": [{"when": "varOne", "parts": [{"object": "Nose"}]}]})",
       {"/poses/0/parts/0/object", "Nose"}},
  };
  for (const Case& c : cases) {
    try {
      load(c.component);
      // Reached only if the bad template loaded without an error. Only TemplateError is caught, so
      // an exception of another type also fails the test.
      ADD_FAILURE() << "no error for " << c.component;
    } catch (const TemplateError& e) {
      std::string what = e.what();
      EXPECT_NE(what.find("T.json"), std::string::npos) << what;
      for (const std::string& m : c.mentions)
        EXPECT_NE(what.find(m), std::string::npos) << what << "\nwants: " << m;
    }
  }
  // Checked once after all the cases, since an object left by any of them would still be found
  // here.
  EXPECT_EQ(Engine::get().findAny("T(Clone)"), nullptr) << "a failed template leaves nothing behind";
}

TEST_F(ComponentsTest, ScreenshotWithoutAContextSaysItNeedsRender) {
  // The message is only given without a context, and another test in the same process may have
  // made one.
  if (render::hasContext()) GTEST_SKIP() << "this process has a GL context";
  EXPECT_NE(render::screenshot("x.png").find("needs --render"), std::string::npos);
}

}  // namespace
}  // namespace rf::test
