// Euler angles, quaternions and the view used by the renderer.
#include <gtest/gtest.h>

#include "engine/core/math.h"

namespace rf {
namespace {

TEST(Math, EulerRoundTripsInZXYOrderReadBackInZeroTo360) {
  const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {0, 180, 0}, {30, 0, 350}, {80, 270, 45}, {0, 0, 215}};
  for (Vec3 e : cases) {
    Quat q = Quat::euler(e);
    Vec3 back = q.eulerAngles();
    Quat again = Quat::euler(back);
    Vec3 v = q * Vec3{0.3f, 0.5f, 0.7f}, w = again * Vec3{0.3f, 0.5f, 0.7f};
    EXPECT_NEAR(v.x, w.x, 1e-4);
    EXPECT_NEAR(v.y, w.y, 1e-4);
    EXPECT_NEAR(v.z, w.z, 1e-4);
    for (float a : {back.x, back.y, back.z}) {
      EXPECT_GE(a, 0);
      EXPECT_LT(a, 360);
    }
  }
  // z is applied first: turning (1,0,0) by z 90 then y 90 gives (0,1,0)...
  Vec3 r = Quat::euler(0, 90, 90) * Vec3{1, 0, 0};
  EXPECT_NEAR(r.y, 1, 1e-5);
}

TEST(Math, BikeRestRotationTurnsTheZAngleTheOtherWay) {
  // A frame at rest is 180 degrees about y; a world +z turn lowers its z angle.
  Quat rest(0, 1, 0, 0);
  Quat turned = Quat::angleAxis(30, {0, 0, 1}) * rest;
  EXPECT_NEAR(turned.eulerAngles().z, 330, 1e-3);
  EXPECT_NEAR(turned.eulerAngles().y, 180, 1e-3);
}

TEST(Math, LeftHandedViewPutsPlusXOnTheRight) {
  Mat4 view = Mat4::view({0, 0, -10}, Quat{});
  Mat4 proj = Mat4::perspective(60, 16.0f / 9, 0.1f, 100);
  Vec4 clip = proj * view * Vec4{1, 0, 0, 1};
  EXPECT_GT(clip.x / clip.w, 0);
  EXPECT_GT(clip.w, 0) << "in front of the camera";
  Mat4 m = Mat4::trs({1, 2, 3}, Quat::euler(10, 20, 30), {2, 2, 2});
  Vec3 p = m.inverse().transformPoint(m.transformPoint({0.5f, -1, 4}));
  EXPECT_NEAR(p.z, 4, 1e-4);
}

}  // namespace
}  // namespace rf
