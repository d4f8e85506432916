// Registration of the level-play components and the --level option.
#include "game/play/play.h"

#include <charconv>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/store/settings.h"
#include "game/common/keys.h"
#include "game/play/check_point.h"
#include "game/play/crashbike.h"
#include "game/play/game_controller.h"
#include "game/play/ghost.h"
#include "game/play/level_task.h"
#include "game/play/medal_times.h"
#include "game/play/run_clock.h"

namespace rf::game {

// Makes the level-play components known to the registry by the type names used in level templates,
// then applies the level option. An index goes into the settings, while a template name goes into
// GameController::levelTemplateOverride, which outranks the stored index. RunClock reads both when
// it wakes, so the choice has to be made before the gameplay scene is built.
void registerPlayComponents(const GameOptions& options) {
  using GC = GameController;
  // The gameplay scene binds its buttons to several of these methods by text, such as
  // "GamePlayDesign" and "tutorialFunctin", so a method renamed here must be renamed there too.
  Registry::add<GC>("GameController")
      .method<&GC::GamePlayDesign>()
      .method<&GC::SkipCamera>()
      .method<&GC::tutorialFunctin>()
      .method<&GC::levelTaskInstructions>()
      .method<&GC::MyInitialization>()
      .method<&GC::ShowLevelText>()
      .method<&GC::HideLevelText>()
      .method<&GC::GamePaused>()
      .method<&GC::add20Coins>()
      .method<&GC::InvokePaused>()
      .method<&GC::InvokeIntersAd>()
      .method<&GC::restartLoadingInvoke>()
      .method<&GC::homeLoadingInvoke>()
      .method<&GC::ContinueFaildTextInvoke>()
      .method<&GC::ConnectionFaildText>()
      .method<&GC::OnClick_CrossPromo2>()
      .method<&GC::OnClick_CrossPromo3>()
      .method<&GC::OnClick_CrossPromo4>()
      .method<&GC::OnClick_CrossPromo5>()
      .method<&GC::OnClick_CrossPromo6>()
      .method<&GC::OnClick_CrossPromo7>()
      .method<&GC::coinsSystem>()
      .method<&GC::flipFunction>()
      .method<&GC::ContinueFunction>()
      .method<&GC::GameWin>()
      .method<&GC::GameFailed>();
  Registry::add<LevelTask>("LevelTask")
      .method<&LevelTask::CustomStart>()
      .method<&LevelTask::CoinSystem>()
      .method<&LevelTask::TimerUITrueFalse>()
      .method<&LevelTask::startTimeCorotine>();
  Registry::add<CheckPoint>("CheckPoint");
  Registry::add<MedalTimes>("MedalTimes");
  Registry::add<RunClock>("RunClock");
  Registry::add<GhostRider>("GhostRider");
  Registry::add<GhostSwitch>("GhostSwitch");
  Registry::add<Crashbike>("Crashbike")
      .method<&Crashbike::CrashBike>()
      .method<&Crashbike::FailedTextShow>()
      .method<&Crashbike::WinDelay>()
      .method<&Crashbike::FailedDelay>();
  if (std::string err = selectLevel(options.level); !err.empty()) log::error(err);
}

// An empty value changes nothing, and neither does a refused one: both error returns come before
// any store.
std::string selectLevel(const std::string& level) {
  if (level.empty()) return "";
  int index = -1;
  auto [p, ec] = std::from_chars(level.data(), level.data() + level.size(), index);
  // Only a value that is a number to its last character counts as an index: "7" is index 7, while
  // "7a" stops early and is tried as a template name.
  if (ec == std::errc() && p == level.data() + level.size()) {
    if (index < 0 || index > 29) return "--level " + level + ": a level index is 0..29";
    settings().setInt(keys::Levels, index);
    // A name left from an earlier call would otherwise still win over the index just stored.
    GameController::levelTemplateOverride.clear();
    return "";
  }
  // Slashes and double dots are refused before the lookup, since the name is pasted into a path
  // under Levels/.
  const bool plain = level.find('/') == std::string::npos && level.find("..") == std::string::npos;
  if (!plain || !files::exists("Levels/" + level + ".json"))
    return "--level " + level + ": not a level index 0..29 nor a template in " + files::pathOf("Levels/");
  GameController::levelTemplateOverride = level;
  return "";
}

}  // namespace rf::game
