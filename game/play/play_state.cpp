// The one instance of the level play's process-wide values.
#include "game/play/play_state.h"

#include "game/play/ghost_format.h"

namespace rf::game {

RunAttempt::RunAttempt() = default;
RunAttempt::RunAttempt(RunAttempt&&) noexcept = default;
RunAttempt& RunAttempt::operator=(RunAttempt&&) noexcept = default;
RunAttempt::~RunAttempt() = default;

PlayState& playState() {
  static PlayState s;
  return s;
}

}  // namespace rf::game
