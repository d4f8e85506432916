// The attempt's clock, the records a win keeps and the ghost's recording and
// riding (see run_clock.h).
#include "game/play/run_clock.h"

#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/store/blobs.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/common/keys.h"
#include "game/play/check_point.h"
#include "game/play/game_controller.h"
#include "game/play/ghost.h"
#include "game/play/medal_times.h"

namespace rf::game {

namespace {

using Attempt = RunAttempt;
// The attempt lives in the play state and not in the component, because a continue reloads the
// scene and with it the clock; ticks and recording must still be there when the next RunClock
// wakes.
Attempt& attempt() {
  return playState().attempt;
}
}  // namespace

namespace {

const char* medalName(int medal) {
  static const char* const kNames[] = {"", "BRONZE", "SILVER", "GOLD"};
  return medal >= 1 && medal <= 3 ? kNames[medal] : "";
}

// Order counts as well as content: poses are stored by part index, so a recording can only go on
// with an identical list.
bool sameParts(const std::vector<GhostPart>& a, const std::vector<GhostPart>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].name != b[i].name || a[i].parent != b[i].parent) return false;
  return true;
}

}  // namespace

std::string runTimeText(float seconds) {
  // The negated test also turns NaN into 0, which a plain comparison with <= would let through.
  if (!(seconds > 0)) seconds = 0;
  // The small addition lifts times that float stores just under a tenth: 19.8 is held as about
  // 19.799999, and would be cut to 19.7 without it.
  const auto tenths = static_cast<long long>(std::floor(static_cast<double>(seconds) * 10 + 1e-3));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
  return buf;
}

std::string resultText(float seconds, float best, bool newBest, int medal) {
  std::string s = "TIME " + runTimeText(seconds) + "  BEST " + runTimeText(best);
  if (medal >= 1 && medal <= 3) s += std::string("  ") + medalName(medal);
  if (newBest) s += "  NEW BEST";
  return s;
}

std::string bestTimeKey(int level) {
  return keys::BestTime + std::to_string(level);
}
std::string medalKey(int level) {
  return keys::Medal + std::to_string(level);
}

WinRecord storeWin(int level, float seconds, int medal) {
  Settings& st = settings();
  WinRecord r;
  r.medal = medal;
  const std::string timeKey = bestTimeKey(level);
  const float old = st.getFloat(timeKey, -1);
  // A stored time that is not a sensible time (an edited or damaged store) is beaten.
  r.newBest = !st.hasKey(timeKey) || !(old > 0) || !std::isfinite(old) || seconds < old;
  r.best = r.newBest ? seconds : old;
  if (r.newBest) st.setFloat(timeKey, seconds);
  if (medal > st.getInt(medalKey(level))) st.setInt(medalKey(level), medal);
  return r;
}

int RunClock::ticks() {
  return attempt().ticks;
}
// Multiplying a whole step count avoids the rounding error that adding up step lengths would
// gather.
float RunClock::seconds() {
  return static_cast<float>(attempt().ticks) * Time::fixedDeltaTime();
}

void RunClock::awake() {
  Instance = this;
  Settings& st = settings();
  const int levels = st.getInt(keys::Levels);
  // Stored index 4 becomes level number 5; a template run or an index outside 0..29 gets 0, which
  // turns off records and ghosts.
  level_ = GameController::levelTemplateOverride.empty() && levels >= 0 && levels < 30 ? levels + 1 : 0;
  Attempt& a = attempt();
  // Read before the level controller's start turns "Continue" back to "No".
  const bool continued = st.getString(keys::Continue) == "Yes" && a.level == level_ && level_ != 0;
  if (!continued) {
    a.level = level_;
    a.ticks = 0;
    a.writer.reset();
  }
}

// Another clock may already have taken Instance in its awake, and must not be cleared by the old
// one going away.
void RunClock::onDestroy() {
  if (Instance.get() == this) Instance = nullptr;
}

