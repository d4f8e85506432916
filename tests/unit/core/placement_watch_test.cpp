// Placement watching: a watched object is reported when it, an ancestor or
// its parent changes, and only while it is watched.
#include <vector>

#include "tests/unit/core/fixture.h"

namespace rf::test {
namespace {

std::vector<Object*>& heard() {
  static std::vector<Object*> h;
  return h;
}

class PlacementWatchTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    heard().clear();
    Object::setPlacementWatcher([](Object& o) { heard().push_back(&o); });
  }
  void TearDown() override {
    Object::setPlacementWatcher(nullptr);
    EngineTest::TearDown();
  }
  // How many times `o` was reported since the last call.
  static int reports(Object* o) {
    int n = 0;
    for (Object* h : heard()) n += h == o;
    heard().clear();
    return n;
  }
};

TEST_F(PlacementWatchTest, AWatchedObjectHearsOfItsOwnAndItsAncestorsMoves) {
  Engine& e = Engine::get();
  Object* root = e.create("Root");
  Object* arm = e.create("Arm", root);
  Object* blade = e.create("Blade", arm);
  Object* other = e.create("Other");
  blade->watchPlacement(true);

  blade->setLocalPosition({1, 0, 0});
  EXPECT_EQ(reports(blade), 1);
  root->setLocalRotation(Quat::euler({0, 0, 30}));
  EXPECT_EQ(reports(blade), 1) << "an ancestor turned";
  arm->setLocalScale({2, 2, 2});
  EXPECT_EQ(reports(blade), 1) << "an ancestor scaled";
  other->setLocalPosition({5, 0, 0});
  EXPECT_EQ(reports(blade), 0) << "an object elsewhere";

  // Moved under another parent: that parent's moves count, the old one's not.
  arm->setParent(other, false);
  EXPECT_GE(reports(blade), 1);
  root->setLocalPosition({0, 3, 0});
  EXPECT_EQ(reports(blade), 0);
  other->setLocalPosition({6, 0, 0});
  EXPECT_EQ(reports(blade), 1);

  // Watched twice, unwatched once: still watched; then not at all.
  blade->watchPlacement(true);
  blade->watchPlacement(false);
  other->setLocalPosition({7, 0, 0});
  EXPECT_EQ(reports(blade), 1);
  blade->watchPlacement(false);
  other->setLocalPosition({8, 0, 0});
  blade->setLocalPosition({2, 0, 0});
  EXPECT_EQ(reports(blade), 0);
}

TEST_F(PlacementWatchTest, AWatchedObjectDestroyedLeavesNoWatchBehind) {
  Engine& e = Engine::get();
  Object* root = e.create("Root");
  Object* child = e.create("Child", root);
  Object* sibling = e.create("Sibling", root);
  sibling->watchPlacement(true);
  child->watchPlacement(true);
  e.destroy(child);
  e.frame(0);
  root->setLocalPosition({1, 0, 0});
  ASSERT_EQ(heard().size(), 1u);
  EXPECT_EQ(heard().front(), sibling);
}

}  // namespace
}  // namespace rf::test
