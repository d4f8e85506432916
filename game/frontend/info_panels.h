// The four information panels of the menu scene: the exit confirmation,
// more games, privacy and rate us. "Back" on each returns to the main panel.
#pragma once

#include "engine/core/object.h"

namespace rf::game {

class Exit : public Component {
 public:
  void OnClick_back();
  // Quits at once: no click sound, no stored write; what is stored in
  // memory is flushed first, so nothing is lost.
  void OnClick_ExitYes();
};

class MoreGames : public Component {
 public:
  void OnClick_back();
  // The developer's store page; the panel stays open.
  void OnClick_MoreGames();
};

class Privacy : public Component {
 public:
  void OnClick_back();
  // The privacy-policy page, then the main panel.
  void OnClick_privacyPolicy();
};

class RateUs : public Component {
 public:
  void OnClick_back();
  // This game's store page, then the main panel.
  void OnClickRateUsYes();
};

}  // namespace rf::game
