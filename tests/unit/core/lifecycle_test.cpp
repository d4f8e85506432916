// Hook order, activation, destruction and lookups.
#include <functional>

#include "fixture.h"

namespace rf::test {
namespace {

using Strings = std::vector<std::string>;

Recorder* addRecorder(Object* o, const std::string& label) {
  return o->add<Recorder>(label);
}

// Each phase runs over both objects, parent first, before the next phase begins. One frame owes
// 0.0167 s, less than a 0.02 s step; two owe 0.0333 s, which pays for one step, run ahead of that
// frame's updates.
TEST_F(EngineTest, HooksRunInDocumentedOrderOverAFrameWithAFixedStep) {
  Engine& e = Engine::get();
  Object* parent = e.create("Parent");
  addRecorder(parent, "p");
  Object* child = e.create("Child", parent);
  addRecorder(child, "c");
  // Adding to a shown object wakes the component at once.
  EXPECT_EQ(journal(), (Strings{"p.awake", "p.enable", "c.awake", "c.enable"}));
  journal().clear();
  // 0.02 s of scaled time owed after 2 frames of 1/60 s: first frame has no
  // fixed step, the second has one.
  frames(2);
  EXPECT_EQ(journal(), (Strings{"p.start", "c.start", "p.update", "c.update", "p.late", "c.late",  //
                                "p.fixed", "c.fixed", "p.update", "c.update", "p.late", "c.late"}));
  journal().clear();
  // Hiding the parent disables the child's component too, parent first. Destruction below goes the
  // other way, child first, and writes no second disable because both are already disabled.
  parent->setActive(false);
  EXPECT_EQ(journal(), (Strings{"p.disable", "c.disable"}));
  journal().clear();
  e.destroy(parent);
  EXPECT_TRUE(journal().empty()) << "destruction waits for the end of the frame";
  // The raw child pointer dangles once the frame has run, so the check afterwards goes through a
  // Ref, which then tests false.
  Ref<Object> ref(child);
  frames(1);
  EXPECT_EQ(journal(), (Strings{"c.destroy", "p.destroy"}));
  EXPECT_FALSE(ref);
}

TEST_F(EngineTest, HiddenObjectWakesWhenFirstShownAndStartsOnlyOnce) {
  Engine& e = Engine::get();
  // Without the suspension, adding the recorder to a shown object would wake it at once.
  // Suspended, the object can be hidden first, so it has written nothing when activation resumes.
  e.suspendActivation();
  Object* o = e.create("O");
  o->setActive(false);
  addRecorder(o, "o");
  e.resumeActivation();
  frames(1);
  EXPECT_TRUE(journal().empty());
  o->setActive(true);
  frames(1);
  // Hiding and showing again between frames adds a second enable but no second awake or start. The
  // two updates come from the two frames run while shown; the first frame of the test found the
  // object hidden.
  o->setActive(false);
  o->setActive(true);
  frames(1);
  EXPECT_EQ(only("awake").size(), 1u);
  EXPECT_EQ(only("enable").size(), 2u);
  EXPECT_EQ(only("start").size(), 1u);
  EXPECT_EQ(only("update").size(), 2u);
}

TEST_F(EngineTest, DisabledComponentGetsNoUpdatesButKeepsObjectShown) {
  Object* o = Engine::get().create("O");
  Recorder* r = addRecorder(o, "o");
  // Disabled before its first frame, the component has not started yet. The start is put off
  // rather than lost: it comes in the first frame after enabling, together with that frame's
  // update.
  r->setEnabled(false);
  frames(3);
  EXPECT_TRUE(only("update").empty());
  EXPECT_TRUE(only("start").empty());
  r->setEnabled(true);
  frames(1);
  EXPECT_EQ(only("start").size(), 1u);
  EXPECT_EQ(only("update").size(), 1u);
}

// Two objects share a name and a tag, so each lookup has to choose: the earlier one in the
// hierarchy wins while it is shown, then the next shown one.
TEST_F(EngineTest, LookupsFollowShownStateAndHierarchyOrder) {
  Engine& e = Engine::get();
  Object* a = e.create("Same");
  a->tag = "T";
  Object* b = e.create("Holder");
  Object* inner = e.create("Same", b);
  inner->tag = "T";
  EXPECT_EQ(e.find("Same"), a);
  EXPECT_EQ(e.findWithTag("T"), a);
  a->setActive(false);
  EXPECT_EQ(e.find("Same"), inner) << "only shown objects are found by name";
  EXPECT_EQ(e.findWithTag("T"), inner);
  EXPECT_EQ(e.findAny("Same"), a) << "findAny includes hidden ones";
  // Hiding the holder hides the inner object through its ancestor, without a call on the inner
  // object itself. No shown match is left, so the search gives null.
  b->setActive(false);
  EXPECT_EQ(e.find("Same"), nullptr);
  EXPECT_EQ(b->findChild("Same"), inner) << "named children are found while hidden";
  EXPECT_EQ(b->child(0), inner);
  EXPECT_EQ(b->child(1), nullptr);
}

TEST_F(EngineTest, SceneLoadReplacesSceneKeepsSurvivorsAndNotifiesAfterwards) {
  Engine& e = Engine::get();
  // A scene is registered under an index and a name with a function that builds it. The function
  // creates objects when the scene is loaded, not here.
  e.registerScene(0, "First", [] {
    Object* keep = Engine::get().create("Keeper");
    keep->keepAcrossScenes();
    Engine::get().create("Gone");
  });
  e.registerScene(1, "Second", [] { Engine::get().create("Fresh"); });
  std::vector<std::string> loaded;
  int id = e.onSceneLoaded([&](const std::string& n, int) { loaded.push_back(n); });
  // This load is immediate: its objects can be looked up on the next line. loadScene below only
  // queues the change, so "Gone" is still there until the frame ends.
  e.loadSceneNow("First");
  Ref<Object> gone(e.find("Gone"));
  ASSERT_TRUE(e.loadScene("Second"));
  EXPECT_TRUE(e.find("Gone")) << "the load waits for the end of the frame";
  frames(1);
  EXPECT_EQ(e.activeSceneName(), "Second");
  EXPECT_FALSE(gone);
  EXPECT_TRUE(e.find("Keeper"));
  EXPECT_TRUE(e.find("Fresh"));
  EXPECT_EQ(loaded, (Strings{"First", "Second"}));
  // A name or index that was not registered is refused with false.
  EXPECT_FALSE(e.loadScene("Nowhere"));
  EXPECT_FALSE(e.loadScene(7));
  // The listener holds a reference to the local list, so it must be removed before the test
  // returns.
  e.removeSceneLoaded(id);
}

TEST_F(EngineTest, PlacementComposesThroughParentsAndSurvivesReparenting) {
  Engine& e = Engine::get();
  Object* p = e.create("P");
  p->setLocalPosition({10, 0, 0});
  p->setLocalRotation(Quat::euler(0, 0, 90));
  Object* c = e.create("C", p);
  c->setLocalPosition({1, 0, 0});
  // The parent's quarter turn about z takes (1, 0, 0) to (0, 1, 0), and its position adds (10, 0,
  // 0), giving (10, 1, 0). Taken back into the child's own space, that point is the origin.
  Vec3 w = c->position();
  EXPECT_NEAR(w.x, 10, 1e-5);
  EXPECT_NEAR(w.y, 1, 1e-5);
  EXPECT_NEAR(c->inverseTransformPoint(w).x, 0, 1e-5);
  // With no parent left, the child has to take over the composed values as its own: y stays 1 and
  // the 90 degrees it had from the parent remain.
  c->detach();
  EXPECT_NEAR(c->position().y, 1, 1e-5) << "detach keeps the world placement";
  EXPECT_NEAR(c->eulerAngles().z, 90, 1e-3);
}

// The cached world placement of a grandchild stays bit for bit what
// composing the chain gives, whichever ancestor moves after it was read.
TEST_F(EngineTest, CachedWorldPlacementFollowsEveryAncestorsMove) {
  struct Move {
    const char* name;
    std::function<void(Object* root, Object* mid, Object* other)> apply;
  };
  // None of the moves touches the leaf itself, so its cached placement can only become stale
  // through an ancestor.
  const Move moves[] = {
      {"root position",
       [](Object* r, Object*, Object*) {
         r->setPosition({3, -2, 1});
       }},
      {"root rotation",
       [](Object* r, Object*, Object*) {
         r->setLocalEulerAngles({10, 20, 30});
       }},
      {"root scale",
       [](Object* r, Object*, Object*) {
         r->setLocalScale({2, 2, 2});
       }},
      {"middle translate",
       [](Object*, Object* m, Object*) {
         m->translate({0, 1, 0});
       }},
      {"middle to another parent", [](Object*, Object* m, Object* o) { m->setParent(o, false); }},
      {"middle detached", [](Object*, Object* m, Object*) { m->detach(); }},
  };
  // The reference answer, built only from local values so that it cannot repeat a stale cache. It
  // recurses to the root and multiplies parent by child on the way back; it is a std::function
  // because the lambda has to call itself by name.
  std::function<Mat4(const Object*)> composed = [&](const Object* o) {
    Mat4 m = Mat4::trs(o->localPosition(), o->localRotation(), o->localScale());
    return o->parent() ? composed(o->parent()) * m : m;
  };
  for (const Move& mv : moves) {
    SCOPED_TRACE(mv.name);
    Engine& e = Engine::get();
    e.reset();
    Object* root = e.create("Root");
    root->setLocalPosition({10, 0, 0});
    Object* mid = e.create("Mid", root);
    mid->setLocalEulerAngles({0, 0, 90});
    Object* leaf = e.create("Leaf", mid);
    leaf->setLocalPosition({1, 2, 3});
    Object* other = e.create("Other");
    other->setLocalPosition({0, 5, 0});
    (void)leaf->position();  // fills the caches
    mv.apply(root, mid, other);
    const Mat4 want = composed(leaf);
    const Mat4 got = leaf->localToWorld();
    // Exact equality is meant. A tolerance would hide a cache that composes in another order and
    // differs only in the last bits.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(got.m[i], want.m[i]) << "element " << i;
    // Transforming the origin leaves just the matrix's translation, which the separately read
    // position must equal.
    EXPECT_EQ(leaf->position().x, want.transformPoint({}).x);
  }
}

// The version physics compares and the world position, read with the caches
// filled and without: every ancestor's move shows in both, a move elsewhere
// in neither, and the cached position is bit for bit the composed one.
TEST_F(EngineTest, CachedPositionAndVersionFollowEveryAncestorsMove) {
  struct Move {
    const char* name;
    void (*apply)(Object* root, Object* mid, Object* other);
  };
  const Move moves[] = {
      {"root position",
       [](Object* r, Object*, Object*) {
         r->setPosition({3, -2, 1});
       }},
      {"root rotation",
       [](Object* r, Object*, Object*) {
         r->setLocalEulerAngles({10, 20, 30});
       }},
      {"middle scale",
       [](Object*, Object* m, Object*) {
         m->setLocalScale({2, 1, 2});
       }},
      {"middle to another parent", [](Object*, Object* m, Object* o) { m->setParent(o, false); }},
  };
  for (const Move& mv : moves) {
    SCOPED_TRACE(mv.name);
    Engine& e = Engine::get();
    e.reset();
    Object* root = e.create("Root");
    root->setLocalPosition({10, 0, 0});
    Object* mid = e.create("Mid", root);
    mid->setLocalEulerAngles({0, 0, 90});
    Object* leaf = e.create("Leaf", mid);
    leaf->setLocalPosition({1, 2, 3});
    Object* other = e.create("Other");
    (void)leaf->localToWorld();  // every cache on the chain filled
    // The order of reads matters from here on: version before the move, version and position after
    // it while the caches are stale, then both again once localToWorld has refilled them.
    const uint64_t before = leaf->placementVersion();
    mv.apply(root, mid, other);
    const uint64_t moved = leaf->placementVersion();
    // The version must grow, not merely differ, so a later placement can be told from an earlier
    // one.
    EXPECT_GT(moved, before) << "read before the caches are filled again";
    const Vec3 uncached = leaf->position();
    (void)leaf->localToWorld();
    // Refilling the cache is not a move and must leave the version alone, or a reader comparing
    // versions would see a change that never happened.
    EXPECT_EQ(leaf->placementVersion(), moved) << "read from the filled cache";
    const Vec3 cached = leaf->position();
    // The parent is never null here, since the moves act on the root and the middle object and the
    // leaf stays under the middle one.
    const Vec3 want = leaf->parent()->localToWorld().transformPoint(leaf->localPosition());
    EXPECT_EQ(cached.x, want.x);
    EXPECT_EQ(cached.y, want.y);
    EXPECT_EQ(cached.z, want.z);
    EXPECT_EQ(uncached.x, want.x);
    // Creating and moving an unrelated object must not raise the leaf's version.
    e.create("Elsewhere")->setLocalPosition({1, 1, 1});
    EXPECT_EQ(leaf->placementVersion(), moved) << "an object elsewhere moved";
  }
}

struct Shape : Component {};
struct Round : Shape {};
struct Square final : Shape {};
struct Label : Component {};

// Components looked up by a type they are, a base of theirs, or neither:
// the answers stay right when asked again (they are kept per type).
TEST_F(EngineTest, ComponentLookupByTypeOrBaseAnswersTheSameEveryTime) {
  // The label goes in first, so a lookup of Shape has to pass over a component that does not
  // match. Round precedes Square in the order they were added, which decides what get returns and
  // the order forEach visits them.
  Object* o = Engine::get().create("O");
  Label* label = o->add<Label>();
  Round* round = o->add<Round>();
  Square* square = o->add<Square>();
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(o->get<Label>(), label);
    EXPECT_EQ(o->get<Shape>(), round) << "the first of the base type";
    EXPECT_EQ(o->get<Square>(), square);
    std::vector<Shape*> shapes;
    o->forEach<Shape>([&](Shape* s) { shapes.push_back(s); });
    EXPECT_EQ(shapes, (std::vector<Shape*>{round, square}));
    EXPECT_EQ(o->getAll<Round>(), std::vector<Round*>{round});
  }
  // The miss is asked for twice as well, because a kept "not found" has to stay null just as a
  // kept match has to stay right.
  Object* bare = Engine::get().create("Bare");
  bare->add<Label>();
  EXPECT_EQ(bare->get<Shape>(), nullptr);
  EXPECT_EQ(bare->get<Shape>(), nullptr) << "asked again";
}

}  // namespace
}  // namespace rf::test
