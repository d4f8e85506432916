// Registration of the level-play components and the --level option.
#include "game/play/play.h"

#include <charconv>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/store/settings.h"
#include "game/play/check_point.h"
#include "game/play/crashbike.h"
#include "game/play/game_controller.h"
#include "game/play/ghost.h"
#include "game/common/keys.h"
#include "game/play/level_task.h"
#include "game/play/medal_times.h"
#include "game/play/run_clock.h"

namespace rf::game {

void registerPlayComponents(const GameOptions& options) {
  using GC = GameController;
  Registry::add<GC>("GameController")
      .method("GamePlayDesign", &GC::GamePlayDesign)
      .method("SkipCamera", &GC::SkipCamera)
      .method("tutorialFunctin", &GC::tutorialFunctin)
      .method("levelTaskInstructions", &GC::levelTaskInstructions)
      .method("MyInitialization", &GC::MyInitialization)
      .method("ShowLevelText", &GC::ShowLevelText)
      .method("HideLevelText", &GC::HideLevelText)
      .method("GamePaused", &GC::GamePaused)
      .method("add20Coins", &GC::add20Coins)
      .method("InvokePaused", &GC::InvokePaused)
      .method("InvokeIntersAd", &GC::InvokeIntersAd)
      .method("restartLoadingInvoke", &GC::restartLoadingInvoke)
      .method("homeLoadingInvoke", &GC::homeLoadingInvoke)
      .method("ContinueFaildTextInvoke", &GC::ContinueFaildTextInvoke)
      .method("ConnectionFaildText", &GC::ConnectionFaildText)
      .method("OnClick_CrossPromo2", &GC::OnClick_CrossPromo2)
      .method("OnClick_CrossPromo3", &GC::OnClick_CrossPromo3)
      .method("OnClick_CrossPromo4", &GC::OnClick_CrossPromo4)
      .method("OnClick_CrossPromo5", &GC::OnClick_CrossPromo5)
      .method("OnClick_CrossPromo6", &GC::OnClick_CrossPromo6)
      .method("OnClick_CrossPromo7", &GC::OnClick_CrossPromo7)
      .method("coinsSystem", &GC::coinsSystem)
      .method("flipFunction", &GC::flipFunction)
      .method("ContinueFunction", &GC::ContinueFunction)
      .method("GameWin", &GC::GameWin)
      .method("GameFailed", &GC::GameFailed);
  Registry::add<LevelTask>("LevelTask")
      .method("CustomStart", &LevelTask::CustomStart)
      .method("CoinSystem", &LevelTask::CoinSystem)
      .method("TimerUITrueFalse", &LevelTask::TimerUITrueFalse)
      .method("startTimeCorotine", &LevelTask::startTimeCorotine);
  Registry::add<CheckPoint>("CheckPoint");
  Registry::add<MedalTimes>("MedalTimes");
  Registry::add<RunClock>("RunClock");
  Registry::add<GhostRider>("GhostRider");
  Registry::add<GhostSwitch>("GhostSwitch");
  Registry::add<Crashbike>("Crashbike")
      .method("CrashBike", &Crashbike::CrashBike)
      .method("FailedTextShow", &Crashbike::FailedTextShow)
      .method("WinDelay", &Crashbike::WinDelay)
      .method("FailedDelay", &Crashbike::FailedDelay);
  if (std::string err = selectLevel(options.level); !err.empty()) log::error(err);
}

std::string selectLevel(const std::string& level) {
  if (level.empty()) return "";
  int index = -1;
  auto [p, ec] = std::from_chars(level.data(), level.data() + level.size(), index);
  if (ec == std::errc() && p == level.data() + level.size()) {
    if (index < 0 || index > 29) return "--level " + level + ": a level index is 0..29";
    settings().setInt(keys::Levels, index);
    GameController::levelTemplateOverride.clear();
    return "";
  }
  const bool plain = level.find('/') == std::string::npos && level.find("..") == std::string::npos;
  if (!plain || !files::exists("Levels/" + level + ".json"))
    return "--level " + level + ": not a level index 0..29 nor a template in " + files::pathOf("Levels/");
  GameController::levelTemplateOverride = level;
  return "";
}

}  // namespace rf::game
