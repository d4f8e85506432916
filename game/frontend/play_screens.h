// What the gameplay screens show around the level controller's panels: the
// HUD pieces held back until a run starts, dialogs that move clear of the
// rectangle banner only while it shows, the medal times on the
// instructions and the medal summary on the win panel.
#pragma once

#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace rf {
class Image;
class Text;
}  // namespace rf

namespace rf::game {

// On the HUD. While the instructions or the tutorial cover the screen, the
// countdown display and the level-coins counter are not drawn (their
// objects stay as the level controller set them): the countdown shows once
// it has a time to show, the counter only on levels with coins to collect.
class HudCover : public Component {
 public:
  Object* timer = nullptr;          // the countdown display
  Text* timerText = nullptr;        // its text, "" until the countdown writes it
  std::vector<Object*> levelCoins;  // icon, count and label
  std::vector<Object*> covers;      // instructions, tutorial

  void lateUpdate() override;

 private:
  bool levelHasCoins() const;
  int timerDrawn_ = -1, coinsDrawn_ = -1;  // as last switched: 0, 1; -1 not yet
};

// On the pause panel: while it is open, the panels it opens over (the
// instructions, the tutorial) are scaled to nothing, neither drawn nor hit,
// so nothing peeks out from under it; they are back the moment it closes.
class PauseCover : public Component {
 public:
  std::vector<Object*> under;
  void onEnable() override;
  void onDisable() override;

 private:
  void scale(float s);
};

// On a dialog built for a screen without the rectangle banner: its box and
// everything on it (its direct children) move by `offset` while the banner
// is on screen, back when it goes.
class BannerClearance : public Component {
 public:
  Vec2 offset;
  void lateUpdate() override;

 private:
  Vec2 applied_;
};

// True while a rectangle banner is on screen.
bool rectangleBannerShown();

// On the instructions' frame: the three medal times of the level, from
// the level file's medal times, once the level is there ("GoldTime",
// "SilverTime", "BronzeTime"); the row stays hidden for a level without them.
class InstructionMedals : public Component {
 public:
  Object* row = nullptr;
  Text* times[3] = {};  // bronze, silver, gold

  void update() override;

 private:
  bool done_ = false;
};

// On the win panel, when it opens: this run's medal ("WinMedal", in its
// colour, "WinMedalText") and how much faster the next medal is
// ("WinNextMedal"), and the medal's jingle.
class WinSummary : public Component {
 public:
  Image* medal = nullptr;
  Text* medalText = nullptr;
  Text* nextText = nullptr;

  void onEnable() override;
};

// "1.3 s faster for gold": what a run of `seconds` lacks for the next
// medal of `times` (bronze, silver, gold), tenths rounded up so it never
// reads 0.0; "" when gold was won or there are no medal times.
std::string nextMedalText(float seconds, const float times[3]);

}  // namespace rf::game
