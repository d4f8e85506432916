// Services start-up (the repeated dependency check and its start-up event)
// and push messaging.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/device/device.h"
#include "engine/sdk/sdk.h"
#include "engine/sdk/services.h"
#include "game/services/firebase_initialize.h"
#include "game/services/firebase_messaging.h"
#include "game/services/services.h"
#include "tests/unit/support/log_lines.h"

namespace rf::test {
namespace {

using game::FirebaseInitialize;
using game::FirebaseMessaging;
using namespace sdk::services;

// Drives the start-up dependency check and push messaging on simulated frames, and judges them by
// counters, opened addresses and captured log lines. A test picks the outcome of the next check
// where it matters, adds the components to an object, and then steps the engine with seconds(),
// since the components move on only as frames run. The engine and the SDK are process-wide, so
// both are reset before and after a test. The list of opened addresses is measured from a size
// taken just before a delivery, so earlier entries don't count.
class ServicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::setStderrLevel(log::Level::Error);
    Engine::get().reset();
    sdk::reset();
    device::setInternetReachable(true);
    // Cleared last, so that lines logged by the resets above are not counted by a test.
    log_.clear();
  }
  void TearDown() override {
    Engine::get().reset();
    sdk::reset();
  }
  // Runs whole frames of 1/60 s without really waiting: 35 s is 2100 frames and 0.05 s is 3. The
  // added 0.5 rounds to the nearest frame, so a product that lands just under a whole number does
  // not lose one.
  static void seconds(double s) {
    for (int i = 0, n = static_cast<int>(s * 60 + 0.5); i < n; ++i) Engine::get().frame(1.0 / 60);
  }
  std::vector<std::string> with(const std::string& part) const { return log_.with(part); }
  bool has(const std::string& part) const { return log_.has(part); }

  LogLines log_;
};

TEST_F(ServicesTest, UnavailableDependenciesAreCheckedEvery10sOfUnscaledTime) {
  // Set before any frame runs, because the first check starts at the component's first frame.
  setNextStatus(DependencyStatus::UnavailableMissing);
  Object* o = Engine::get().create("Services");
  auto* fi = o->add<FirebaseInitialize>();
  EXPECT_TRUE(o->keptAcrossScenes());
  Time::setTimeScale(0);  // a paused game still re-checks
  seconds(35);
  EXPECT_EQ(checksStarted(), 4) << "at its first frame, then about 10, 20 and 30 s later";
  EXPECT_EQ(with("Could not resolve all app-services dependencies: UnavailableMissing").size(), 4u);
  EXPECT_FALSE(fi->isInitialized());

  // About 35 s have run, so the next check falls due near 40 s, inside the 10 s that follow. It is
  // the fifth and it passes; the 30 s after that would hold about three more if a pass did not end
  // them.
  setNextStatus(DependencyStatus::Available);
  seconds(10);
  EXPECT_TRUE(fi->isInitialized());
  seconds(30);
  EXPECT_EQ(checksStarted(), 5) << "no check after one passed";
  // Put back by hand, as the fixture makes no such call of its own.
  Time::setTimeScale(1);
}

TEST_F(ServicesTest, StartUpEventReachesAWaitingAndALateMessaging) {
  Object* o = game::addServicesToSplash();  // FirebaseInitialize and FirebaseMessaging
  auto* waiting = o->get<FirebaseMessaging>();
  seconds(0.1);
  EXPECT_FALSE(waiting->inited()) << "waits for the start-up event";
  EXPECT_EQ(FirebaseInitialize::onFirebaseInitializeCount(), 1u);
  // Together with the 0.1 s already run this goes past the load delay, so the check ends and the
  // event fires.
  seconds(sdk::kLoadDelay);
  EXPECT_TRUE(waiting->inited());
  EXPECT_EQ(FirebaseInitialize::onFirebaseInitializeCount(), 0u) << "it removed itself";

  // Created after the event fired, so it can't be woken by it and has to notice that start-up is
  // already over.
  auto* late = Engine::get().create("Late")->add<FirebaseMessaging>();
  seconds(0.1);
  EXPECT_TRUE(late->inited()) << "the start-up has passed: subscribes at once";
  EXPECT_EQ(messaging::messageSubscribers(), 2u);
  EXPECT_EQ(with("Messaging initialized").size(), 2u);
  EXPECT_TRUE(has("Received a registration token"));
  EXPECT_FALSE(has("stand-in-registration-token")) << "the token is never logged";
}

TEST_F(ServicesTest, MessagingWithoutServicesIsNotStarted) {
  auto* m = Engine::get().create("Alone")->add<FirebaseMessaging>();
  seconds(0.1);
  EXPECT_FALSE(m->inited());
  EXPECT_TRUE(has("no FirebaseInitialize is loaded"));
  EXPECT_EQ(messaging::messageSubscribers(), 0u);
}

TEST_F(ServicesTest, DestroyedMessagingLeavesTheEventAndTheService) {
  // A check that does not pass keeps the event from firing, so the handler is still registered
  // when its object is destroyed.
  setNextStatus(DependencyStatus::UnavailableUpdating);
  Engine::get().create("Services")->add<FirebaseInitialize>();
  Object* o = Engine::get().create("Messaging");
  o->add<FirebaseMessaging>();
  seconds(0.1);
  EXPECT_EQ(FirebaseInitialize::onFirebaseInitializeCount(), 1u);
  Engine::get().destroy(o);
  seconds(0.1);
  EXPECT_EQ(FirebaseInitialize::onFirebaseInitializeCount(), 0u);
  setNextStatus(DependencyStatus::Available);
  // Long enough for the 10 s re-check, which now passes and fires the event. A handler left behind
  // would run here for a destroyed component and show up as a subscriber.
  seconds(11);
  EXPECT_EQ(messaging::messageSubscribers(), 0u);
}

