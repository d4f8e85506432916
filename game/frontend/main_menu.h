// The main panel of the menu scene: prepares the stored settings whenever
// the player comes back to it, shows the coin balance, and carries the
// handlers of the main panel's buttons. MenuBackKey answers the device back
// key anywhere in the menu scene.
#pragma once

#include <vector>

#include "engine/core/object.h"

namespace rf::game {

class MainMenu : public Component {
 public:
  // Set at creation; the ad manager credits the coins reward through it.
  static inline Ref<MainMenu> Instance;

  Object* CoinsPanel = nullptr;           // 20 coins for a rewarded video
  Object* NoInternetonnection = nullptr;  // the no-connection notice
  Object* LoadingImage = nullptr;         // shown between Play and the level selection
  std::vector<Object*> CustomAds;         // cross-promotion buttons of the main panel

  void OnClick_play();
  void LevelSelection();
  void OnClick_setting();
  void OnClick_loading();
  void OnClick_Exit();
  void OnClick_privacy();
  void OnClick_rateUs();
  void OnClick_moreGames();
  // On the main panel this opens the exit confirmation; from any other
  // object it returns to the main panel.
  void OnClick_Back();
  // 1: show the coins panel; 0: hide it; 3: rewarded video (code 3), then hide.
  void OnClickCoinsPlusButton(int x);
  // The coins reward: +20 coins, the balance text refreshed, the coin sound.
  void ad20Coins();
  void InvokeIntersAd();
  void ConnectionFaildText();
  void OnClick_CrossPromo1();
  void OnClick_CrossPromo2();
  void OnClick_CrossPromo3();
  void OnClick_CrossPromo4();
  void OnClick_CrossPromo5();
  void OnClick_CrossPromo6();
  void OnClick_CrossPromo7();

  void awake() override;
  void onEnable() override;
  void start() override;

 private:
  void openCrossPromo(int button);
};

// On the menu canvas: the back key opens the exit confirmation from the main
// panel and returns to the main panel from every other panel. It closes the
// coins panel or the no-connection notice first when one is open, and does
// nothing while a loading screen is up.
class MenuBackKey : public Component {
 public:
  void OnBack();
  void update() override;
};

// Writes the balance into the text of the object tagged "Score".
void showCoinBalance(int coins);

}  // namespace rf::game
