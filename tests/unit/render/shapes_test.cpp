// Procedural shapes: every triangle faces the way its corners' normals
// point, placements carry points and normals, the tyre's tread reaches its
// outer radius, and bad paths are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/render/shapes.h"

namespace rf::test {
namespace {

// Triangles whose winding disagrees with the normals of their corners
// (drawn with back-face culling they would vanish or shade inside out).
int inwardTriangles(const Mesh& m) {
  const auto& v = m.vertices();
  const auto& idx = m.indices();
  int bad = 0;
  for (size_t t = 0; t < idx.size(); t += 3) {
    const Vec3 a = v[idx[t]].position, b = v[idx[t + 1]].position, c = v[idx[t + 2]].position;
    const Vec3 face = cross(b - a, c - a);
    if (face.length() < 1e-9f) continue;  // a pole's sliver
    const Vec3 n = v[idx[t]].normal + v[idx[t + 1]].normal + v[idx[t + 2]].normal;
    if (dot(face, n) <= 0) ++bad;
  }
  return bad;
}

TEST(Shapes, EveryShapeFacesOutwardsWithItsNormals) {
  struct Case {
    const char* name;
    std::function<void(ShapeBuilder&)> add;
  };
  const Case cases[] = {
      {"bent tube",
       [](ShapeBuilder& b) {
         b.tube({{0, 0, 0}, {0.4f, 0.1f, 0}, {0.6f, -0.3f, 0.2f}}, 0.03f);
       }},
      {"tapered tube",
       [](ShapeBuilder& b) {
         b.tube({{0, 0, 0}, {0, 1, 0}}, std::vector<float>{0.1f, 0.02f});
       }},
      {"capsule",
       [](ShapeBuilder& b) {
         b.capsule({0, 0, 0}, {0.3f, -0.4f, 0.1f}, 0.07f, 0.05f);
       }},
      {"lathe",
       [](ShapeBuilder& b) {
         b.lathe({{0, 0}, {0.1f, 0}, {0.12f, 0.1f}, {0, 0.2f}}, {}, {1, 1, 0});
       }},
      {"ellipsoid",
       [](ShapeBuilder& b) {
         b.ellipsoid({1, 2, 3}, {0.3f, 0.1f, 0.2f}, Quat::euler(10, 20, 30));
       }},
      {"box",
       [](ShapeBuilder& b) {
         b.box({0, 0, 0}, {0.2f, 0.1f, 0.4f}, Quat::euler(0, 0, 25));
       }},
      {"tyre",
       [](ShapeBuilder& b) {
         b.tyre({}, {0, 0, 1}, 0.35f, 0.07f, 0.09f, 30);
       }},
      {"spoked rim",
       [](ShapeBuilder& b) {
         b.spokedRim({}, {0, 0, 1}, 0.26f, 0.028f, 0.042f, 0.06f, 32);
       }},
      {"toothed ring",
       [](ShapeBuilder& b) {
         b.ring({}, {0, 0, 1}, 0.05f, 0.1f, 0.004f, 0, 38);
       }},
      {"mirrored placement",
       [](ShapeBuilder& b) {
         b.place({Quat::euler(0, 180, 0), {0.5f, 0, 0}, {1, 1, 1.4f}});
         b.capsule({0, 0.1f, 0}, {0, 0.36f, 0}, 0.1f, 0.12f);
       }},
  };
  for (const Case& c : cases) {
    ShapeBuilder b;
    c.add(b);
    auto mesh = b.build();
    ASSERT_GT(mesh->triangleCount(), 0u) << c.name;
    EXPECT_EQ(inwardTriangles(*mesh), 0) << c.name;
    for (const Vertex& v : mesh->vertices()) ASSERT_NEAR(v.normal.length(), 1, 1e-3) << c.name;
  }
}

TEST(Shapes, APlacementCarriesPointsAndNormalsIntoTheMeshFrame) {
  // Authored where a part stands at rest, stored in the frame of an object
  // standing at (0.75, 3.1) turned half round about y.
  const Quat turn = Quat::euler(0, 180, 0);
  const Vec3 at{0.75f, 3.1f, 0};
  ShapeBuilder b;
  b.place(ShapePlacement::inverseOf(turn, at));
  b.box({1.0f, 3.1f, 0.2f}, {0.1f, 0.1f, 0.1f});
  auto mesh = b.build();
  // Placed back by the object's own transform, the box is where it was drawn.
  Vec3 mid;
  for (const Vertex& v : mesh->vertices()) mid += turn * v.position + at;
  mid = mid / static_cast<float>(mesh->vertices().size());
  EXPECT_NEAR(mid.x, 1.0f, 1e-5);
  EXPECT_NEAR(mid.y, 3.1f, 1e-5);
  EXPECT_NEAR(mid.z, 0.2f, 1e-5);
  // The face drawn facing +x faces the object's -x: its four corners are
  // the ones at x = 1.1 once placed back.
  int facing = 0;
  for (const Vertex& v : mesh->vertices())
    if (v.normal.x < -0.999f) {
      EXPECT_NEAR((turn * v.position + at).x, 1.1f, 1e-5);
      ++facing;
    }
  EXPECT_EQ(facing, 4);
}

TEST(Shapes, TheTyresTreadReachesItsOuterRadiusAndStandsOffTheRim) {
  const float outer = 0.35f, height = 0.09f;
  ShapeBuilder b;
  b.tyre({}, {0, 0, 1}, outer, 0.068f, height, 30);
  auto mesh = b.build();
  float lo = 1e9f, hi = 0;
  int onTread = 0;
  for (const Vertex& v : mesh->vertices()) {
    const float r = std::hypot(v.position.x, v.position.y);
    lo = std::min(lo, r);
    hi = std::max(hi, r);
    if (r > outer - 0.002f) ++onTread;
  }
  EXPECT_NEAR(hi, outer, 1e-4) << "the knobs' tops are the wheel's radius";
  EXPECT_NEAR(lo, outer - height, 1e-4) << "the beads sit on the rim";
  // Knobs, not a smooth band: only some of the outermost ring of vertices
  // stands on a knob.
  EXPECT_GT(onTread, 30);
  EXPECT_LT(onTread, static_cast<int>(mesh->vertices().size()) / 4);
}

TEST(Shapes, BadInputIsRefusedNamingTheShape) {
  ShapeBuilder b;
  auto message = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([&] { b.tube({{0, 0, 0}}, 0.1f); }), "tube: needs at least two points");
  EXPECT_EQ(message([&] {
              b.tube({{0, 0, 0}, {1, 0, 0}}, std::vector<float>{0.1f});
            }),
            "tube: needs one radius per point");
  EXPECT_EQ(message([&] { b.lathe({{0, 0}}, {}, {0, 1, 0}); }), "lathe: needs at least two profile points");
  EXPECT_EQ(b.vertexCount(), 0u) << "nothing half-built is left behind";
}

}  // namespace
}  // namespace rf::test
