// Shared set-up of the ad tests: a fresh engine, fresh SDK stand-ins, the
// device online, a log recorder; for the game side, the ad components and
// recording stand-ins of the screens the rewards act on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/device/device.h"
#include "engine/sdk/sdk.h"
#include "engine/store/settings.h"
#include "game/ads/ads.h"
#include "game/ads/ads_manager.h"
#include "game/ads/appopen_manager.h"
#include "game/ads/initialize_ads_manager.h"
#include "game/game.h"
#include "tests/unit/support/log_lines.h"

namespace rf::test {

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log::setStderrLevel(log::Level::Error);
    Engine::get().reset();
    sdk::reset();
    sdk::setInteractive(false);
    device::setInternetReachable(true);
    settings().deleteAll();
    log.clear();
  }
  void TearDown() override {
    Engine::get().reset();
    sdk::reset();
  }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) Engine::get().frame(1.0 / 60.0);
  }
  static void seconds(double s) { frames(static_cast<int>(s * 60.0 + 0.5)); }
  LogLines log;
};

}  // namespace rf::test

// ---------------------------------------------------------------- game side

namespace rf::test {

// Stand-ins for the screens the rewards act on, registered under the real
// screens' type names: they record the named handlers called on them.
struct ScreenCalls {
  static std::vector<std::string>& log() {
    static std::vector<std::string> v;
    return v;
  }
};

class FakeController : public Component {
 public:
  void GamePlayDesign(Object* button) {
    std::string entry = "GamePlayDesign " + (button ? button->name : std::string("null"));
    // Code 1 keeps its "SkipLevelNo" object until "Next" has been dispatched.
    if (button && button->name == "Next" && Engine::get().find("SkipLevelNo"))
      entry += " (SkipLevelNo alive)";
    ScreenCalls::log().push_back(entry);
  }
  void add20Coins() { ScreenCalls::log().push_back("add20Coins"); }
  void ContinueFunction() { ScreenCalls::log().push_back("ContinueFunction"); }
};

class FakeMenu : public Component {
 public:
  void ad20Coins() { ScreenCalls::log().push_back("ad20Coins"); }
};

class AdsTest : public SdkTest {
 protected:
  void SetUp() override {
    SdkTest::SetUp();
    static bool registered = [] {
      game::registerAdsComponents();
      Registry::add<FakeController>("GameController")
          .method<&FakeController::GamePlayDesign>()
          .method<&FakeController::add20Coins>()
          .method<&FakeController::ContinueFunction>();
      Registry::add<FakeMenu>("MainMenu").method<&FakeMenu::ad20Coins>();
      return true;
    }();
    (void)registered;
    game::forgetProcessState();
    ScreenCalls::log().clear();
  }
  void TearDown() override {
    SdkTest::TearDown();
    game::forgetProcessState();
  }

  // The set-up component with the test units, after its first frame and the
  // loads it asked for (the fallback network's included). `edit` may change its fields first.
  template <class Edit>
  game::AdsManager& startAds(Edit edit) {
    auto* setup = Engine::get().create("InitializeAdsManager")->add<game::InitializeAdsManager>();
    setup->useTestUnits();
    edit(*setup);
    frames(1);
    seconds(sdk::kInitDelay + sdk::kLoadDelay);  // the fallback units load after its initialization
    return game::AdsManager::Instance();
  }
  game::AdsManager& startAds() {
    return startAds([](game::InitializeAdsManager&) {});
  }
  static std::vector<std::string>& calls() { return ScreenCalls::log(); }
};

}  // namespace rf::test
