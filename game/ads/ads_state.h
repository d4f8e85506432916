// The process-wide values of the ads: what outlives a scene load within one
// run of the program, in one struct, so forgetProcessState() puts every one
// back with one assignment; the classes reach them under their own names.
#pragma once

#include <memory>

namespace rf::game {

class AppopenManager;

struct AdsState {
  // AdsManager: its start-up sequence has run (once a run).
  bool isInitialized = false;
  // AppopenManager: the one manager, made on first use.
  std::shared_ptr<AppopenManager> appOpen;
};

AdsState& adsState();

}  // namespace rf::game