// Each row gives a message, the addresses its delivery must add, in order, and a text the log must
// contain; a null text skips the log check.
TEST_F(ServicesTest, PushMessages) {
  struct Case {
    const char* name;
    Message message;
    std::vector<std::string> opened;
    const char* logged;
  } cases[] = {
      {"first link only",
       Message{std::nullopt,
               {{"title", "x"}, {"link", "https://a.example/1"}, {"link", "https://b.example/2"}}},
       {"https://a.example/1"},
       "Received a new message"},
      {"http link", Message{std::nullopt, {{"link", "http://a.example"}}}, {"http://a.example"}, nullptr},
      {"unsafe link refused", Message{std::nullopt, {{"link", "javascript:alert(1)"}}}, {}, "link refused"},
      {"file link refused", Message{std::nullopt, {{"link", "file:///etc/passwd"}}}, {}, "link refused"},
      {"no link", Message{std::nullopt, {{"other", "https://a.example"}}}, {}, "Received a new message"},
      {"channel",
       Message{Notification{"", "", AndroidNotificationParams{"news"}}, {}},
       {},
       "android channel_id: news"},
      {"hostile channel",
       Message{Notification{"", "", AndroidNotificationParams{"\x1b[2J\r" + std::string(100000, 'c')}}, {}},
       {},
       "android channel_id: ?[2J?ccc"},
  };
  game::addServicesToSplash();
  seconds(sdk::kLoadDelay + 0.1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only entries added after this point belong to the current row.
    size_t before = device::openedAddresses().size();
    messaging::deliver(c.message);
    seconds(0.05);
    std::vector<std::string> opened(device::openedAddresses().begin() + before,
                                    device::openedAddresses().end());
    EXPECT_EQ(opened, c.opened);
    if (c.logged) {
      EXPECT_TRUE(has(c.logged));
    }
  }
  // A channel id is cleaned and cut like a link.
  for (const std::string& l : with("channel_id")) {
    // The channel row holds ESC and CR, each logged as '?', then 100000 letters, so the bound
    // proves that the id was cut.
    EXPECT_LE(l.size(), 250u);
    EXPECT_EQ(l.find_first_of("\x1b\r\n"), std::string::npos);
  }
}

// The splash scene loaded again finds its services object kept across scene
// loads: still one, so a push is handled and its link opened once.
TEST_F(ServicesTest, SplashLoadedAgainKeepsOneServicesObject) {
  Object* first = game::addServicesToSplash();
  seconds(sdk::kLoadDelay + 0.1);
  EXPECT_EQ(game::addServicesToSplash(), first);
  seconds(sdk::kLoadDelay + 0.1);
  size_t before = device::openedAddresses().size();
  messaging::deliver(Message{std::nullopt, {{"link", "https://a.example/once"}}});
  seconds(0.05);
  EXPECT_EQ(device::openedAddresses().size(), before + 1);
  EXPECT_EQ(with("Received a new message").size(), 1u);
}

TEST_F(ServicesTest, ToggleTokenOnInitTwiceRestoresTheSetting) {
  auto* m = game::addServicesToSplash()->get<FirebaseMessaging>();
  bool initial = messaging::tokenRegistrationOnInitEnabled();
  m->ToggleTokenOnInit();
  EXPECT_EQ(messaging::tokenRegistrationOnInitEnabled(), !initial);
  m->ToggleTokenOnInit();
  EXPECT_EQ(messaging::tokenRegistrationOnInitEnabled(), initial);
  auto lines = with("Set TokenRegistrationOnInitEnabled to ");
  // The exact lines also pin the starting value: the first toggle logs False, so the setting was
  // on.
  EXPECT_EQ(lines, (std::vector<std::string>{"Set TokenRegistrationOnInitEnabled to False",
                                             "Set TokenRegistrationOnInitEnabled to True"}));
}

// The start-up event's list is swapped whole by compare-and-swap: adds and
// removes racing from several threads lose nothing (run under
// ThreadSanitizer in CI).
TEST_F(ServicesTest, StartUpEventAddsAndRemovesFromManyThreads) {
  constexpr int kThreads = 4, kEach = 200;
  // Only the addresses are used, as the identity under which a handler is added and removed; the
  // values are never read.
  int owners[kThreads][kEach];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        FirebaseInitialize::addOnFirebaseInitialize(&owners[t][i], [] {});
        if (i % 2) FirebaseInitialize::removeOnFirebaseInitialize(&owners[t][i]);
      }
    });
  for (auto& th : threads) th.join();
  // 4 threads add 200 each, 800 in all, and remove those with an odd index, 100 each, so 400 stay.
  EXPECT_EQ(FirebaseInitialize::onFirebaseInitializeCount(), static_cast<size_t>(kThreads * kEach / 2));
  // The list outlives the test, so no address from this stack frame may stay in it.
  for (auto& row : owners)
    for (int& o : row) FirebaseInitialize::removeOnFirebaseInitialize(&o);
  EXPECT_EQ(FirebaseInitialize::onFirebaseInitializeCount(), 0u);
}

}  // namespace
}  // namespace rf::test
