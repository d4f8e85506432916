// The per-phase hook lists: which components a phase calls and in what order
// when components and objects come and go during a phase.
#include <functional>

#include "fixture.h"

namespace rf::test {
namespace {

using Strings = std::vector<std::string>;

// Does something to the scene during its first update of a chosen frame.
class Actor : public Component {
 public:
  std::function<void()> act;
  bool armed = false;
  void update() override {
    if (!armed) return;
    armed = false;
    act();
  }
};

// Overrides no per-frame hook.
class Quiet : public Component {
 public:
  void awake() override {}
};

// Declares update where the engine cannot see it: counted as overriding.
class PrivateUpdate : public Component {
  void update() override {}
};
class BelowPrivate : public PrivateUpdate {};
class ContactOnly : public Component {
 public:
  void onTriggerStay(const Contact&) override {}
};

static_assert(hookMaskOf<Quiet>() == 0);
static_assert(hookMaskOf<Recorder>() == hooks::Phases);
static_assert(hookMaskOf<PrivateUpdate>() == hooks::Update);
static_assert(hookMaskOf<BelowPrivate>() == hooks::Update);
static_assert(hookMaskOf<ContactOnly>() == hooks::Contacts);

// a (a1 (actor, a1), a2), b: one recorder each, labelled by its object.
struct Scene {
  Object *a, *a1, *a2, *b;
  Recorder *ra, *ra1, *ra2, *rb;
};

struct Case {
  const char* name;
  std::function<void(Scene&)> before;  // between frames, before the frame of the action
  std::function<void(Scene&)> action;  // during a1's actor's update
  Strings update, late, next;          // update and late hooks of that frame, updates of the next
};

TEST_F(EngineTest, PhasesCallTheirListAsItStoodWhenThePhaseBegan) {
  auto none = [](Scene&) {};
  const Case cases[] = {
      {"nothing", none, none, {"a", "a1", "a2", "b"}, {"a", "a1", "a2", "b"}, {"a", "a1", "a2", "b"}},
      {"add",
       none,
       [](Scene& s) { s.a->add<Recorder>("new"); },
       {"a", "a1", "a2", "b"},
       {"a", "a1", "a2", "b"},
       {"a", "new", "a1", "a2", "b"}},
      {"remove later",
       none,
       [](Scene& s) { s.b->removeComponent(s.rb); },
       {"a", "a1", "a2"},
       {"a", "a1", "a2"},
       {"a", "a1", "a2"}},
      {"enable",
       [](Scene& s) { s.rb->setEnabled(false); },
       [](Scene& s) { s.rb->setEnabled(true); },
       {"a", "a1", "a2"},
       {"a", "a1", "a2", "b"},
       {"a", "a1", "a2", "b"}},
      {"disable later",
       none,
       [](Scene& s) { s.ra2->setEnabled(false); },
       {"a", "a1", "b"},
       {"a", "a1", "b"},
       {"a", "a1", "b"}},
      {"disable earlier",
       none,
       [](Scene& s) { s.ra->setEnabled(false); },
       {"a", "a1", "a2", "b"},
       {"a1", "a2", "b"},
       {"a1", "a2", "b"}},
      {"disable and enable again",
       none,
       [](Scene& s) {
         s.rb->setEnabled(false);
         s.rb->setEnabled(true);
       },
       {"a", "a1", "a2", "b"},
       {"a", "a1", "a2", "b"},
       {"a", "a1", "a2", "b"}},
      {"hide the ancestor", none, [](Scene& s) { s.a->setActive(false); }, {"a", "b"}, {"b"}, {"b"}},
      {"show",
       [](Scene& s) { s.a2->setActive(false); },
       [](Scene& s) { s.a2->setActive(true); },
       {"a", "a1", "b"},
       {"a", "a1", "a2", "b"},
       {"a", "a1", "a2", "b"}},
      // Destruction takes effect at the end of the frame: the phase under
      // way still reaches the object.
      {"destroy later",
       none,
       [](Scene& s) { Engine::get().destroy(s.a2); },
       {"a", "a1", "a2", "b"},
       {"a", "a1", "b"},
       {"a", "a1", "b"}},
      {"destroy own object",
       none,
       [](Scene& s) { Engine::get().destroy(s.a1); },
       {"a", "a1", "a2", "b"},
       {"a", "a2", "b"},
       {"a", "a2", "b"}},
      {"reparent",
       none,
       [](Scene& s) { s.b->setParent(s.a1); },
       {"a", "a1", "a2", "b"},
       {"a", "a1", "b", "a2"},
       {"a", "a1", "b", "a2"}},
      {"keep across scenes",
       none,
       [](Scene& s) { s.a->keepAcrossScenes(); },
       {"a", "a1", "a2", "b"},
       {"b", "a", "a1", "a2"},
       {"b", "a", "a1", "a2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine& e = Engine::get();
    e.reset();
    Scene s;
    s.a = e.create("a");
    s.a1 = e.create("a1", s.a);
    s.a2 = e.create("a2", s.a);
    s.b = e.create("b");
    auto* actor = s.a1->add<Actor>();
    s.ra = s.a->add<Recorder>("a");
    s.ra1 = s.a1->add<Recorder>("a1");
    s.ra2 = s.a2->add<Recorder>("a2");
    s.rb = s.b->add<Recorder>("b");
    s.a2->add<Quiet>();
    frames(1);
    c.before(s);
    frames(1);
    actor->act = [&] { c.action(s); };
    actor->armed = true;
    journal().clear();
    frames(1);
    auto labels = [](const Strings& entries) {
      Strings out;
      for (const std::string& x : entries) out.push_back(x.substr(0, x.find('.')));
      return out;
    };
    EXPECT_EQ(labels(only("update")), c.update);
    EXPECT_EQ(labels(only("late")), c.late);
    journal().clear();
    frames(1);
    EXPECT_EQ(labels(only("update")), c.next);
  }
}

TEST_F(EngineTest, HookListsHoldOnlyStartedShownComponentsThatOverrideTheHook) {
  Engine& e = Engine::get();
  Object* o = e.create("o");
  o->add<Quiet>();
  o->add<Recorder>("r");
  EXPECT_EQ(e.hookListSize(hooks::Update), 0u) << "not started yet";
  frames(1);
  EXPECT_EQ(e.hookListSize(hooks::Update), 1u);
  EXPECT_EQ(e.hookListSize(hooks::Late), 1u);
  o->setActive(false);
  frames(1);
  EXPECT_EQ(e.hookListSize(hooks::Update), 0u);
  EXPECT_EQ(e.hookListSize(hooks::Fixed), 0u);
  o->setActive(true);
  e.destroy(o);
  frames(1);
  EXPECT_EQ(e.hookListSize(hooks::Update), 0u);
}

}  // namespace
}  // namespace rf::test
