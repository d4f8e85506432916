// The trial bike and rider made of procedural shapes (see bike_model.h).
//
// The bike's parts are drawn where they stand in the bike template at rest
// (x towards the front wheel, y up, the side facing the camera at -z; the
// rear axle at (0, 2.4), the front axle at (1.45, 2.4), both wheels of radius
// 0.35), then carried into the frame of the template object that moves them:
// the frame, the fork, the swingarm or a wheel. So the pieces of one material
// on one moving part are one mesh, one draw.
#include "game/content/bike_model.h"

#include <cmath>
#include <memory>

#include "engine/core/assets.h"
#include "engine/render/render.h"
#include "engine/render/shapes.h"

namespace rf::game {

namespace {

// Where the moving parts stand at rest, in the bike template's root.
constexpr Vec3 kBodyAt{0.75f, 3.1f, 0};
constexpr Vec3 kForkAt{1.3655f, 2.5813f, 0};
constexpr float kForkRake = 25;  // degrees, the fork's turn about z
constexpr Vec3 kArmAt{0.225f, 2.475f, 0};
constexpr float kArmAngle = 18.4349f;
constexpr Vec3 kRearAxle{0, 2.4f, 0};
constexpr Vec3 kFrontAxle{1.45f, 2.4f, 0};
constexpr float kWheelRadius = 0.35f;

ShapePlacement bodyFrame() {
  return ShapePlacement::inverseOf(Quat::euler(0, 180, 0), kBodyAt);
}
ShapePlacement forkFrame() {
  return ShapePlacement::inverseOf(Quat::euler(0, 0, kForkRake), kForkAt);
}
ShapePlacement armFrame() {
  return ShapePlacement::inverseOf(Quat::euler(0, 0, kArmAngle), kArmAt);
}

// A point on the fork's axis, `s` metres up it from the fork's centre.
Vec3 forkAxis(float s, float z = 0) {
  const float a = kForkRake * kDeg2Rad;
  return {kForkAt.x - std::sin(a) * s, kForkAt.y + std::cos(a) * s, z};
}

Vec3 at(Vec3 p, float z) {
  return {p.x, p.y, z};
}

// A curved plate (a fender) of flat pieces round `centre` in the x-y plane:
// radius `radius` from angle a0 to a1 (degrees from +x towards +y).
void arcPlate(ShapeBuilder& b, Vec3 centre, float radius, float a0, float a1, float halfWidth,
              float thickness, int pieces) {
  const float step = (a1 - a0) / static_cast<float>(pieces);
  for (int i = 0; i < pieces; ++i) {
    const float mid = (a0 + step * (static_cast<float>(i) + 0.5f)) * kDeg2Rad;
    const Vec3 c = centre + Vec3{std::cos(mid), std::sin(mid), 0} * radius;
    // Each piece a little longer than its arc so neighbours overlap.
    const float half = radius * std::sin(std::fabs(step) * kDeg2Rad * 0.5f) * 1.08f;
    b.box(c, {thickness * 0.5f, half, halfWidth}, Quat::angleAxis(mid / kDeg2Rad, {0, 0, 1}));
  }
}

// The painted frame, tank and side panels.
std::shared_ptr<Mesh> frameTubes() {
  ShapeBuilder b;
  b.place(bodyFrame());
  for (float z : {-0.085f, 0.085f}) {
    b.tube({{1.16f, 3.02f, z},
            {0.98f, 3.0f, z},
            {0.76f, 2.88f, z},
            {0.58f, 2.72f, z},
            {0.49f, 2.6f, z},
            {0.46f, 2.5f, z}},
           0.03f, 10);
    const float zs = z * 0.9f;
    b.tube({{0.7f, 2.84f, zs}, {0.4f, 2.98f, zs}, {-0.02f, 3.02f, zs}}, 0.016f, 8);
    b.tube({{0.48f, 2.62f, zs}, {0.25f, 2.8f, zs}, {0.02f, 3.0f, zs}}, 0.013f, 8);
  }
  b.tube({forkAxis(0.4f), forkAxis(0.68f)}, 0.036f, 12);  // head tube
  b.tube({{1.19f, 2.95f, 0},
          {1.1f, 2.7f, 0},
          {1.0f, 2.5f, 0},
          {0.85f, 2.42f, 0},
          {0.58f, 2.42f, 0},
          {0.47f, 2.5f, 0}},
         0.02f, 8);  // the cradle under the engine
  b.ellipsoid({0.93f, 3.03f, 0}, {0.16f, 0.075f, 0.11f}, Quat::angleAxis(6, {0, 0, 1}));  // tank
  b.ellipsoid({0.55f, 2.94f, 0}, {0.15f, 0.08f, 0.115f});                                 // side panels
  return b.build();
}

// The white plastics: rear fender and the number plate.
std::shared_ptr<Mesh> plastics() {
  ShapeBuilder b;
  b.place(bodyFrame());
  b.ellipsoid({-0.02f, 3.0f, 0}, {0.36f, 0.02f, 0.09f}, Quat::angleAxis(-9, {0, 0, 1}));
  b.ellipsoid({0.28f, 2.97f, 0}, {0.2f, 0.02f, 0.1f}, Quat::angleAxis(-4, {0, 0, 1}));
  b.box({1.2f, 3.11f, 0}, {0.006f, 0.12f, 0.11f}, Quat::angleAxis(kForkRake, {0, 0, 1}));
  return b.build();
}

// Polished metal: fork stanchions, bars, exhaust, engine covers.
std::shared_ptr<Mesh> metal() {
  ShapeBuilder b;
  b.place(bodyFrame());
  for (float z : {-0.085f, 0.085f}) b.tube({forkAxis(0.02f, z), forkAxis(0.7f, z)}, 0.02f, 10);
  for (float z : {-0.04f, 0.04f}) b.tube({forkAxis(0.66f, z), {1.05f, 3.33f, z}}, 0.014f, 8);  // bar risers
  b.tube({{1.015f, 3.36f, -0.32f},
          {1.035f, 3.345f, -0.2f},
          {1.05f, 3.325f, -0.1f},
          {1.05f, 3.325f, 0.1f},
          {1.035f, 3.345f, 0.2f},
          {1.015f, 3.36f, 0.32f}},
         0.011f, 8);
  b.tube({{0.99f, 2.86f, -0.03f},
          {1.06f, 2.8f, -0.07f},
          {1.08f, 2.66f, -0.11f},
          {1.0f, 2.51f, -0.125f},
          {0.78f, 2.47f, -0.13f},
          {0.56f, 2.55f, -0.13f},
          {0.36f, 2.72f, -0.13f},
          {0.16f, 2.86f, -0.13f}},
         0.019f, 8);  // exhaust header
  b.lathe({{0.09f, 0}, {0.09f, 0.02f}, {0.06f, 0.035f}, {0, 0.04f}}, {0.74f, 2.6f, -0.08f}, {0, 0, -1}, 20);
  b.lathe({{0.07f, 0}, {0.07f, 0.02f}, {0.045f, 0.03f}, {0, 0.034f}}, {0.76f, 2.62f, 0.08f}, {0, 0, 1}, 16);
  return b.build();
}

// Black parts: engine, clamps, seat, grips, skid plate, pegs, silencer, shock.
std::shared_ptr<Mesh> black() {
  ShapeBuilder b;
  b.place(bodyFrame());
  b.ellipsoid({0.78f, 2.62f, 0}, {0.17f, 0.13f, 0.09f});  // crankcase
  const Vec3 c0{0.84f, 2.66f, 0}, c1{0.99f, 2.88f, 0};
  b.tube({c0, c1}, 0.06f, 12);  // cylinder
  for (int i = 0; i < 5; ++i) {
    const float t = 0.2f + 0.16f * static_cast<float>(i);
    b.ring(c0 + (c1 - c0) * t, c1 - c0, 0.05f, 0.085f, 0.006f, 12);
  }
  b.ellipsoid({1.0f, 2.9f, 0}, {0.06f, 0.05f, 0.07f});  // cylinder head
  for (float s : {0.42f, 0.66f})
    b.box(forkAxis(s), {0.035f, 0.014f, 0.12f}, Quat::angleAxis(kForkRake, {0, 0, 1}));     // triple clamps
  b.ellipsoid({0.32f, 3.04f, 0}, {0.25f, 0.026f, 0.075f}, Quat::angleAxis(-3, {0, 0, 1}));  // seat
  for (float z : {-1.0f, 1.0f})
    b.capsule({1.022f, 3.356f, 0.2f * z}, {1.013f, 3.36f, 0.31f * z}, 0.018f, 0.018f, 10, 3);  // grips
  b.box({0.74f, 2.43f, 0}, {0.2f, 0.012f, 0.09f}, Quat::angleAxis(6, {0, 0, 1}));              // skid plate
  for (float z : {-0.15f, 0.15f}) b.box({0.47f, 2.62f, z}, {0.028f, 0.012f, 0.05f});           // footpegs
  b.capsule({0.14f, 2.87f, -0.13f}, {-0.3f, 3.0f, -0.13f}, 0.045f, 0.04f, 14, 3);              // silencer
  b.capsule({0.5f, 2.95f, 0}, {0.36f, 2.57f, 0}, 0.026f, 0.022f, 10, 2);                       // shock
  b.box({1.08f, 2.73f, 0}, {0.015f, 0.09f, 0.1f}, Quat::angleAxis(kForkRake, {0, 0, 1}));      // radiator
  return b.build();
}

std::shared_ptr<Mesh> forkLegs() {
  ShapeBuilder b;
  b.place(forkFrame());
  for (float z : {-0.085f, 0.085f}) {
    b.tube({forkAxis(-0.215f, z), forkAxis(0.17f, z)}, 0.029f, 10);
    b.ellipsoid(at(kFrontAxle, z), {0.035f, 0.035f, 0.03f});
  }
  b.tube({at(kFrontAxle, -0.11f), at(kFrontAxle, 0.11f)}, 0.012f, 8);
  // The brake caliper behind the left leg, over the disc.
  b.box(kFrontAxle + Vec3{-0.06f, 0.07f, -0.065f}, {0.03f, 0.025f, 0.012f}, Quat::angleAxis(-40, {0, 0, 1}));
  return b.build();
}

std::shared_ptr<Mesh> frontFender() {
  ShapeBuilder b;
  b.place(forkFrame());
  arcPlate(b, kFrontAxle, kWheelRadius + 0.05f, 5, 120, 0.07f, 0.01f, 9);
  return b.build();
}

std::shared_ptr<Mesh> swingarm() {
  ShapeBuilder b;
  b.place(armFrame());
  const Vec3 pivot{0.45f, 2.55f, 0};
  for (float z : {-0.085f, 0.085f}) {
    b.tube({at(kRearAxle, z), at(pivot, z * 0.8f)}, std::vector<float>{0.02f, 0.034f}, 10);
    b.box(at(kRearAxle, z), {0.035f, 0.026f, 0.013f});
  }
  b.tube({at(pivot + Vec3{-0.05f, -0.015f, 0}, -0.07f), at(pivot + Vec3{-0.05f, -0.015f, 0}, 0.07f)}, 0.022f,
         8);
  b.tube({at(pivot, -0.11f), at(pivot, 0.11f)}, 0.015f, 8);
  b.tube({at(kRearAxle, -0.11f), at(kRearAxle, 0.11f)}, 0.012f, 8);
  return b.build();
}

std::shared_ptr<Mesh> chain() {
  ShapeBuilder b;
  b.place(armFrame());
  // Round the rear sprocket (radius 0.1) and the engine's (0.045, by the
  // swingarm's pivot), on the side away from the camera.
  const Vec3 rear = at(kRearAxle, 0.105f), front{0.47f, 2.57f, 0.105f};
  std::vector<Vec3> path;
  for (int i = 0; i <= 10; ++i) {
    const float a = (90 + 18 * static_cast<float>(i)) * kDeg2Rad;  // top, back round to the bottom
    path.push_back(rear + Vec3{std::cos(a), std::sin(a), 0} * 0.1f);
  }
  for (int i = 0; i <= 6; ++i) {
    const float a = (-90 + 30 * static_cast<float>(i)) * kDeg2Rad;  // bottom, forward round to the top
    path.push_back(front + Vec3{std::cos(a), std::sin(a), 0} * 0.045f);
  }
  path.push_back(path.front());
  b.tube(path, 0.007f, 4, false);
  return b.build();
}

std::shared_ptr<Mesh> tyre() {
  ShapeBuilder b;
  b.tyre({}, {0, 0, 1}, kWheelRadius, 0.068f, 0.09f, 26);
  return b.build();
}

std::shared_ptr<Mesh> rim(bool front) {
  ShapeBuilder b;
  b.spokedRim({}, {0, 0, 1}, kWheelRadius - 0.09f, 0.028f, 0.042f, 0.06f, 32);
  b.tube({{0, 0, -0.08f}, {0, 0, 0.08f}}, 0.014f, 8);  // axle
  if (front) {
    b.ring({0, 0, -0.06f}, {0, 0, 1}, 0.055f, 0.1f, 0.003f, 28);
  } else {
    b.ring({0, 0, -0.06f}, {0, 0, 1}, 0.05f, 0.085f, 0.003f, 24);
    b.ring({0, 0, 0.065f}, {0, 0, 1}, 0.05f, 0.1f, 0.004f, 0, 30);  // sprocket
  }
  return b.build();
}

// The rider's parts in their own frames: the joint at the origin, limbs
// hanging along -y. The rider faces -x of the bike's frame, so each is drawn
// facing +x and turned half round about y.
ShapeBuilder riderBuilder() {
  ShapeBuilder b;
  b.place({Quat::euler(0, 180, 0), {}});
  return b;
}

std::shared_ptr<Mesh> riderTorso() {
  // Wider than deep: drawn round and stretched across the body.
  ShapeBuilder b;
  b.place({Quat::euler(0, 180, 0), {}, {1, 1, 1.4f}});
  b.capsule({0, 0.1f, 0}, {0.01f, 0.36f, 0}, 0.1f, 0.12f, 14, 4);
  for (float z : {-0.12f, 0.12f}) b.ellipsoid({0, 0.42f, z}, {0.06f, 0.055f, 0.045f});  // shoulders
  b.place({Quat::euler(0, 180, 0), {}});
  b.capsule({0.02f, 0.45f, 0}, {0.04f, 0.55f, 0}, 0.048f, 0.045f, 10, 2);  // neck
  return b.build();
}

std::shared_ptr<Mesh> riderHips() {
  ShapeBuilder b = riderBuilder();
  b.ellipsoid({0, 0, 0}, {0.12f, 0.095f, 0.165f});
  return b.build();
}

std::shared_ptr<Mesh> riderHelmet() {
  ShapeBuilder b = riderBuilder();
  b.ellipsoid({0, 0, 0}, {0.135f, 0.14f, 0.125f}, {}, 18, 10);
  b.ellipsoid({0.075f, -0.075f, 0}, {0.075f, 0.05f, 0.095f});  // chin guard
  b.ellipsoid({0.1f, 0.1f, 0}, {0.095f, 0.012f, 0.095f}, Quat::angleAxis(-14, {0, 0, 1}), 14, 6);  // peak
  return b.build();
}

std::shared_ptr<Mesh> riderVisor() {
  ShapeBuilder b = riderBuilder();
  b.ellipsoid({0.095f, 0.008f, 0}, {0.06f, 0.048f, 0.1f}, {}, 16, 8);
  return b.build();
}

std::shared_ptr<Mesh> limb(float length, float r0, float r1) {
  ShapeBuilder b = riderBuilder();
  b.capsule({0, 0, 0}, {0, -length, 0}, r0, r1, 12, 3);
  return b.build();
}

std::shared_ptr<Mesh> riderGlove() {
  ShapeBuilder b = riderBuilder();
  b.ellipsoid({0, -0.045f, 0}, {0.042f, 0.055f, 0.046f}, {}, 10, 6);
  b.capsule({0.03f, -0.02f, 0.02f}, {0.045f, -0.055f, 0.03f}, 0.016f, 0.014f, 8, 2);  // thumb
  b.capsule({0, 0.01f, 0}, {0, -0.02f, 0}, 0.04f, 0.042f, 10, 2);                     // cuff
  return b.build();
}

std::shared_ptr<Mesh> riderBoot() {
  ShapeBuilder b = riderBuilder();
  b.capsule({0, 0.2f, 0}, {0, -0.02f, 0}, 0.062f, 0.058f, 12, 2);  // the shaft up the shin
  b.ellipsoid({0.06f, -0.05f, 0}, {0.13f, 0.052f, 0.06f});         // the foot
  b.box({0.06f, -0.092f, 0}, {0.135f, 0.012f, 0.058f});            // sole
  return b.build();
}

}  // namespace

const std::vector<std::string>& riderMeshNames() {
  static const std::vector<std::string> names = {"RiderTorso",    "RiderHips",    "RiderHelmet", "RiderVisor",
                                                 "RiderUpperArm", "RiderForearm", "RiderGlove",  "RiderThigh",
                                                 "RiderShin",     "RiderBoot"};
  return names;
}

void registerBikeModel() {
  static bool done = false;
  if (done) return;
  done = true;
  render::addMaterials({
      {"BikePaint", {0.86f, 0.14f, 0.1f}, MaterialKind::Lit, nullptr, 0, 0.06f},
      {"BikePlastic", {0.94f, 0.94f, 0.92f}},
      {"BikeChrome", {0.8f, 0.82f, 0.86f}, MaterialKind::Lit, nullptr, 0, 0.14f},
      {"BikeBlack", {0.14f, 0.14f, 0.15f}},
      {"BikeRubber", {0.08f, 0.08f, 0.08f}},
      {"RiderJersey", {0.14f, 0.36f, 0.82f}},
      {"RiderPants", {0.13f, 0.16f, 0.3f}},
      {"RiderHelmetPaint", {0.98f, 0.78f, 0.1f}, MaterialKind::Lit, nullptr, 0, 0.05f},
      {"RiderVisorGlass", {0.05f, 0.08f, 0.12f}, MaterialKind::Lit, nullptr, 0, 0.08f},
      {"RiderLeather", {0.86f, 0.86f, 0.84f}},
  });
  Assets::add<Mesh>("BikeFrameTubes", frameTubes());
  Assets::add<Mesh>("BikePlastics", plastics());
  Assets::add<Mesh>("BikeMetal", metal());
  Assets::add<Mesh>("BikeBlack", black());
  Assets::add<Mesh>("BikeForkLegs", forkLegs());
  Assets::add<Mesh>("BikeFrontFender", frontFender());
  Assets::add<Mesh>("BikeSwingarm", swingarm());
  Assets::add<Mesh>("BikeChain", chain());
  Assets::add<Mesh>("BikeTyre", tyre());
  Assets::add<Mesh>("BikeFrontRim", rim(true));
  Assets::add<Mesh>("BikeRearRim", rim(false));
  Assets::add<Mesh>("RiderTorso", riderTorso());
  Assets::add<Mesh>("RiderHips", riderHips());
  Assets::add<Mesh>("RiderHelmet", riderHelmet());
  Assets::add<Mesh>("RiderVisor", riderVisor());
  Assets::add<Mesh>("RiderUpperArm", limb(0.29f, 0.05f, 0.043f));
  Assets::add<Mesh>("RiderForearm", limb(0.27f, 0.042f, 0.035f));
  Assets::add<Mesh>("RiderGlove", riderGlove());
  Assets::add<Mesh>("RiderThigh", limb(0.4f, 0.078f, 0.06f));
  Assets::add<Mesh>("RiderShin", limb(0.3f, 0.058f, 0.048f));
  Assets::add<Mesh>("RiderBoot", riderBoot());
}

}  // namespace rf::game
