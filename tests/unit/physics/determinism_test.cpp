// Determinism: a recorded run of 10,000 steps ends in the same state, bit
// for bit, every time on one architecture: twice in one process, and in a
// second process (another address layout, so nothing may hang on pointer
// order). Each architecture keeps its own recorded state: Debian's Bullet
// for arm64 is built with fused multiply-adds, so its bits differ from
// x86-64's.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/unit/physics/fixture.h"

namespace rf::test {
namespace {

struct Hash {
  uint64_t h = 1469598103934665603ull;
  void add(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  void add(Vec3 v) {
    add(v.x);
    add(v.y);
    add(v.z);
  }
};

class PhysicsDeterminism : public PhysicsTest {
 protected:
  static uint64_t recordedRun();
  static bool stayedInTheValley() { return inValley_; }
  static inline bool inValley_ = false;
};

// A walled valley of triangles, a plane-locked rig of a frame and two wheels on
// hinges, loose boxes and balls, and a trigger; the rig is driven by a fixed
// pattern of impulses and torques.
uint64_t PhysicsDeterminism::recordedRun() {
  Engine::get().reset();
  Object* valley = Engine::get().create("Valley");
  auto* mesh = valley->add<MeshCollider>();
  mesh->vertices = {{-40, 12, -10}, {-40, 12, 10}, {-8, 0, -10},  {-8, 0, 10},
                    {8, 0, -10},    {8, 0, 10},    {40, 12, -10}, {40, 12, 10}};
  mesh->triangles = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5, 4, 5, 6, 6, 5, 7};
  mesh->friction = 1;
  // Walls all round keep everything in.
  box("WallNear", {0, 10, -10.5f}, {90, 20, 1}, 0);
  box("WallFar", {0, 10, 10.5f}, {90, 20, 1}, 0);
  box("WallLeft", {-41, 20, 0}, {2, 40, 22}, 0);
  box("WallRight", {41, 20, 0}, {2, 40, 22}, 0);

  auto lock = RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotationX |
              RigidbodyConstraints::FreezeRotationY;
  Object* frame = Engine::get().create("Frame");
  frame->setPosition({-2, 1.2f, 0});
  frame->setRotation({0, 1, 0, 0});
  frame->add<BoxCollider>()->size = {1, 0.56f, 0.5f};
  Rigidbody* fb = frame->add<Rigidbody>();
  fb->setMass(14);
  fb->setCenterOfMass({0, -0.1f, 0});
  fb->setConstraints(lock);
  Rigidbody* wheels[2];
  for (int i = 0; i < 2; ++i) {
    Object* w = Engine::get().create(i ? "FrontWheel" : "RearWheel");
    w->setPosition({-2 + (i ? 0.7f : -0.7f), 0.6f, 0});
    w->add<SphereCollider>()->radius = 0.35f;
    wheels[i] = w->add<Rigidbody>();
    wheels[i]->setMass(1.5f);
    wheels[i]->setConstraints(lock);
    wheels[i]->setMaxAngularVelocity(48);
    auto* h = w->add<HingeJoint>();
    h->axis = {0, 0, 1};
    h->connectedBody = fb;
  }
  Object* zone = box("Zone", {0, 1, 0}, {2, 2, 6}, 0);
  zone->get<Collider>()->isTrigger = true;
  auto* zoneLog = zone->add<ContactLog>();
  std::vector<Rigidbody*> loose;
  for (int i = 0; i < 6; ++i) {
    Object* o = i % 2 ? ball("Ball", {4.0f + i, 3.0f + i, float(i % 3) - 1}, 0.3f, 2)
                      : box("Crate", {4.0f + i, 3.0f + i, float(i % 3) - 1}, {0.6f, 0.6f, 0.6f}, 3);
    loose.push_back(o->get<Rigidbody>());
  }

