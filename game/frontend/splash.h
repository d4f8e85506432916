// The splash controller: resets the per-run network flags, asks a new player
// for privacy consent (accepted by itself after 25 s) and shows the splash
// loading panel, whose loader goes on to the menu.
#pragma once

#include "engine/core/object.h"

namespace rf::game {

class SplashScript : public Component {
 public:
  // Set on the first frame; the loader reads AppOpenBool through it.
  static inline Ref<SplashScript> Instance;

  Object* privacy_Panel = nullptr;  // consent, with the Agree and read-more buttons
  Object* loading_Panel = nullptr;  // carries Loading
  // True when this run started with consent already given: the way to the
  // menu may show the app-open ad.
  bool AppOpenBool = false;

  // Agree button; also run at once on later runs and 25 s after a first start.
  void OnClick_Agree();
  // Read-more button: click sound, then the privacy-policy page.
  void OnClick_ReadMore();

  void start() override;
};

}  // namespace rf::game
