// The prop templates under content/Props and the demonstration level: every
// one builds, and the volumes the bike passes through keep the crash
// detector quiet.
#include <filesystem>

#include "engine/core/log.h"
#include "engine/render/mesh_renderer.h"
#include "game/bike/reflection.h"
#include "game/play/rules.h"
#include "tests/unit/props/fixture.h"

namespace rf::game::test {
namespace {

TEST_F(PropsTest, EveryPropTemplateAndThePropsLevelBuild) {
  std::vector<std::string> paths = {"Levels/Props"};
  for (const auto& f : std::filesystem::directory_iterator(contentDir() + "/Props"))
    if (f.path().extension() == ".json") paths.push_back("Props/" + f.path().stem().string());
  ASSERT_GT(paths.size(), 10u);
  for (const std::string& p : paths) {
    SCOPED_TRACE(p);
    Object* o = nullptr;
    EXPECT_NO_THROW(o = instantiate(p));
    if (o) Engine::get().destroy(o);
    frames(1);
  }
}

// A spawner makes a ball every frame a touch is held, and riding holds touches
// all the time: only the props level may have one, through any template.
TEST_F(PropsTest, OnlyThePropsLevelHoldsABallSpawner) {
  auto spawners = [](const Object& root) {
    int n = 0;
    std::vector<const Object*> todo = {&root};
    while (!todo.empty()) {
      const Object* o = todo.back();
      todo.pop_back();
      n += o->getByTypeName("spawner") != nullptr;
      todo.insert(todo.end(), o->children().begin(), o->children().end());
    }
    return n;
  };
  for (int i = 0; i < 30; ++i) {
    const std::string p = "Levels/Level_" + std::to_string(i);
    Object* o = instantiate(p);
    EXPECT_EQ(spawners(*o), 0) << p;
    Engine::get().destroy(o);
    frames(1);
  }
  Object* props = instantiate("Levels/Props");
  EXPECT_GE(spawners(*props), 1) << "the props level shows the spawner";
}

TEST_F(PropsTest, VolumesTheBikeRidesThroughAreHarmless) {
  for (const char* p : {"Props/Coin", "Props/WindZone", "Props/Fan"}) {
    Object* o = instantiate(p);
    EXPECT_EQ(sortContact(o->tag), ContactKind::Harmless) << p << " is tagged " << o->tag;
  }
}

TEST_F(PropsTest, PropsLevelReflectsItsOwnFloor) {
  Object* level = instantiate("Levels/Props");
  frames(1);
  auto* r = level->getInChildren<PlanarReflectionManager>();
  ASSERT_TRUE(r);
  auto* slab = level->findDescendant("Slab")->get<MeshRenderer>();
  EXPECT_EQ(r->floorMaterial, slab->sharedMaterial());
  EXPECT_EQ(r->floorMaterial->kind, MaterialKind::ReflectiveFloor);
  Object* surface = r->reflectionPlane.get();
  ASSERT_TRUE(surface);
  const Object& s = slab->object();
  EXPECT_NEAR(surface->position().y, s.position().y + s.lossyScale().y / 2, 1e-5f) << "the slab's top";
}

}  // namespace
}  // namespace rf::game::test