  // Forward, a lean, backward and a jump, over and over: the rig rides to
  // and fro in the valley.
  for (int s = 0; s < 10000; ++s) {
    int phase = (s / 200) % 4;
    if (phase == 0) wheels[0]->addTorque({0, 0, -48 * 0.02f}, ForceMode::Impulse);
    if (phase == 1) fb->addTorque({0, 0, (s % 200 < 20 ? 2415 : -1260) * 0.02f});
    if (phase == 2) wheels[0]->addTorque({0, 0, 48 * 0.02f}, ForceMode::Impulse);
    if (phase == 3 && s % 200 < 10) fb->addForce({0, 270 * 0.02f, 0}, ForceMode::Impulse);
    if (s % 700 == 0) loose[size_t(s / 700) % loose.size()]->addForce({0, 25, 0}, ForceMode::Impulse);
    steps(1);
  }

  Hash h;
  std::vector<Rigidbody*> all = {fb, wheels[0], wheels[1]};
  all.insert(all.end(), loose.begin(), loose.end());
  inValley_ = true;
  for (Rigidbody* b : all) {
    Vec3 p = b->object().position();
    if (!(std::fabs(p.x) < 40 && std::fabs(p.z) < 10 && p.y > -1 && p.y < 30)) inValley_ = false;
    h.add(b->object().position());
    Quat q = b->object().rotation();
    h.add(Vec3{q.x, q.y, q.z});
    h.add(q.w);
    h.add(b->velocity());
    h.add(b->angularVelocity());
  }
  h.add(float(zoneLog->enters));
  h.add(float(zoneLog->exits));
  return h.h;
}

// With this variable set, RecordedRunIsBitIdentical only prints the run's
// state and ends: the second process of SecondProcessReachesTheSameState.
constexpr const char* kChildVariable = "RIDGEFLIP_RECORDED_RUN_CHILD";
constexpr const char* kChildLine = "recorded run state ";

// The recorded run in a new process of this test program, started as ctest
// started this one (through the cross build's emulator, if any).
std::optional<uint64_t> recordedRunInAnotherProcess() {
  // Appended piece by piece: g++ 12 reports a false overlap in chained
  // string sums at -O2.
  std::string command = kChildVariable;
  command += "=1 ";
#ifdef RIDGEFLIP_EMULATOR
  command += RIDGEFLIP_EMULATOR " ";
#endif
  command += '\'';
  command += std::filesystem::read_symlink("/proc/self/exe").string();
  command += "' --gtest_filter=PhysicsDeterminism.RecordedRunIsBitIdentical 2>&1";
  FILE* child = popen(command.c_str(), "r");
  if (!child) return std::nullopt;
  std::optional<uint64_t> state;
  char line[512];
  while (std::fgets(line, sizeof line, child)) {
    if (std::strncmp(line, kChildLine, std::strlen(kChildLine)) == 0)
      state = std::strtoull(line + std::strlen(kChildLine), nullptr, 16);
  }
  return pclose(child) == 0 ? state : std::nullopt;
}

TEST_F(PhysicsDeterminism, RecordedRunIsBitIdentical) {
  uint64_t first = recordedRun();
  if (std::getenv(kChildVariable)) {
    std::printf("%s%016" PRIx64 "\n", kChildLine, first);
    return;
  }
  uint64_t second = recordedRun();
  EXPECT_EQ(first, second);
  EXPECT_TRUE(stayedInTheValley());
  // The state this architecture's physics reaches. Change it only when the
  // physics changes on purpose, and say why in the commit.
#if defined(__x86_64__)
  EXPECT_EQ(first, 0x0b61d1fdfc05b624ull) << std::hex << first;
#elif defined(__aarch64__)
  EXPECT_EQ(first, 0xfd0ffdd613b0f1d0ull) << std::hex << first;
#endif
}

TEST_F(PhysicsDeterminism, SecondProcessReachesTheSameState) {
  uint64_t here = recordedRun();
  std::optional<uint64_t> there = recordedRunInAnotherProcess();
  ASSERT_TRUE(there) << "the second process printed no state";
  EXPECT_EQ(*there, here) << std::hex << *there << " there, " << here << " here";
}

}  // namespace
}  // namespace rf::test
