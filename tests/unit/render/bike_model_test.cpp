// The modelled bike and rider in the real bike template: the ragdoll is drawn
// with the rider's own meshes and materials, each moving part draws each of
// its materials once, and the lean poses keep the hands on the grips and the
// boots on the pegs.
#include <map>
#include <set>
#include <string>

#include "engine/render/animator.h"
#include "game/content/bike_model.h"
#include "tests/unit/bike/fixture.h"

namespace rf::game::test {
namespace {

using BikeModel = BikeWorld;

// Every renderer under `o` (hidden ones too), by its mesh's asset name.
void renderers(Object* o, std::multimap<std::string, MeshRenderer*>& out) {
  if (auto* mr = o->get<MeshRenderer>())
    for (const std::string& name : riderMeshNames())
      if (mr->mesh == Assets::get<Mesh>(name)) out.emplace(name, mr);
  for (Object* c : o->children()) renderers(c, out);
}

TEST_F(BikeModel, TheRagdollIsTheRidersOwnPartsAndLooks) {
  spawn();
  Object* rider = bikeRoot->findChild("Bike/Body/Rider");
  Object* ragdoll = bikeRoot->findChild("Bike/Body/charRag/Ragdoll");
  ASSERT_TRUE(rider && ragdoll);
  std::multimap<std::string, MeshRenderer*> riding, thrown;
  renderers(rider, riding);
  renderers(ragdoll, thrown);
  std::set<std::string> ridingNames, thrownNames, all(riderMeshNames().begin(), riderMeshNames().end());
  for (auto& [n, mr] : riding) ridingNames.insert(n);
  for (auto& [n, mr] : thrown) thrownNames.insert(n);
  EXPECT_EQ(ridingNames, all);
  EXPECT_EQ(thrownNames, all);
  // Two arms and two legs each way, and each part the same colour.
  for (const char* n :
       {"RiderUpperArm", "RiderForearm", "RiderGlove", "RiderThigh", "RiderShin", "RiderBoot"}) {
    EXPECT_EQ(riding.count(n), 2u) << n;
    EXPECT_EQ(thrown.count(n), 2u) << n;
  }
  for (auto& [n, mr] : thrown) EXPECT_EQ(mr->sharedMaterial(), riding.find(n)->second->sharedMaterial()) << n;
}

TEST_F(BikeModel, EachMovingPartDrawsEachMaterialOnce) {
  spawn();
  // The frame (without the rider), the fork, the swingarm and the two
  // drawn wheels: their static pieces are merged per material.
  for (const char* path : {"Bike/Body", "Bike/FrontSuspension", "Bike/RearSuspension",
                           "Wheels/FrontWheelMesh", "Wheels/RearWheelMesh"}) {
    Object* part = bikeRoot->findChild(path);
    ASSERT_TRUE(part) << path;
    std::set<const Material*> seen;
    int drawn = 0;
    for (Object* c : part->children()) {
      if (c->name == "Rider" || c->name == "charRag" || c->name == "CrashDetector") continue;
      if (auto* mr = c->get<MeshRenderer>()) {
        ++drawn;
        EXPECT_TRUE(seen.insert(mr->sharedMaterial().get()).second) << path << "/" << c->name;
      }
    }
    EXPECT_GE(drawn, 2) << path;
  }
}

TEST_F(BikeModel, TheLeanPosesKeepHandsOnTheGripsAndBootsOnThePegs) {
  spawn();
  Animator* a = bike()->characterAnimator.get();
  ASSERT_TRUE(a);
  Object& frame = body()->object();
  // Where the grips and the pegs are in the frame (the bike faces the
  // frame's -x; z across).
  const Vec3 grip[2] = {{-0.27f, 0.258f, -0.255f}, {-0.27f, 0.258f, 0.255f}};
  const Vec3 ankle{0.28f, -0.37f, 0};
  struct Case {
    const char* pose;
    float handSlack;  // leaning back stretches the arms to their length
  };
  for (const Case& c : {Case{"varThree", 0.03f}, Case{"varOne", 0.03f}, Case{"varTwo", 0.07f}}) {
    for (const char* p : {"varOne", "varTwo", "varThree"}) a->setBool(p, std::string(p) == c.pose);
    a->step(2.0f);  // fully blended
    Object* rider = a->object().parent()->findChild("Rider");
    for (int side = 0; side < 2; ++side) {
      const std::string s = side == 0 ? "L" : "R";
      Object* glove = rider->findChild("Torso/Arms/Elbows/Wrists/Glove" + s);
      Object* boot = rider->findChild("Legs/Knees/Ankles/Boot" + s);
      ASSERT_TRUE(glove && boot);
      const Vec3 hand = frame.inverseTransformPoint(glove->transformPoint({0, -0.045f, 0}));
      const Vec3 foot = frame.inverseTransformPoint(boot->position());
      EXPECT_LT(std::hypot(hand.x - grip[side].x, hand.y - grip[side].y), c.handSlack)
          << c.pose << " hand " << s;
      EXPECT_LT(std::hypot(foot.x - ankle.x, foot.y - ankle.y), 0.02f) << c.pose << " boot " << s;
    }
  }
}

}  // namespace
}  // namespace rf::game::test
