// The gameplay scene's controller: builds the level when the scene starts,
// dispatches every gameplay button by the pressed object's name, shows the
// centre status text, handles pause, resume and the back key, restart and
// home, the coins panel, and the win and fail panel routines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/play/play_state.h"

namespace rf {
class Text;
class Button;
class Material;
class AudioSource;
}  // namespace rf

namespace rf::game {

class Moto_Controller;

class GameController : public Component {
 public:
  static inline Ref<GameController> instance;
  static inline bool& islevelfinish = playState().islevelfinish;
  // True once the current attempt ended in a win (a time-out after it does
  // nothing); reset at set-up.
  static inline bool& levelCompleted = playState().levelCompleted;
  // A level template under content/Levels/ to play instead of "Level_" +
  // "Levels" (the --level NAME option); empty: the stored level index.
  static inline std::string levelTemplateOverride;
  // The level template the practice track is played from.
  static constexpr const char* kPracticeTemplate = "Practice";
  // The practice track is a free ride: no tutorial, no objectives, no
  // countdown, no coins for flips, no best time, nothing unlocked or skipped,
  // whatever "Levels" holds. (Another template played by name, the props
  // level, keeps the stored level's objectives.)
  static bool freeRide() { return levelTemplateOverride == kPracticeTemplate; }

  Object* PreGamePlay = nullptr;
  Object* BikeEngine = nullptr;
  Object* GamePlay = nullptr;
  Object* PausePanel = nullptr;
  Object* WinPanel = nullptr;
  Object* FailedPanel = nullptr;
  std::vector<Object*> EnvironmentObjects;
  Ref<Moto_Controller> Moto_ControllerInstance;
  Text* LevelText = nullptr;
  Text* Level_no = nullptr;
  Object* Continue_Restart_Menu = nullptr;
  Object* Restart_Menu = nullptr;
  Ref<Object> Level;
  Object* Animated_Camera = nullptr;
  Object* Main_Camera = nullptr;
  std::shared_ptr<Material> SkyboxIndex[2];
  int LevelsCoin = 0;
  Text* scoreText = nullptr;
  Text* TaskFailedText = nullptr;
  Text* FlipSuccessText = nullptr;
  Text* RotationText = nullptr;  // how far the bike has turned in the air (the bike writes it)
  Object* loadingPanel = nullptr;
  Text* totalCoinsText = nullptr;
  Object* InstructionsPanel = nullptr;
  Object* SkipLevelDialogue = nullptr;
  Object* ContinueLevelDialogue = nullptr;
  Text* ContinueFaildText = nullptr;
  std::vector<Button*> SkipLevelbtn;
  Object* TimerUI = nullptr;
  Object* CoinsPanel = nullptr;
  Object* FrontFImage = nullptr;
  Object* BackFImage = nullptr;
  Object* tutorialPanel = nullptr;
  Object* ButonHolderRight = nullptr;
  Object* ButonHolderLeft = nullptr;
  Object* NoInternetonnection = nullptr;
  std::vector<Object*> CustomAds;
  Ref<Object> Bike;
  bool Reward = true;
  AudioSource* music = nullptr;  // the controller's own audio source

  void GamePlayDesign(Object* button);
  // True while the tutorial or the level instructions are shown: they cover
  // the screen, and riding input (buttons and keys) does nothing meanwhile.
  bool ridingInputBlocked() const;
  void SkipCamera();
  void tutorialFunctin(int step);
  void levelTaskInstructions();
  void MyInitialization();
  void ShowLevelText(const std::string& text);
  void HideLevelText(const std::string& text);
  void GamePaused();
  void add20Coins();
  void InvokePaused();
  void InvokeIntersAd();
  void restartLoadingInvoke();
  void homeLoadingInvoke();
  void ContinueFaildTextInvoke();
  void ConnectionFaildText();
  void OnClick_CrossPromo2();
  void OnClick_CrossPromo3();
  void OnClick_CrossPromo4();
  void OnClick_CrossPromo5();
  void OnClick_CrossPromo6();
  void OnClick_CrossPromo7();
  void coinsSystem(int Length);
  void flipFunction(int lvl);
  void ContinueFunction();
  void GameWin(float time);
  void GameFailed(float time);
  Routine WinPanelDisplayWait(float time);
  Routine FailedPanelDisplayWait(float time);

  void awake() override;
  void start() override;
  void update() override;

 private:
  void openCrossPromo(int button);
  // The gameplay buttons GamePlayDesign dispatches to, one per button name.
  void onSkip();
  void onPause();
  void onResume();
  void onRestart();
  void onMainMenu();
  void onInstructionsOk();
  void onCoinsPlus();
  void onCoinsPlusCross();
  void onCoinsPlusOk();
  void onContinue();
  void onContinueCross();
  void onContinueByWatchAd();
  void onContinueByPayCoins();
  void onNext();
  void onSkipLevel();
  void onSkipLevelNo();
  void onSkipLevelYes();
  // Shows the no-connection text for `seconds` of scaled time.
  void noConnection(float seconds);
};

}  // namespace rf::game
