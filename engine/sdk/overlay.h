// The full-screen ad on screen, shared by both ad SDK stand-ins: what it is,
// how long it has left, and its close button ("AdCloseButton").
//
// Contract: at most one full-screen ad is on screen. An interstitial or
// app-open ad (either network) runs kInterstitialSeconds; a rewarded video
// kRewardedSeconds (sdk.h). pressClose() is the close button: it closes an
// interstitial or app-open ad once its time has run (interactive runs; a
// non-interactive run closes it by itself), and a rewarded video at any time,
// which skips it. While an ad is on screen it owns the device back key, as
// on a phone: the game behind it never sees the press, and the press closes
// an interstitial or app-open ad whose time has run (a rewarded video closes
// by its button only, so a stray back press never skips a reward). Main
// thread only.
#pragma once

#include <string>

namespace rf::sdk {

enum class FullScreenKind { None, Interstitial, Rewarded, AppOpen, FallbackInterstitial, FallbackRewarded };
// "Interstitial", "Rewarded video", "App open", "Fallback interstitial", ...
const char* fullScreenLabel(FullScreenKind kind);

struct FullScreen {
  FullScreenKind kind = FullScreenKind::None;
  std::string adUnitId;
  double secondsLeft = 0;  // of its countdown
  bool closable = false;   // the close button would close it now
};

FullScreen fullScreen();
// The close button. True when it closed the ad.
bool pressClose();

}  // namespace rf::sdk
