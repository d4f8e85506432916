// The banner placements: a screen shows a banner while the banner slot
// carrying one of these is shown. Each sits on a banner-slot object of its
// own (never on a panel), because offline a placement hides its own object.
//
// When enabled, each clears the banners in its way, stores the current
// reachability in "Network-Off-InGame", and then, while "Network-Off-From
// Splash" or "Network-Off-InGame" is 1, hides its banners and its own object;
// otherwise it shows its banner (the small one at once, the rectangle at the
// next update, the adaptive one after 0.1 s). When disabled it hides its
// banners and cancels a show still pending, so no banner appears after its
// screen has gone.
#pragma once

#include "engine/core/object.h"

namespace rf::game {

// The small banner.
class AdPanelGameplay : public Component {
 public:
  void onEnable() override;
  void onDisable() override;
};

// The rectangle banner.
class ShowRectBanner : public Component {
 public:
  void ShowRect();
  void onEnable() override;
  void onDisable() override;
};

// The adaptive banner.
class AdaptiveBanner : public Component {
 public:
  void ShowAdaptive();
  void onEnable() override;
  void onDisable() override;
};

}  // namespace rf::game
