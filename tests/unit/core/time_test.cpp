// Delayed calls and routines against scaled and real time.
#include "fixture.h"

namespace rf::test {
namespace {

using Strings = std::vector<std::string>;

// Its routines are member coroutines: the seconds are copied into the coroutine's frame, but the
// log is reached through this, so a routine must not be resumed after its component is gone.
class Waiter : public Component {
 public:
  std::vector<std::string> log;
  Routine scaled(float s) {
    log.push_back("begin");
    co_await WaitSeconds{s};
    log.push_back("scaled");
  }
  Routine real(float s) {
    co_await WaitRealSeconds{s};
    log.push_back("real");
  }
  // Logs before each wait, so tick0 appears when the routine is started and a later tick needs a
  // later frame.
  Routine ticks() {
    for (int i = 0; i < 3; ++i) {
      log.push_back("tick" + std::to_string(i));
      co_await NextFrame{};
    }
  }
  Routine hidesItself() {
    log.push_back("hiding");
    object().setActive(false);  // stops this very routine
    co_await NextFrame{};
    log.push_back("never");
  }
};

TEST_F(EngineTest, DelayedCallsAndRoutinesUnderTimeScale) {
  struct Case {
    float scale;
    bool scaledDone, realDone, invokeDone;
  };
  // At scale 0 scaled time stands still, so the scaled wait and the delayed call never fall due,
  // while the real-time wait still ends. The 61 frames are one more than a second needs.
  for (Case c : {Case{1, true, true, true}, Case{0, false, true, false}}) {
    SCOPED_TRACE(c.scale);
    Engine::get().reset();
    journal().clear();
    Object* o = Engine::get().create("O");
    auto* w = o->add<Waiter>();
    auto* r = o->add<Recorder>();
    Time::setTimeScale(c.scale);
    w->startRoutine(w->scaled(1));
    w->startRoutine(w->real(1));
    r->invoke<&Recorder::Ping>(1);
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin"})) << "the first step runs at once";
    frames(61);
    bool scaled = std::find(w->log.begin(), w->log.end(), "scaled") != w->log.end();
    bool real = std::find(w->log.begin(), w->log.end(), "real") != w->log.end();
    EXPECT_EQ(scaled, c.scaledDone);
    EXPECT_EQ(real, c.realDone);
    EXPECT_EQ(!only("Ping").empty(), c.invokeDone);
    // Restored so that the scale does not carry over into later code.
    Time::setTimeScale(1);
  }
}

// 59 frames make 0.983 s, too little. Sixty additions of 1/60 need not sum to exactly 1, so this
// pins that rounding does not push the end to frame 61.
TEST_F(EngineTest, OneSecondWaitEndsOnTheSixtiethFrame) {
  Object* o = Engine::get().create("O");
  auto* w = o->add<Waiter>();
  w->startRoutine(w->scaled(1));
  frames(59);
  EXPECT_EQ(w->log.size(), 1u);
  frames(1);
  EXPECT_EQ(w->log.back(), "scaled");
}

TEST_F(EngineTest, RoutinesStopWhenHiddenDelayedCallsSurviveHidingAndDieWithObject) {
  Engine& e = Engine::get();
  Object* o = e.create("O");
  auto* w = o->add<Waiter>();
  auto* r = o->add<Recorder>();
  w->startRoutine(w->scaled(0.5f));
  r->invoke<&Recorder::Ping>(0.5f);
  // Hiding drops the routine at once, before a frame runs. The delayed call is due after about 30
  // frames, so 40 are enough to see it arrive.
  o->setActive(false);
  EXPECT_EQ(e.liveRoutines(), 0u);
  frames(40);
  EXPECT_EQ(w->log, (std::vector<std::string>{"begin"}));
  EXPECT_EQ(only("Ping").size(), 1u) << "a delayed call survives hiding";

  o->setActive(true);
  r->invoke<&Recorder::Ping>(0.5f);
  // The object goes at the end of the next frame, well before the new call's half second is up.
  e.destroy(o);
  frames(40);
  EXPECT_EQ(only("Ping").size(), 1u) << "a delayed call dies with its object";
  EXPECT_EQ(e.liveInvokes(), 0u);
}

TEST_F(EngineTest, RoutineThatHidesItsOwnObjectEndsSafely) {
  Object* o = Engine::get().create("O");
  auto* w = o->add<Waiter>();
  w->startRoutine(w->ticks());
  // The hiding happens inside startRoutine, since the first step runs there. It also ends the
  // ticks routine on the same component, which is why tick1 is never logged.
  int id = w->startRoutine(w->hidesItself());
  EXPECT_EQ(id, 0) << "a routine that ended its object at once is not kept";
  frames(3);
  EXPECT_EQ(w->log, (std::vector<std::string>{"tick0", "hiding"}));
  EXPECT_EQ(Engine::get().liveRoutines(), 0u);
}

TEST_F(EngineTest, DelayedCallsRunByDueTimeThenSchedulingOrderWithArguments) {
  Object* o = Engine::get().create("O");
  auto* r = o->add<Recorder>();
  // Scheduled longest delay first, so running in scheduling order would give a different result.
  // The 21 frames below come to 0.35 s, past all three delays.
  r->invoke<&Recorder::PingInt>(0.2f);
  r->invoke<&Recorder::Ping>(0.1f);
  r->invoke<&Recorder::Ping>(0.0f);
  frames(1);
  EXPECT_EQ(only("Ping").size(), 1u) << "a 0 s delay runs at this frame's update";
  frames(20);
  std::string err;
  EXPECT_TRUE(Registry::call(*r, "PingInt", 5, err));
  // A string does not fit the int parameter, so the call is refused and the error text names the
  // expected type.
  EXPECT_FALSE(Registry::call(*r, "PingInt", std::string("x"), err));
  EXPECT_NE(err.find("int"), std::string::npos);
  EXPECT_FALSE(Registry::call(*r, "Nope", {}, err));
  // Collected by substring because only("Ping") would miss "r.PingInt 5", which ends in its
  // argument.
  Strings calls;
  for (auto& j : journal())
    if (j.find("Ping") != std::string::npos) calls.push_back(j);
  // The delayed PingInt carries no argument and fails (logged); the direct call lands.
  EXPECT_EQ(calls, (Strings{"r.Ping", "r.Ping", "r.PingInt 5"}));
}

TEST_F(EngineTest, FixedStepsFollowScaledTime) {
  Object* o = Engine::get().create("O");
  o->add<Recorder>();
  // 60 frames are 1 s of scaled time, and 1 / 0.02 gives 50 steps. At scale 0 another 60 frames
  // add none.
  frames(60);
  EXPECT_EQ(only("fixed").size(), 50u);
  Time::setTimeScale(0);
  frames(60);
  EXPECT_EQ(only("fixed").size(), 50u);
  Time::setTimeScale(1);
}

namespace names {
struct Base : Component {
  void tutorialFunctin() {}
};
struct Derived : Base {
  void OnClick_Agree(int) {}
};
}  // namespace names

// The static assertions are checked when the file is compiled. The inherited case matters because
// a pointer taken through Derived to a member of Base has Base as its class, and the name must
// come out the same.
TEST(MemberName, IsTheMembersOwnSpellingWhateverItsClassOrNamespace) {
  static_assert(memberName<&Recorder::Ping>() == "Ping");
  static_assert(memberName<&Recorder::PingInt>() == "PingInt");
  static_assert(memberName<&names::Derived::OnClick_Agree>() == "OnClick_Agree");
  static_assert(memberName<&names::Derived::tutorialFunctin>() == "tutorialFunctin", "inherited");
  ComponentType t;
  t.method<&names::Derived::OnClick_Agree>().method<&names::Derived::tutorialFunctin>();
  EXPECT_EQ(t.methods.size(), 2u);
  EXPECT_TRUE(t.methods.count("OnClick_Agree") && t.methods.count("tutorialFunctin"));
}

}  // namespace
}  // namespace rf::test
