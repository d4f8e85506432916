// The follow cameras, the crash shake and the minimap marker.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "fixture.h"
#include "game/game.h"
#include "game/play/check_point.h"

namespace rf::game::test {
namespace {

class Cameras : public BikeWorld {
 protected:
  void SetUp() override {
    BikeWorld::SetUp();
    forgetProcessState();
  }
  void TearDown() override {
    forgetProcessState();
    BikeWorld::TearDown();
  }
};

TEST_F(Cameras, ShakeRunsForItsDurationOnlyAtFullTimeScale) {
  Object* cam = Engine::get().create("Main_Camera");
  Object* rig = Engine::get().create("CameraRig", cam);
  rig->setLocalPosition({0, 0.5f, 0});
  auto* shake = cam->add<CameraShake>();
  shake->camTransform = rig;
  shake->setEnabled(false);  // as the scene builds it: enabled when play begins
  frames(1);
  shake->setEnabled(true);
  frames(1);
  EXPECT_EQ(shake->originalPos, Vec3(0, 0.5f, 0));

  shake->shakeDuration = 1;
  for (float scale : {0.0f, 0.5f}) {
    Time::setTimeScale(scale);
    frames(30);
    EXPECT_EQ(rig->localPosition(), Vec3(0, 0.5f, 0)) << "time scale " << scale;
    EXPECT_EQ(shake->shakeDuration, 1) << "time scale " << scale;
  }
  Time::setTimeScale(1);
  float farthest = 0;
  bool moved = false;
  Vec3 last = rig->localPosition();
  for (int i = 0; i < 30; ++i) {
    frames(1);
    farthest = std::max(farthest, distance(rig->localPosition(), shake->originalPos));
    moved = moved || rig->localPosition() != last;
    last = rig->localPosition();
  }
  EXPECT_TRUE(moved);
  EXPECT_LE(farthest, shake->shakeAmount + 1e-5f);
  EXPECT_NEAR(shake->shakeDuration, 0.5f, 0.02f);
  frames(31);
  EXPECT_LE(shake->shakeDuration, 0);
  Vec3 rest = rig->localPosition();
  frames(10);
  EXPECT_EQ(rig->localPosition(), rest) << "the last offset stays";
}

TEST_F(Cameras, FollowCameraKeepsItsOffsetFromTheRiderAndStaysWithoutOne) {
  flat(-20, 600);
  Object* cam = Engine::get().create("Main_Camera");
  cam->setPosition({1, 2, 3});
  auto* follow = cam->add<MyCameraFollow>();
  frames(2);
  EXPECT_EQ(cam->position(), Vec3(1, 2, 3)) << "no crash detector, no target";

  spawn();
  Engine::get().destroy(follow);
  frames(1);
  follow = cam->add<MyCameraFollow>();
  bike()->AcceleraterCheck(true);
  seconds(2);
  Object* target = crash()->cameraTarget.get();
  ASSERT_TRUE(target);
  EXPECT_EQ(follow->target.get(), target);
  EXPECT_LT(distance(cam->position(), target->position() + Vec3{-5, 2, -10}), 1e-4f);
  EXPECT_GT(cam->position().x, 5) << "it rode along";
}

// The minimap as the gameplay HUD has it: a 420-unit bar with the marker at
// its left end, `y` above the bar's middle.
MiniMapScript* miniMap(float y) {
  Object* canvas = ui::makeCanvas("Canvas");
  Object* bar = ui::makeRect(canvas, "MiniMap", {0.5f, 1}, {0, -90}, {420, 10});
  Object* marker = ui::makeRect(bar, "BikerUI", {0, 0.5f}, {0, y}, {20, 20});
  auto* mini = bar->add<MiniMapScript>();
  mini->BikerUI = marker;
  return mini;
}

// A bike as the minimap finds it: root tagged "Motorcycle", its body at
// child 0 of child 1, without gravity so that it moves at the speed it is given.
Rigidbody* minimapBike(Object** root = nullptr) {
  Object* r = Engine::get().create("Bike");
  r->tag = "Motorcycle";
  Engine::get().create("Wheels", r);
  auto* rb = Engine::get().create("Body", Engine::get().create("Parts", r))->add<Rigidbody>();
  rb->setUseGravity(false);
  if (root) *root = r;
  return rb;
}

TEST_F(Cameras, MiniMapMarkerIntegratesTheBikesSpeedAndRestoresFromTheCheckpoint) {
  MiniMapScript* mini = miniMap(7);
  Object* marker = mini->BikerUI;
  mini->normalizationfactor = 2;
  CheckPoint::checkpointcount = 1;
  CheckPoint::xvalue = 123;
  frames(1);  // no bike yet: it is missing, and the marker waits at the checkpoint's place
  auto* rt = marker->get<RectTransform>();
  EXPECT_EQ(rt->anchoredPosition(), Vec2(123, 7));

  // A bike that appears later, moving at a known speed.
  Object* root = nullptr;
  Rigidbody* rb = minimapBike(&root);
  rb->setVelocity({5, 0, 0});
  frames(2);
  float x0 = rt->anchoredPosition().x;
  EXPECT_NEAR(x0, 123 + 2 * 5 / 60.0f, 1e-3f);
  frames(60);
  EXPECT_NEAR(rt->anchoredPosition().x, x0 + 2 * 5, 0.01f);
  EXPECT_EQ(MiniMapScript::x, rt->anchoredPosition().x);
  EXPECT_EQ(rt->anchoredPosition().y, 7);

  rb->setVelocity({-3, 0, 0});  // rolling back moves the marker back
  float x1 = rt->anchoredPosition().x;
  frames(30);
  EXPECT_NEAR(rt->anchoredPosition().x, x1 - 3, 0.01f);

  root->setActive(false);  // a hidden (paused) bike stands still on the map
  x1 = rt->anchoredPosition().x;
  frames(30);
  EXPECT_EQ(rt->anchoredPosition().x, x1);
}

// Fitted to the track, the bar spans start to finish whatever the level's
// length; the finish may be built after the minimap's first frame.
TEST_F(Cameras, MiniMapFittedToTheFinishSpansTheBar) {
  MiniMapScript* mini = miniMap(0);
  Object* marker = mini->BikerUI;
  mini->normalizationfactor = 7;
  mini->fitToFinish = true;
  frames(1);
  EXPECT_EQ(mini->normalizationfactor, 7) << "no finish yet: the design-time value";
  Object* finish = Engine::get().create("Finish");
  finish->tag = "FinishTrigger";
  finish->setPosition({840, 0, 0});
  frames(1);
  EXPECT_FLOAT_EQ(mini->normalizationfactor, 0.5f);
  finish->setPosition({210, 0, 0});
  frames(1);
  EXPECT_FLOAT_EQ(mini->normalizationfactor, 0.5f) << "worked out once";

  // The marker stays on the bar past the finish and before the start.
  Rigidbody* rb = minimapBike();
  auto* rt = marker->get<RectTransform>();
  rt->setAnchoredPosition({410, 0});
  rb->setVelocity({1000, 0, 0});
  frames(10);
  EXPECT_EQ(rt->anchoredPosition().x, 420);
  rb->setVelocity({-1000, 0, 0});
  frames(60);
  EXPECT_EQ(rt->anchoredPosition().x, 0);
}

// Where a world point falls in a picture of `aspect`: viewport x and y in
// 0..1 from the bottom-left, and whether it is in front of the camera.
struct InPicture {
  float x, y;
  bool inFront;
};
InPicture project(const Camera& cam, float aspect, Vec3 world) {
  Vec3 v = cam.viewMatrix().transformPoint(world);
  Vec4 c = cam.projectionMatrix(aspect) * Vec4{v.x, v.y, v.z, 1};
  return {c.x / c.w * 0.5f + 0.5f, c.y / c.w * 0.5f + 0.5f, c.w > 0};
}

// The main camera following the bike on flat ground: how far ahead of the
// front wheel the track's middle line (height 0) stays in the picture, and
// where the front tyre's leading edge sits across it, for phone-shaped and
// tablet-shaped screens (a narrower screen than 16:9 gets the field of
// view that keeps 16:9's horizontal angle).
TEST_F(Cameras, MainCameraShowsTheTrackAheadWithTheBikeOnTheLeft) {
  flat(-20, 600);
  spawn();
  seconds(1);
  Object* camObj = Engine::get().create("Main_Camera");
  camObj->setEulerAngles(MyCameraFollow::kEulerAngles);
  auto* cam = camObj->add<Camera>();
  cam->fieldOfView = MyCameraFollow::kFieldOfView;
  auto* follow = camObj->add<MyCameraFollow>();
  follow->target = bikeRoot->findDescendant("CameraTarget");
  ASSERT_TRUE(follow->target.get());
  frames(1);
  const Vec3 wheel = bike()->frontWheel->position();
  struct Case {
    const char* screen;
    float aspect, minAhead, maxBikeX;
  };
  const Case cases[] = {
      {"16:9", 16.0f / 9, 20, 0.4f},
      {"20:9", 20.0f / 9, 25, 0.4f},
      {"4:3", 4.0f / 3, 20, 0.4f},
  };
  for (const Case& c : cases) {
    cam->fieldOfView = MyCameraFollow::restFieldOfView(c.aspect);
    float ahead = 0;
    for (float d = 0; d < 200; d += 0.05f) {
      InPicture p = project(*cam, c.aspect, {wheel.x + d, 0, 0});
      if (!p.inFront || p.x > 1 || p.y < 0 || p.y > 1) break;
      ahead = d;
    }
    InPicture tyre = project(*cam, c.aspect, wheel + Vec3{0.35f, 0, 0});
    std::printf("%s: %.1f m of track ahead of the front wheel, its tyre at %.0f%% from the left\n", c.screen,
                ahead, tyre.x * 100);
    EXPECT_GE(ahead, c.minAhead) << c.screen;
    EXPECT_LE(tyre.x, c.maxBikeX) << c.screen;
    EXPECT_GT(project(*cam, c.aspect, bike()->rearWheel->position() - Vec3{0.35f, 0, 0}).x, 0)
        << c.screen << ": the whole bike in the picture";
  }
}

// The main camera over a kicker at top speed, as the first level's kickers
// are met: from 30 m before its lip to the take-off the lip is in the
// picture, and all through the air the landing zone (from 1 m short of the
// rear wheel's touch-down to 3 m past it, on the ground) stays above the riding
// controls at the bottom (0.26 of the height: the throttle's top edge) and,
// from 0.05 s after take-off, inside the picture, at phone and tablet shapes; the air still widens the
// field of view. The camera's view of each air frame is kept and the zone
// measured once the bike has landed.
TEST_F(Cameras, MainCameraShowsTheKickersLipAndInTheAirTheLanding) {
  struct Screen {
    const char* name;
    int w, h;
  };
  const Screen screens[] = {{"16:9", 1280, 720}, {"20:9", 1600, 720}, {"4:3", 960, 720}};
  struct Kicker {
    float height, lip;
  };
  const Kicker kickers[] = {{6, 36}, {4, 34}, {3, 30}};
  for (const Screen& sc : screens) {
    for (const Kicker& k : kickers) {
      SCOPED_TRACE(std::string(sc.name) + ", " + std::to_string(int(k.height)) + " m kicker");
      SetUp();
      render::setScreenSize(sc.w, sc.h, sc.w, sc.h);
      flat(-20, 600);
      const std::vector<Vec2> profile = kickerProfile(160, k.height, k.lip, 6);
      pieces(profile);
      const Vec2 lip = profile.back();
      spawn();
      Object* camObj = Engine::get().create("Main_Camera");
      camObj->setEulerAngles(MyCameraFollow::kEulerAngles);
      auto* cam = camObj->add<Camera>();
      cam->fieldOfView = MyCameraFollow::restFieldOfView(cam->aspect());
      auto* follow = camObj->add<MyCameraFollow>();
      follow->target = bikeRoot->findDescendant("CameraTarget");
      ASSERT_TRUE(follow->target.get());
      bike()->AcceleraterCheck(true);
      const float aspect = cam->aspect();
      float lipLowest = 2, lipHighest = -1, widest = 0;
      bool tookOff = false, landed = false;
      std::vector<Mat4> airViews;
      std::vector<float> airFields;
      Vec3 touchDown;
      for (int i = 0; i < 60 * 25 && !landed; ++i) {
        frames(1);
        const float x = bike()->frontWheel->position().x;
        if (!tookOff && bike()->inAir && x > lip.x) tookOff = true;
        if (!tookOff) {
          if (x > lip.x - 30) {
            InPicture p = project(*cam, aspect, {lip.x, lip.y, 0});
            EXPECT_TRUE(p.inFront && p.x > 0 && p.x < 1 && p.y > 0 && p.y < 1)
                << "the lip out of the picture " << lip.x - x << " m before it: " << p.x << ", " << p.y;
            lipLowest = std::min(lipLowest, p.y);
            lipHighest = std::max(lipHighest, p.y);
          }
          continue;
        }
        if (bike()->inAir) {
          airViews.push_back(cam->viewMatrix());
          airFields.push_back(cam->fieldOfView);
          widest = std::max(widest, cam->fieldOfView - MyCameraFollow::restFieldOfView(aspect));
        } else {
          landed = true;
          touchDown = bike()->rearWheel->position();
        }
      }
      ASSERT_TRUE(landed);
      ASSERT_GT(airViews.size(), 60u);
      EXPECT_FALSE(crash()->Iscrashed);
      float lowest = 2, highest = -1, left = 2, right = -1;
      for (size_t f = 0; f < airViews.size(); ++f) {
        for (float dx : {-1.0f, 0.0f, 1.5f, 3.0f}) {
          cam->fieldOfView = airFields[f];
          const Vec3 v = airViews[f].transformPoint({touchDown.x + dx, 0, 0});
          const Vec4 c = cam->projectionMatrix(aspect) * Vec4{v.x, v.y, v.z, 1};
          ASSERT_GT(c.w, 0);
          const float px = c.x / c.w * 0.5f + 0.5f, py = c.y / c.w * 0.5f + 0.5f;
          lowest = std::min(lowest, py);
          highest = std::max(highest, py);
          if (f >= 3) {  // the camera swings towards the landing within 0.05 s of take-off
            left = std::min(left, px);
            right = std::max(right, px);
          }
        }
      }
      std::printf(
          "%s, %g m kicker with a %g degree lip: the lip at %.0f..%.0f%% of the height before take-off; "
          "in %.2f s of air the landing zone at %.0f..%.0f%% of the height, %.0f..%.0f%% from the left; "
          "the field of view widened by %.1f degrees\n",
          sc.name, k.height, k.lip, lipLowest * 100, lipHighest * 100, airViews.size() / 60.0f, lowest * 100,
          highest * 100, left * 100, right * 100, widest);
      EXPECT_GE(lowest, 0.26f) << "under the riding controls";
      EXPECT_LE(highest, 1.0f);
      EXPECT_GE(left, 0.0f);
      EXPECT_LE(right, 1.0f);
      EXPECT_GT(widest, 5) << "the air widens the view";
    }
  }
  render::setScreenSize(1280, 720, 1280, 720);
}

}  // namespace
}  // namespace rf::game::test