// The bike is spawned after the scene is built, so the lookup is repeated until it succeeds and
// then remembered.
Object* RunClock::bike() {
  if (!bike_) bike_ = CheckPoint::moto.get();
  return bike_.get();
}

bool RunClock::recordSample() {
  Attempt& a = attempt();
  if (level_ == 0 || !ghosts) return false;
  // Runs until the bike's parts are found. A recording carried over by a continue is extended when
  // the parts match; after a mismatch parts_ is filled but the writer is gone, so every later call
  // returns false.
  if (parts_.empty()) {
    std::vector<GhostPart> parts = ghostPartsOf(bike(), parts_);
    if (parts.empty()) return false;
    if (!a.writer)
      a.writer = std::make_unique<GhostWriter>(std::move(parts));
    else if (!sameParts(a.writer->parts(), parts))
      a.writer.reset();  // another bike after the continue: this run has no ghost
  }
  if (!a.writer || !bike()) return false;
  thread_local std::vector<GhostPose> poses;
  poses.resize(parts_.size());
  samplePoses(parts_, poses.data());
  a.writer->add(poses.data());
  return true;
}

void RunClock::fixedUpdate() {
  if (finished_ || stopped_) return;
  GameController* gc = GameController::instance.get();
  if (!gc) return;
  if (!ghostTried_ && bike()) {
    // Set before loading, so a level without a ghost is not looked up again on every step.
    ghostTried_ = true;
    if (level_ != 0 && ghosts && settings().getInt(keys::GhostOn, 1) != 0)
      if (std::unique_ptr<GhostReader> r = loadGhost(level_))
        ghost_ = GhostRider::spawn(std::move(r), bike());
  }
  // The win is tested first: if both flags are set, the crash branch would stop the clock and
  // finish() would never run.
  if (GameController::levelCompleted) {
    finish();
    return;
  }
  if (GameController::islevelfinish) {
    // A crash: the time stays for a continue; the ghost waits for it.
    stopped_ = true;
    running_ = false;
    if (GhostRider* g = ghost_.get()) g->object().setActive(false);
    return;
  }
  Object* b = bike();
  running_ = !gc->ridingInputBlocked() && b && b->activeInHierarchy();
  if (!running_) return;
  // The pose is taken before the count goes up, so sample n belongs to tick n. After 10 steps
  // samples 0 to 9 exist, and finish() adds sample 10.
  recordSample();
  ++attempt().ticks;
}

void RunClock::update() {
  GhostRider* g = ghost_.get();
  if (!g) return;
  // The ghost is placed by the same ticks as the rider's clock, so it waits whenever the clock
  // does, and it is hidden once showSample returns false.
  const bool riding = running_ && g->showSample(ticks(), Engine::get().stepAlpha());
  if (g->object().activeSelf() != riding) g->object().setActive(riding);
}

void RunClock::finish() {
  finished_ = true;
  running_ = false;
  if (GhostRider* g = ghost_.get()) g->object().setActive(false);
  if (level_ == 0) return;
  Attempt& a = attempt();
  const bool recorded = recordSample();  // the pose at the finish
  const float time = seconds();
  const MedalTimes* medals = nullptr;
  if (GameController* gc = GameController::instance.get(); gc && gc->Level)
    medals = gc->Level->get<MedalTimes>();
  // Must come before the ghost is stored, because newBest decides whether this recording replaces
  // the old one.
  const WinRecord r = storeWin(level_, time, medals ? medals->medalFor(time) : 0);
  if (Object* o = Engine::get().findAny("ResultText"))
    if (Text* t = o->get<Text>()) t->setText(resultText(time, r.best, r.newBest, r.medal));
  // A recording that is full or lacks the finish pose is dropped, even for a new best.
  if (recorded && a.writer && !a.writer->full() && (r.newBest || !settings().blobs().get(kGhostKind, level_)))
    storeGhostLater(level_, std::move(a.writer));
  a.writer.reset();
}

}  // namespace rf::game
