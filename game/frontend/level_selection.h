// The level selection (lSelectionMenu, on its panel) and the unlocking of
// levels with the menu music (LeveUnlocking, on the object that plays it).
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace rf {
class AudioSource;
}

namespace rf::game {

// The worlds a level is set in, by the id in its level file's root
// ("theme"): the name the level selection shows under its button and the
// button's colour.
struct World {
  const char* id;
  const char* name;
  Color color;
};
// nullptr for an unknown id or "".
const World* worldOf(const std::string& id);
// The "theme" of level index 0..29, read once from its level file; "" when
// it has none (a wrong one is logged, naming the file, and reads as "").
const std::string& levelTheme(int index);

class lSelectionMenu : public Component {
 public:
  // Set at creation.
  static inline Ref<lSelectionMenu> Instance;

  // Level buttons pass the level's 0-based index: the interstitial in 1 s,
  // the click, "Levels" stored, and the loading panel.
  void OnClick_level(int levelNo);
  // The Practice button: the practice track as a free ride (no level's
  // objectives, nothing stored), through the same loading panel.
  void OnClick_practice();
  void InvokeIntersAd();
  // Back button: click, then the main panel (OpenMenu clicks once more).
  void OnClick_back();
  // The main panel without the extra click.
  void inActiveLvlSelection();
  void OnClick_CusomeAd1();
  void OnClick_CusomeAd2();
  void OnClick_CusomeAd3();
  void OnClick_CusomeAd4();

  // Each unlocked level's best time and medal on its button ("LevelBestN",
  // "LevelMedalN" under "LevelN"), refreshed whenever the panel is shown.
  void showRecords();
  // Each level's world under its button ("LevelWorldN"), when its level
  // file names one.
  void showWorlds();

  void awake() override;
  void onEnable() override;

 private:
  void openCrossPromo(int button);
};

class LeveUnlocking : public Component {
 public:
  // Set on the first frame.
  static inline Ref<LeveUnlocking> Instant;

  // The lock overlays in level order: element i covers the button of level
  // i + 1 and keeps it from being pressed.
  std::vector<Object*> LevelsLock;
  Object* lvlSelectionPanel = nullptr;
  Object* mainMenuPanel = nullptr;
  int SoundChanger = 0;  // the music choice: 1 or 2

  // Hides the first L overlays (never shows one again).
  void LevelsUnlock(int L);
  // Switches the menu music to the other track.
  void MenuSound1Change();

  // The music source: the AudioSource on this object.
  AudioSource* music() const;

  void awake() override;     // music set-up
  void onEnable() override;  // unlocking
  void start() override;     // the main panel in front
};

}  // namespace rf::game
