// The ghost: a recorded run replays the same poses, and stored ghosts that
// cannot be played are dropped with one warning.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/template.h"
#include "engine/render/render.h"
#include "engine/store/blobs.h"
#include "engine/store/settings.h"
#include "game/play/ghost.h"
#include "game/play/ghost_format.h"
#include "game/play/run_clock.h"
#include "tests/unit/support/log_lines.h"

namespace rf::game {
namespace {

// A bike-like tree: a root that rides and turns, a frame that tilts, a
// wheel that spins fast, a static part, and an empty object with no mesh.
struct Rig {
  Object* root;
  Object* frame;
  Object* wheel;
  Object* seat;
  // Only the frame, the wheel and the seat get a renderer. The root has none, yet the replay test
  // below still expects it among the parts, so its movement is recorded too.
  Rig() {
    Engine& e = Engine::get();
    auto mesh = std::make_shared<Mesh>();
    auto mat = std::make_shared<Material>(Color{0.8f, 0.2f, 0.2f, 1});
    root = e.create("Bike");
    frame = e.create("Frame", root);
    wheel = e.create("Wheel", frame);
    seat = e.create("Seat", frame);
    e.create("Empty", root);
    for (Object* o : {frame, wheel, seat}) {
      auto* mr = o->add<MeshRenderer>();
      mr->mesh = mesh;
      mr->setSharedMaterial(mat);
    }
    // Set once and left alone by place(), so the seat moves only with its parents. Its uneven
    // scale lets the replay test see whether the ghost copies scale as well as pose.
    seat->setLocalPosition({0.1f, 0.4f, 0});
    seat->setLocalScale({0.5f, 0.1f, 0.3f});
  }
  // Sample t (50 per second): riding, jumping at t = 300 (a continue's respawn).
  void place(int t) {
    const float s = static_cast<float>(t) / kGhostRate;
    // The two branches do not meet: at t = 299 x is about 82.5, at t = 300 it is 100, and y drops
    // by 2 at the same moment. That gives the recording one step far larger than riding makes.
    const float x = t < 300 ? 12 * s + 0.3f * s * s : 40 + 10 * s;
    root->setPosition({x, 2 * std::sin(s) + (t < 300 ? 0 : -2.0f), 0.25f});
    root->setRotation(Quat::euler(0, 180, 20 * std::sin(0.7f * s)));
    frame->setLocalPosition({0, 0.05f * std::sin(9 * s), 0});
    frame->setLocalRotation(Quat::euler(0, 0, t % 97 < 40 ? 10.0f : -35.0f));
    // The wheel turns 55 degrees per sample (2750 / 50). fmod keeps the angle within one turn, so
    // it jumps back through zero every few samples.
    wheel->setLocalRotation(Quat::euler(0, 0, std::fmod(-2750 * s, 360.0f)));
  }
};

// About 0.0015 units for a single pose. The replay test allows three times this and three times
// the angle tolerance, because it compares world poses in a tree three levels deep: root, frame,
// wheel.
constexpr float kPositionTolerance = 1.5f / 1024;
// Degrees: three angles of 1/16384 turn, and float Euler angles near the
// poles (x near 90 degrees) are a little less exact.
constexpr float kAngleTolerance = 0.1f;

// Degrees between two rotations (in double: float's acos cannot tell
// angles under about 0.05 degrees apart).
float angleBetween(Quat a, Quat b) {
  // A quaternion and its negative are the same rotation, so the sign of the dot product is
  // dropped; otherwise equal rotations could measure 360 degrees apart.
  const double d = std::fabs(double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z + double{a.w} * b.w);
  // The dot product is the cosine of half the angle: 0.5 gives acos = 60 degrees, so 120 between
  // the rotations. Rounding can push it just above 1, where acos returns NaN and EXPECT_LT would
  // fail for equal rotations, hence the min.
  return static_cast<float>(2 * std::acos(std::min(1.0, d)) * 57.29577951308232);
}

class Ghost : public ::testing::Test {
 protected:
  // Settings are cleared before each test, not after, so a ghost or time stored by an earlier test
  // cannot leak in. Fixtures built on this one must call it first.
  void SetUp() override {
    render::install();
    Engine::get().reset();
    settings().deleteAll();
  }
  void TearDown() override { Engine::get().reset(); }
};

TEST_F(Ghost, ARecordedRunReplaysTheSamePoses) {
  Rig rig;
  std::vector<Object*> objects;
  // `objects` is filled in step with `parts`: index i means the same part in both, in the poses,
  // in `seen` and later in `ghostParts`. The checks by index depend on that order.
  const std::vector<GhostPart> parts = ghostPartsOf(rig.root, objects);
  ASSERT_EQ(parts.size(), 4u) << "the empty object is no part";
  GhostWriter writer(parts);
  // Twelve seconds at 50 samples a second, with the jump at t = 300 in the middle.
  constexpr int kSamples = 600;
  struct World {
    Vec3 p;
    Quat q;
  };
  std::vector<std::vector<World>> seen;
  std::vector<GhostPose> poses(parts.size());
  for (int t = 0; t < kSamples; ++t) {
    rig.place(t);
    samplePoses(objects, poses.data());
    writer.add(poses.data());
    seen.emplace_back();
    // World poses are read from the live tree, not from the sampled poses, so an error in
    // samplePoses shows up as well as one in the encoding.
    for (Object* o : objects) seen.back().push_back({o->position(), o->rotation()});
  }
  std::string error;
  // The reader is given the same level (7) and content hash (99) as the writer; a mismatch would
  // be refused. The constructor reports refusal through `error`, so that is checked before the
  // reader is used.
  auto reader = std::make_unique<GhostReader>(writer.finish(7, 99), 7, 99, error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(reader->samples(), kSamples);

  // The ghost's parts are where the bike's were, sample by sample, and
  // again after going back to the start.
  GhostRider* ghost = GhostRider::spawn(std::move(reader), rig.root);
  ASSERT_TRUE(ghost);
  std::vector<Object*> ghostParts;
  ghostPartsOf(ghost->object().child(0), ghostParts);
  ASSERT_EQ(ghostParts.size(), 0u) << "the ghost stays hidden until shown";
  ghost->object().setActive(true);
  ghostPartsOf(ghost->object().child(0), ghostParts);
  ASSERT_EQ(ghostParts.size(), parts.size());
  EXPECT_EQ(ghostParts[3]->lossyScale(), rig.seat->lossyScale());
  // The order matters: 0, 1, 2 advance singly, 150 and 599 skip ahead, 299 to 301 straddle the
  // jump, and 5 after 599 forces a return to earlier samples.
  for (int t : {0, 1, 2, 150, 299, 300, 301, 599, 5, 6}) {
    SCOPED_TRACE("sample " + std::to_string(t));
    ASSERT_TRUE(ghost->showSample(t));
    for (std::size_t i = 0; i < parts.size(); ++i) {
      EXPECT_LT((ghostParts[i]->position() - seen[static_cast<std::size_t>(t)][i].p).length(),
                kPositionTolerance * 3)
          << parts[i].name;
      EXPECT_LT(angleBetween(ghostParts[i]->rotation(), seen[static_cast<std::size_t>(t)][i].q),
                kAngleTolerance * 3)
          << parts[i].name;
    }
  }
  // Between two samples the parts are drawn part of the way, as the live
  // bike is drawn between two physics steps: at 60 frames a second of 50
  // steps a second the ghost stands still in no frame.
  ASSERT_TRUE(ghost->showSample(100));
  Vec3 last = ghostParts[0]->position();
  for (float alpha : {1 / 3.0f, 2 / 3.0f, 1.0f}) {
    // The sample number names the later end of the step: 101 with alpha 1/3 lies a third of the
    // way from sample 100 to 101, and alpha 1 is sample 101 itself.
    ASSERT_TRUE(ghost->showSample(101, alpha));
    EXPECT_NE(ghostParts[0]->position(), last) << "alpha " << alpha;
    last = ghostParts[0]->position();
  }
  ASSERT_TRUE(ghost->showSample(101, 0.5f));
  // The root's x is 25.2 at sample 100 and about 25.46 at 101, so the ghost should stand near
  // 25.33.
  const Vec3 halfway = (seen[100][0].p + seen[101][0].p) * 0.5f;
  EXPECT_LT((ghostParts[0]->position() - halfway).length(), kPositionTolerance * 3);
  EXPECT_FALSE(ghost->showSample(kSamples)) << "the ghost has finished";
}

TEST_F(Ghost, EverySampleDecodesToWhatWasQuantized) {
  // A fixed seed repeats the same noise on every run, so a failure can be reproduced.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-1, 1);
  const std::vector<GhostPart> parts = {{"A", -1}, {"B", 0}, {"C", 1}};
  GhostWriter writer(parts);
  std::vector<std::vector<GhostQuant>> want;
  GhostPose p[3];
  for (int t = 0; t < 400; ++t) {
    // Smooth motion, a jump every 100 samples, and noise in the last part.
    const float s = static_cast<float>(t) * 0.02f;
    // t / 100 is an integer division, so x leaps by 50 at samples 100, 200 and 300 and otherwise
    // moves 0.6 a sample.
    p[0] = {{30 * s + (t / 100) * 50.0f, 3 * std::sin(2 * s), 0}, Quat::euler(0, 180, 90 * s)};
    p[1] = {{0.5f, 0.2f, 0}, Quat::euler(0, 0, -1800 * s)};
    p[2] = {{u(rng) * 1000, u(rng), u(rng)}, Quat::euler(u(rng) * 180, u(rng) * 180, u(rng) * 180)};
    writer.add(p);
    // Quantizing is the only step allowed to lose precision. Keeping the quantized values lets the
    // decoded ones be compared exactly below, while the tolerances check the rounding itself on
    // the noisy part.
    want.push_back({quantizePose(p[0]), quantizePose(p[1]), quantizePose(p[2])});
    const GhostPose back = poseOf(want.back()[2]);
    EXPECT_LT((back.position - p[2].position).length(), kPositionTolerance);
    EXPECT_LT(angleBetween(back.rotation, p[2].rotation), kAngleTolerance);
  }
  std::string error;
  GhostReader reader(writer.finish(3, 1), 3, 1, error);
  ASSERT_EQ(error, "");
  for (int t = 0; t < 400; ++t) {
    // The reader starts before the first sample, so next() must succeed before current() is read.
    ASSERT_TRUE(reader.next()) << t << ": " << reader.error();
    ASSERT_EQ(reader.current(), want[static_cast<std::size_t>(t)]) << "sample " << t;
  }
  EXPECT_FALSE(reader.next());
  // next() returns false both at the end and on bad data; an empty error is what marks a normal
  // end.
  EXPECT_EQ(reader.error(), "");
}

// Level number 1 is tests/unit/play/content/Levels/Level_0.json.
class StoredGhost : public Ghost {
 protected:
  void SetUp() override {
    Ghost::SetUp();
    saved_ = contentDir();
    setContentDir(std::string(RIDGEFLIP_TEST_DATA) + "/../unit/play/content");
    // Cleared last, so that lines logged while setting up do not count towards the warnings a test
    // expects.
    log_.clear();
  }
  void TearDown() override {
    setContentDir(saved_);
    Ghost::TearDown();
  }
  // Writes whatever level and hash it is given, which lets the cases below build a well-formed
  // ghost that belongs to something else.
  static std::vector<std::uint8_t> recording(int level, std::uint64_t hash) {
    GhostWriter w({{"Bike", -1}, {"Frame", 0}});
    GhostPose p[2];
    for (int t = 0; t < 50; ++t) {
      p[0].position = {static_cast<float>(t) * 0.3f, 0, 0};
      w.add(p);
    }
    return w.finish(level, hash);
  }
  std::vector<std::string> warnings() const { return log_.at(log::Level::Warning); }
  std::string saved_;
  rf::test::LogLines log_;
};

TEST_F(StoredGhost, OneThatCannotBePlayedIsDroppedWithOneWarning) {
  const std::uint64_t hash = levelContentHash(1);
  ASSERT_NE(hash, 0u);
  const std::vector<std::uint8_t> good = recording(1, hash);
  std::vector<std::uint8_t> flipped = good, longer = good, random(good.size());
  // One bit changes but the length does not, so a size check alone would not notice it.
  flipped[good.size() - 3] ^= 0x10;
  longer.push_back(0);
  std::mt19937 rng(11);
  for (auto& b : random) b = static_cast<std::uint8_t>(rng());
  struct Case {
    const char* what;
    int version;
    std::vector<std::uint8_t> data;
    const char* reason;
  };
  // Each case names the start of the reason expected in the warning. The first spells out the
  // format numbers, so its text must change whenever kGhostFormat does.
  const Case cases[] = {
      {"another format", kGhostFormat + 1, good, "format 2, not 1"},
      {"truncated in the payload", kGhostFormat, {good.begin(), good.end() - 5}, "truncated"},
      {"truncated in the header", kGhostFormat, {good.begin(), good.begin() + 20}, "truncated"},
      {"empty", kGhostFormat, {}, "truncated"},
      {"a damaged payload", kGhostFormat, flipped, "damaged payload"},
      {"trailing bytes", kGhostFormat, longer, "longer than its payload"},
      {"random bytes", kGhostFormat, random, "not a ghost"},
      {"another level's", kGhostFormat, recording(4, hash), "a ghost of level 4"},
      {"an earlier version of the level", kGhostFormat, recording(1, hash + 1),
       "recorded on another version of the level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    // Stored under level 1 in every case, so the ghost recorded for level 4 disagrees with the
    // slot it is found in.
    settings().blobs().put(kGhostKind, 1, c.version, c.data);
    EXPECT_EQ(loadGhost(1), nullptr);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find(std::string("ghost of level 1 dropped: ") + c.reason), std::string::npos)
        << warnings()[0];
    EXPECT_EQ(settings().blobs().get(kGhostKind, 1), nullptr) << "dropped from the store";
    EXPECT_EQ(loadGhost(1), nullptr);
    EXPECT_EQ(warnings().size(), 1u) << "one warning, not one per attempt";
  }
  log_.clear();
  // The untouched recording loads, which shows that the refusals above came from the changes made
  // to it.
  settings().blobs().put(kGhostKind, 1, kGhostFormat, good);
  std::unique_ptr<GhostReader> r = loadGhost(1);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->samples(), 50);
  EXPECT_TRUE(r->next()) << "checked, then back at the start";
  EXPECT_TRUE(warnings().empty());
}

TEST(RunRecords, TimesTextsAndStoredBests) {
  struct TimeCase {
    float seconds;
    const char* text;
  };
  // Tenths are cut off, not rounded: 59.99 reads 00:59.9, never 00:60.0. Minutes may grow past two
  // digits, and a negative time reads as zero.
  for (const TimeCase& c : {TimeCase{0, "00:00.0"},
                            {44.02f, "00:44.0"},
                            {65.47f, "01:05.4"},
                            {59.99f, "00:59.9"},
                            {60.0f, "01:00.0"},
                            {20.2f, "00:20.2"},
                            {6000.5f, "100:00.5"},
                            {-3, "00:00.0"}})
    EXPECT_EQ(runTimeText(c.seconds), c.text) << c.seconds;
  EXPECT_EQ(resultText(44.02f, 44.02f, true, 2), "TIME 00:44.0  BEST 00:44.0  SILVER  NEW BEST");
  EXPECT_EQ(resultText(50, 44.02f, false, 0), "TIME 00:50.0  BEST 00:44.0");
  EXPECT_EQ(resultText(30, 30, true, 0), "TIME 00:30.0  BEST 00:30.0  NEW BEST");

  // This test has no fixture, so it clears the store itself.
  settings().deleteAll();
  struct Win {
    float seconds;
    int medal;
    bool newBest;
    float best;
    int bestMedal;
  };
  // Level 2 ("BestTime2"): a first win, a slower one without a medal
  // (nothing moves), a faster one with gold, an equal one.
  const Win wins[] = {
      {50, 1, true, 50, 1}, {55, 0, false, 50, 1}, {42, 3, true, 42, 3}, {42, 3, false, 42, 3}};
  // The wins run in order against one store, each judged by what the earlier ones left. A new best
  // must be strictly faster, so the second 42 is not one.
  for (const Win& w : wins) {
    const WinRecord r = storeWin(2, w.seconds, w.medal);
    EXPECT_EQ(r.newBest, w.newBest) << w.seconds;
    EXPECT_EQ(r.best, w.best);
    EXPECT_EQ(settings().getFloat("BestTime2"), w.best);
    EXPECT_EQ(settings().getInt("Medal2"), w.bestMedal);
  }
  // A stored time that is no time is beaten by any win.
  settings().setFloat("BestTime3", std::nanf(""));
  // Every ordered comparison with NaN is false, so a plain "faster than the stored time" test
  // would refuse all later wins.
  EXPECT_TRUE(storeWin(3, 80, 0).newBest);
  EXPECT_EQ(settings().getFloat("BestTime3"), 80);
  EXPECT_FALSE(settings().hasKey("BestTime1"));
}

}  // namespace
}  // namespace rf::game
