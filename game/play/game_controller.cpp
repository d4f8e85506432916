// The gameplay scene's controller: level set-up, the button dispatcher, the
// centre status text, pause and resume, the back key, restart and home, the
// coins panel, the continue dialog, progression, and the win and fail panels.
#include "game/play/game_controller.h"

#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/device/device.h"
#include "engine/input/input.h"
#include "engine/render/render.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/ads/requests.h"
#include "game/bike/cameras.h"
#include "game/bike/moto_controller.h"
#include "game/bike/sound_manager.h"
#include "game/common/config.h"
#include "game/common/keys.h"
#include "game/play/check_point.h"
#include "game/play/level_task.h"
#include "game/play/rules.h"

namespace rf::game {

namespace {

// Runs one attempt at a level, from scene load to result panel. awake prepares the scene, and
// start builds the level and the bike, using the stored Continue value to tell a fresh attempt
// from a continued one. Button presses reach their handlers through GamePlayDesign by object name,
// and update feeds the back key into the same path. Many handlers only show a notice or loading
// panel and leave the rest to a delayed call. What has to outlive a scene load is kept in settings
// and in the checkpoint state.
void click() {
  if (SoundManager* sm = SoundManager::Instance.get()) sm->ClickButtonSound();
}
AudioSource* engineSound() {
  SoundManager* sm = SoundManager::Instance.get();
  return sm ? sm->bikeEngine : nullptr;
}
// Null is accepted, so callers can pass optional scene objects without testing them first.
void show(Object* o, bool on) {
  if (o) o->setActive(on);
}
// Switches the component's whole object on or off, not just the component.
void show(Component* c, bool on) {
  if (c) c->object().setActive(on);
}
bool networkReachable() {
  return device::internetReachability() != device::Reachability::NotReachable;
}
// The stored level is zero-based: 0 is shown to the player as "LEVEL  1", and 29 is the last
// numbered level.
int levels() {
  return settings().getInt(keys::Levels);
}
void setImageColor(Object* o, Color c) {
  if (!o) return;
  if (Image* img = o->get<Image>()) img->setColor(c);
}

}  // namespace

// ---------------- set-up ----------------

void GameController::awake() {
  Settings& st = settings();
  if (st.hasKey(keys::SoundVolume))
    if (AudioSource* e = engineSound()) e->setVolume(st.getFloat(keys::SoundVolume, 1.0f));
  // The time scale belongs to the engine, not the scene, so a freeze left by the coins panel is
  // undone here.
  Time::setTimeScale(1);
  MyInitialization();
  const int lvl = levels();
  // On a fresh first level the riding buttons stay hidden until the tutorial brings them back, the
  // right ones at step 1 and the left ones at step 4.
  if (lvl == 0 && !freeRide() && st.getString(keys::Continue) == "No") {
    show(ButonHolderRight, false);
    show(ButonHolderLeft, false);
  }
  st.setInt(keys::SoundSettings, 1);
  // A second controller removes itself before it can take over instance or reset the finish flags
  // of the running attempt.
  if (instance && instance.get() != this) {
    Engine::get().destroy(&object());
    return;
  }
  instance = this;
  if (auto& sky = SkyboxIndex[lvl >= 30 ? 1 : 0]) render::setSkybox(sky);
  if (!st.hasKey(keys::BikeIndex)) st.setInt(keys::BikeIndex, 0);
  // A continue from a checkpoint has a count above 0 and so does not show the tutorial again.
  if (lvl == 0 && !freeRide() && CheckPoint::checkpointcount == 0) show(tutorialPanel, true);
  // These flags are static and survive a scene load. Left true, islevelfinish would make Crashbike
  // ignore crashes and the finish, and would disable pausing.
  islevelfinish = false;
  levelCompleted = false;
}

void GameController::MyInitialization() {
  Settings& st = settings();
  if (!st.hasKey(keys::Score)) st.setInt(keys::Score, 0);
  const int lvl = levels();
  // Both environment objects are needed below; with fewer, the scene keeps the look it was built
  // with.
  if (EnvironmentObjects.size() < 2) return;
  if (lvl == 1 || lvl == 3 || lvl == 7) {
    show(EnvironmentObjects[0], false);
    show(EnvironmentObjects[1], true);
  } else if (lvl == 2 || lvl == 4 || lvl == 8) {
    show(EnvironmentObjects[0], false);
  }
}

void GameController::start() {
  Settings& st = settings();
  // 1. Music.
  if (SoundManager* sm = SoundManager::Instance.get(); sm && music) {
    const int type = st.getInt(keys::Soundtype);
    if (type == 2 || type == 1) {
      // Sound type 2 plays MenuSound1 and type 1 plays MenuSound2; another value starts no music
      // here.
      music->setClip(type == 2 ? sm->MenuSound1 : sm->MenuSound2);
      music->play();
    }
  }
  // 2. A fresh attempt or a continue.
  if (st.hasKey(keys::Continue)) {
    if (st.getString(keys::Continue) == "No") {
      levelTaskInstructions();
      st.setInt(keys::FrontFlipCount, 0);
      st.setInt(keys::BackFlipCount, 0);
    } else {
      // Continue is not "No" on this path, so for "Yes" coinsSystem restores the stored count and
      // leaves the flip counts as they were.
      coinsSystem(st.getInt(keys::levelsCoin));
      if (st.getInt(keys::LevelsTime) > 0)
        if (LevelTask* lt = LevelTask::Instant.get()) lt->startTimeCorotine();
    }
    show(TimerUI, st.getInt(keys::timerUI) == 1);
  } else {
    levelTaskInstructions();
  }
  // 3. The level.
  const std::string path = levelTemplateOverride.empty() ? "Levels/Level_" + std::to_string(levels())
                                                         : "Levels/" + levelTemplateOverride;
  try {
    Level = instantiate(path);
  } catch (const TemplateError& e) {
    // The scene is replaced at the end of this frame; no progress is stored.
    log::error(std::string("GameController: the level cannot be built: ") + e.what() + "; back to the menu");
    Engine::get().loadScene("Menu");
  }
  // 4. to 12.
  if (!Moto_ControllerInstance) Moto_ControllerInstance = Engine::get().findObjectOfType<Moto_Controller>();
  // Stored level 4 is shown as "LEVEL  5".
  if (Level_no) Level_no->setText(freeRide() ? "PRACTICE" : "LEVEL  " + std::to_string(levels() + 1));
  HideLevelText("");
  SkipCamera();
  if (totalCoinsText) totalCoinsText->setText(std::to_string(st.getInt(keys::Score)));
  // Use up the continue, but only after the branches above have read it. A later load is then a
  // fresh attempt unless ContinueFunction stores "Yes" again.
  st.setString(keys::Continue, "No");
  flipFunction(freeRide() ? 0 : levels() + 1);
  // The value becomes 1 when a win panel is shown, so after a win these objects are no longer
  // hidden here.
  if (st.getInt(keys::CustomAds) == 0)
    for (Object* o : CustomAds) show(o, false);
  Bike = Engine::get().find("Ready_Trials_Bike0(Clone)");
}

void GameController::SkipCamera() {
  // Each call spawns a bike, at the track start or at the last checkpoint; the riding camera is
  // switched on after that.
  CheckPoint::Reset();
  show(Animated_Camera, false);
  if (Main_Camera) {
    // The camera may sit on a rig below the follow point (the shake moves it).
    if (auto* c = Main_Camera->getInChildren<Camera>(true)) c->setEnabled(true);
    if (auto* f = Main_Camera->get<MyCameraFollow>()) f->setEnabled(true);
    if (auto* s = Main_Camera->get<CameraShake>()) s->setEnabled(true);
  }
  show(PreGamePlay, false);
  show(GamePlay, true);
  show(BikeEngine, true);
}

void GameController::levelTaskInstructions() {
  const int lvl = levels();
  // The first level has no page at this point, because the last tutorial step opens it.
  if (!InstructionsPanel || (lvl == 0 && !freeRide())) return;
  InstructionsPanel->setActive(true);
  // A free ride's page follows the thirty levels' pages.
  show(InstructionsPanel->child(freeRide() ? 31 : lvl + 1), true);
}

// Closes tutorial page `step` and opens the next: step 2 hides child 2 and shows child 3. Step 4
// is the last; it closes the tutorial and opens the level's instructions. Steps outside 0 to 4 are
// ignored.
void GameController::tutorialFunctin(int step) {
  if (step > 4 || step < 0 || !tutorialPanel) return;
  show(tutorialPanel->child(step), false);
  if (step == 4) {
    show(ButonHolderLeft, true);
    tutorialPanel->setActive(false);
    if (InstructionsPanel) {
      InstructionsPanel->setActive(true);
      show(InstructionsPanel->child(levels() + 1), true);
    }
    return;
  }
  if (step == 1) show(ButonHolderRight, true);
  show(tutorialPanel->child(step + 1), true);
}

// Tests the whole hierarchy, so a panel left active under a hidden parent does not block riding.
bool GameController::ridingInputBlocked() const {
  return (tutorialPanel && tutorialPanel->activeInHierarchy()) ||
         (InstructionsPanel && InstructionsPanel->activeInHierarchy());
}

// ---------------- the centre status text ----------------

void GameController::ShowLevelText(const std::string& text) {
  // The text is also a key: the exact strings below choose the colour and the ad timing, so
  // rewording a caller's text changes what happens here. Other texts are just displayed.
  if (!LevelText) return;
  LevelText->object().setActive(true);
  show(ButonHolderRight, false);
  show(ButonHolderLeft, false);
  if (text == "LEVEL COMPLETED") {
    LevelText->setColor(Color::green());
    invoke<&GameController::InvokeIntersAd>(3);
  } else if (text == "GAME PAUSED") {
    invoke<&GameController::InvokeIntersAd>(1);
  } else if (text == "LEVEL FAILED") {
    // CrashBike raises FailNumber before it calls this, so the ad follows the third and sixth
    // crash in a row; reaching the finish successfully sets the number back to 0. On the other
    // crashes the text's second child is hidden instead.
    if (settings().getInt(keys::FailNumber) % 3 == 0)
      invoke<&GameController::InvokeIntersAd>(3);
    else
      show(LevelText->object().child(1), false);
  }
  LevelText->setText(text);
}

void GameController::HideLevelText(const std::string& text) {
  if (!LevelText) return;
  LevelText->object().setActive(false);
  LevelText->setText(text);
}

void GameController::GamePaused() {
  // A crash or the finish during the "GAME PAUSED" notice: the result
  // panels come, no pause menu.
  if (islevelfinish) return;
  // The notice makes way for the pause menu; the riding buttons it hid stay hidden until onResume.
  if (LevelText) LevelText->object().setActive(false);
  show(PausePanel, true);
}

void GameController::InvokePaused() {
  GamePaused();
}
void GameController::InvokeIntersAd() {
  requestAd("ShowInterstitial");
}

void GameController::restartLoadingInvoke() {
  // Restored before loading so that the next scene does not start with frozen time.
  Time::setTimeScale(1);
  Engine::get().loadScene("GamePlay 1");
}

void GameController::homeLoadingInvoke() {
  Time::setTimeScale(1);
  Engine::get().loadScene("Menu");
}

void GameController::ContinueFaildTextInvoke() {
  show(ContinueFaildText, false);
}
void GameController::ConnectionFaildText() {
  show(NoInternetonnection, false);
}

// ---------------- the dispatcher ----------------

// Each gameplay button is handled by the method its object's name maps to;
// a name not in the table does nothing.
void GameController::GamePlayDesign(Object* button) {
  // Only the button's name is read, so a temporary object with the right name serves as well, as
  // update shows.
  if (!button) return;
  static const struct {
    std::string_view name;
    void (GameController::*handle)();
  } kButtons[] = {
      {"Skip", &GameController::onSkip},
      {"Pause", &GameController::onPause},
      {"Resume", &GameController::onResume},
      {"Restart", &GameController::onRestart},
      {"MainMenu", &GameController::onMainMenu},
      {"InstructionPanelOKbtn", &GameController::onInstructionsOk},
      {"CoinsPlusButton", &GameController::onCoinsPlus},
      {"CoinsPlusCross", &GameController::onCoinsPlusCross},
      {"CoinsPlusok", &GameController::onCoinsPlusOk},
      {"Continue", &GameController::onContinue},
      {"ContinueCross", &GameController::onContinueCross},
      {"ContinueByWatchAd", &GameController::onContinueByWatchAd},
      {"ContinueByPayCoins", &GameController::onContinueByPayCoins},
      {"Next", &GameController::onNext},
      {"SkipLevel", &GameController::onSkipLevel},
      {"SkipLevelNo", &GameController::onSkipLevelNo},
      {"SkipLevelYes", &GameController::onSkipLevelYes},
  };
  // The match is exact, including case ("CoinsPlusok"), so renaming a button in the scene
  // disconnects it from its handler. The return ends the search at the first match.
  for (const auto& b : kButtons)
    if (button->name == b.name) return (this->*b.handle)();
}

void GameController::noConnection(float seconds) {
  // The notice is taken down again by ConnectionFaildText after the given delay.
  show(NoInternetonnection, true);
  invoke<&GameController::ConnectionFaildText>(seconds);
}

void GameController::onSkip() {
  click();
  SkipCamera();
}

void GameController::onPause() {
  click();
  // The attempt is already decided, and hiding the bike or the game view now would disturb the
  // result on its way.
  if (islevelfinish) return;
  ShowLevelText("GAME PAUSED");
  // The pause menu opens after the notice, by which time the attempt may have ended; GamePaused
  // checks for that again. The time scale is not changed by pausing.
  invoke<&GameController::InvokePaused>(3);
  show(GamePlay, false);
  if (AudioSource* e = engineSound()) e->pause();
  show(Bike.get(), false);
  settings().setString(keys::LevelPaused, "Yes");
  // The countdown stands still until Resume, as it does after a crash.
  if (LevelTask* lt = LevelTask::Instant.get()) lt->CorotinePaused = true;
}

void GameController::onResume() {
  Time::setTimeScale(1);
  click();
  // After a crash or a finish nothing is brought back, so the countdown stays stopped and the
  // riding buttons stay hidden. Only the time scale has been restored by then.
  if (islevelfinish) return;
  show(ButonHolderRight, true);
  show(ButonHolderLeft, true);
  show(PausePanel, false);
  show(GamePlay, true);
  show(Bike.get(), true);
  if (AudioSource* e = engineSound()) e->unPause();
  if (LevelTask* lt = LevelTask::Instant.get()) lt->CorotinePaused = false;
}

void GameController::onRestart() {
  click();
  Time::setTimeScale(1);
  // With the count at 0, CheckPoint::Reset leaves the new bike at the track start; together with
  // Continue "No" this makes the reload a fresh attempt.
  CheckPoint::checkpointcount = 0;
  settings().setString(keys::Continue, "No");
  show(loadingPanel, true);
  invoke<&GameController::restartLoadingInvoke>(3);
}

void GameController::onMainMenu() {
  click();
  // The ad is asked for at 1 and the menu loaded at 2, so the request goes out while this
  // controller's scene is still up.
  invoke<&GameController::InvokeIntersAd>(1);
  Time::setTimeScale(1);
  CheckPoint::checkpointcount = 0;
  show(loadingPanel, true);
  invoke<&GameController::homeLoadingInvoke>(2);
}

void GameController::onInstructionsOk() {
  click();
  show(InstructionsPanel, false);
  // The level's task is started from here, once the player has closed the instructions, not when
  // the scene loads.
  if (LevelTask* lt = LevelTask::Instant.get()) lt->CustomStart();
}

void GameController::onCoinsPlus() {
  show(CoinsPanel, true);
  // Time stands still while the panel is open; onCoinsPlusCross sets it going again, for the
  // button and the back key alike.
  Time::setTimeScale(0);
}

void GameController::onCoinsPlusCross() {
  show(CoinsPanel, false);
  Time::setTimeScale(1);
}

void GameController::onCoinsPlusOk() {
  if (networkReachable())
    requestAd("ShowRewardBasedVideo", 4);
  else
    noConnection(0.3f);
}

void GameController::onContinue() {
  click();
  show(ContinueLevelDialogue, true);
}

void GameController::onContinueCross() {
  click();
  show(ContinueLevelDialogue, false);
}

void GameController::onContinueByWatchAd() {
  click();
  // This only asks for the ad; the continue itself is not started here, and the dialog stays open.
  if (networkReachable())
    requestAd("ShowRewardBasedVideo", 2);
  else
    noConnection(1);
}

void GameController::onContinueByPayCoins() {
  click();
  Settings& st = settings();
  const int score = st.getInt(keys::Score);
  // A continue costs 50 coins, and exactly 50 is enough: 70 leaves 20, 50 leaves 0, and 49 shows
  // the message. The price is stored before ContinueFunction asks for the reload.
  if (score >= 50) {
    st.setInt(keys::Score, score - 50);
    ContinueFunction();
    show(ContinueLevelDialogue, false);
  } else if (ContinueFaildText) {
    ContinueFaildText->setText("Not Enough Coins to Continue");
    show(ContinueFaildText, true);
    invoke<&GameController::ContinueFaildTextInvoke>(2);
  }
}

void GameController::onNext() {
  Settings& st = settings();
  st.setString(keys::Skip, "No");
  // Index 29 is the thirtieth level. The stored level becomes 30, which also selects the second
  // skybox in awake.
  if (levels() == 29) {  // after the last level, Next goes home
    onMainMenu();
    st.setInt(keys::Levels, 30);
    return;
  }
  click();
  Time::setTimeScale(1);
  CheckPoint::checkpointcount = 0;
  // Move on only if the next level is within the unlocked number. After a first win at index 4 the
  // number has gone from 5 to 6, so 5 is stored; if the test fails, the reload plays the same
  // level again.
  if (levels() + 1 <= st.getInt(keys::LevelsUnlocked)) st.setInt(keys::Levels, levels() + 1);
  show(loadingPanel, true);
  invoke<&GameController::restartLoadingInvoke>(3);
  st.setInt(keys::IsNext, 1);
}

void GameController::onSkipLevel() {
  click();
  Time::setTimeScale(1);
  show(SkipLevelDialogue, true);
}

void GameController::onSkipLevelNo() {
  click();
  show(SkipLevelDialogue, false);
}

void GameController::onSkipLevelYes() {
  click();
  if (networkReachable()) {
    // The level is not skipped here: the ad is requested and the choice is stored as Skip "Yes",
    // which onNext sets back to "No".
    requestAd("ShowRewardBasedVideo", 1);
    settings().setString(keys::Skip, "Yes");
  } else {
    noConnection(1);
  }
}

void GameController::update() {
  if (!Input::getKeyDown(Key::Escape)) return;
  // The coins panel freezes time and sits above the pause button: the back
  // key closes it first.
  if (CoinsPanel && CoinsPanel->activeSelf()) {
    // The dispatcher needs only a name, so a temporary object stands in for the close button, and
    // the back key takes the same path as a press.
    Object cross("CoinsPlusCross");
    GamePlayDesign(&cross);
    return;
  }
  // While the "GAME PAUSED" notice is up the panel is not yet active, so the key still looks for
  // "Pause". If no such object is found, the key does nothing.
  const bool paused = PausePanel && PausePanel->activeSelf();
  if (Object* o = Engine::get().find(paused ? "Resume" : "Pause")) GamePlayDesign(o);
}

// ---------------- coins ----------------

void GameController::add20Coins() {
  Settings& st = settings();
  st.setInt(keys::Score, keys::addCoins(st.getInt(keys::Score), 20));
  // The text reads the total back from settings, so it shows what was stored.
  if (totalCoinsText) totalCoinsText->setText(std::to_string(st.getInt(keys::Score)));
  if (SoundManager* sm = SoundManager::Instance.get()) sm->CoinsCollectionSound();
}

// Sets how many coins are still to be collected; Crashbike fails the attempt if this is not 0 at
// the finish. A fresh attempt takes Length and stores it, while a continue ignores Length and uses
// the stored count: with Length 8 and 3 stored, "No" gives 8 and "Yes" gives 3.
void GameController::coinsSystem(int Length) {
  Settings& st = settings();
  const int number = levels() + 1;
  if (st.getInt(keys::CurrentLevel) != number) st.setInt(keys::CurrentLevel, number);
  const std::string cont = st.getString(keys::Continue);
  if (!st.hasKey(keys::Continue) || cont == "No") {
    LevelsCoin = Length;
    st.setString(keys::Continue, "No");
    st.setInt(keys::levelsCoin, LevelsCoin);
  } else if (cont == "Yes") {
    LevelsCoin = st.getInt(keys::levelsCoin);
    flipFunction(number);
  }
  if (scoreText) scoreText->setText(std::to_string(LevelsCoin));
}

void GameController::flipFunction(int lvl) {
  Settings& st = settings();
  // This must come before the range check: start passes 0 for a free ride, and returning there
  // would leave an earlier level's required flips in force.
  if (freeRide()) {  // no flips asked for
    st.setInt(keys::BackFlipRequired, 0);
    st.setInt(keys::FrontFlipRequired, 0);
    show(FrontFImage, false);
    show(BackFImage, false);
    return;
  }
  // Here levels are numbered from 1, so callers pass the stored level plus 1.
  if (lvl < 1 || lvl > 30) return;
  const bool front = st.getInt(keys::FrontFlipCount) >= 1, back = st.getInt(keys::BackFlipCount) >= 1;
  // Each case clears the required count of a flip the level does not ask for and hides its image.
  // The counts it does ask for are left alone, not set here. An image turns green once one such
  // flip has been counted.
  switch (flipGroupOf(lvl)) {
    case FlipGroup::FrontOnly:
      st.setInt(keys::BackFlipRequired, 0);
      if (front && FrontFImage) setImageColor(FrontFImage->child(0), Color::green());
      show(BackFImage, false);
      break;
    case FlipGroup::BackOnly:
      st.setInt(keys::FrontFlipRequired, 0);
      if (back && BackFImage) setImageColor(BackFImage->child(0), Color::green());
      show(FrontFImage, false);
      break;
    case FlipGroup::Both:
      // In this group the image itself is coloured, not its first child as in the single-flip
      // groups.
      if (back) setImageColor(BackFImage, Color::green());
      if (front) setImageColor(FrontFImage, Color::green());
      break;
    case FlipGroup::None:
      st.setInt(keys::BackFlipRequired, 0);
      st.setInt(keys::FrontFlipRequired, 0);
      show(FrontFImage, false);
      show(BackFImage, false);
      break;
  }
}

// ---------------- continue, win and fail ----------------

void GameController::ContinueFunction() {
  // Must be stored before the reload, because start reads it to restore the coins instead of
  // resetting the attempt. The checkpoint count is left as it is, so the bike appears at the last
  // checkpoint.
  settings().setString(keys::Continue, "Yes");
  Engine::get().loadScene(Engine::get().activeSceneName());
  click();
}

void GameController::GameWin(float time) {
  startRoutine(WinPanelDisplayWait(time));
}

void GameController::GameFailed(float time) {
  startRoutine(FailedPanelDisplayWait(time));
  // Tested now, because FailedPanelDisplayWait hides this panel once its wait is over.
  if (Object* panel = TaskFailedText ? TaskFailedText->object().parent() : nullptr;
      panel && panel->activeSelf())
    settings().setString(keys::LevelFailed, "Yes");
}

Routine GameController::WinPanelDisplayWait(float time) {
  // Waits in real seconds, so a time scale of 0, as set by the coins panel, cannot hold the result
  // back.
  co_await WaitRealSeconds{time};
  Settings& st = settings();
  st.setInt(keys::CustomAds, 1);
  // Only a win on the newest unlocked level opens another: index 0 with 1 unlocked gives 2, while
  // replaying index 2 with 5 unlocked changes nothing.
  if (levels() + 1 == st.getInt(keys::LevelsUnlocked))
    st.setInt(keys::LevelsUnlocked, st.getInt(keys::LevelsUnlocked) + 1);
  HideLevelText("");
  if (AudioSource* e = engineSound()) e->pause();
  show(PausePanel, false);  // a pause menu opened meanwhile gives way to the result
  show(WinPanel, true);
  show(GamePlay, false);
  Time::setTimeScale(1);
}

Routine GameController::FailedPanelDisplayWait(float time) {
  co_await WaitRealSeconds{time};
  Settings& st = settings();
  HideLevelText("");
  if (AudioSource* e = engineSound()) e->pause();
  // A continue is offered only if a checkpoint was reached and Reward is set; otherwise the
  // restart menu is shown. The two menus are never shown together.
  const bool offer = CheckPoint::checkpointcount != 0 && Reward;
  show(Continue_Restart_Menu, offer);
  show(Restart_Menu, !offer);
  const int lvl = levels();
  // Skipping is pointless when the next level is already open, and impossible on the last level or
  // in a free ride. With 5 unlocked, index 3 disables the buttons (4 < 5), and index 4 keeps them.
  if (lvl + 1 < st.getInt(keys::LevelsUnlocked) || lvl == 29 || freeRide())
    for (Button* b : SkipLevelbtn)
      if (b && b->enabled()) b->setInteractable(false);
  show(PausePanel, false);  // a pause menu opened meanwhile gives way to the result
  show(FailedPanel, true);
  if (TaskFailedText) show(TaskFailedText->object().parent(), false);
  show(GamePlay, false);
}

// ---------------- cross-promotion ----------------

// The same six pages, in the same order, as the main menu's buttons 2..7.
void GameController::openCrossPromo(int button) {
  openConfiguredAddress(frontendConfig().menuCrossPromo(button), "cross-promotion " + std::to_string(button));
}

void GameController::OnClick_CrossPromo2() {
  openCrossPromo(2);
}
void GameController::OnClick_CrossPromo3() {
  openCrossPromo(3);
}
void GameController::OnClick_CrossPromo4() {
  openCrossPromo(4);
}
void GameController::OnClick_CrossPromo5() {
  openCrossPromo(5);
}
void GameController::OnClick_CrossPromo6() {
  openCrossPromo(6);
}
void GameController::OnClick_CrossPromo7() {
  openCrossPromo(7);
}

}  // namespace rf::game
