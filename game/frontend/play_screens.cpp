// The gameplay screens' own additions (see play_screens.h).
#include "game/frontend/play_screens.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/sdk/ads.h"
#include "engine/ui/ui.h"
#include "game/bike/sound_manager.h"
#include "game/frontend/look.h"
#include "game/play/game_controller.h"
#include "game/play/level_task.h"
#include "game/play/medal_times.h"
#include "game/play/run_clock.h"

namespace rf::game {

namespace {

// Draws or stops drawing an element and everything on it, leaving it
// shown: its graphics are switched, its object stays active.
void drawn(Object* o, bool on) {
  if (!o) return;
  // Without a list: this runs in every riding frame, which allocates nothing.
  o->forEach<Graphic>([on](Graphic* g) {
    if (g->enabled() != on) g->setEnabled(on);
  });
  // forEach covers the graphics of this object; the recursion carries the same state down to each
  // descendant.
  for (Object* c : o->children()) drawn(c, on);
}

const MedalTimes* levelMedals() {
  // Null stands for three cases alike: no controller, no level made yet, or a level without medal
  // times. Callers treat them all as "no medals".
  GameController* gc = GameController::instance.get();
  Object* level = gc ? gc->Level.get() : nullptr;
  return level ? level->get<MedalTimes>() : nullptr;
}

std::string tenths(float seconds) {
  char buf[32];
  // Rounds up to a tenth: 1.21 becomes 12.1, then 13, and reads "1.3". The 0.001 taken off first
  // keeps float noise from lifting an exact tenth: 1.3 may come in as 13.000001 and must still
  // read "1.3", not "1.4".
  std::snprintf(buf, sizeof buf, "%.1f", std::ceil(seconds * 10.0f - 1e-3f) / 10.0f);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------- HudCover

bool HudCover::levelHasCoins() const {
  if (GameController::freeRide()) return false;  // the practice track collects nothing
  const LevelTask* lt = LevelTask::Instant.get();
  const Objective* o = lt ? objectiveOf(lt->LevelNo) : nullptr;
  return o && o->coins > 0;
}

void HudCover::lateUpdate() {
  bool covered = false;
  for (Object* c : covers) covered = covered || (c && c->activeInHierarchy());
  // Their graphics are switched only when what is wanted changes: nothing
  // else switches them, and a riding frame then walks none of them.
  const bool timerOn = !covered && timerText && !timerText->text().empty();
  // The stored state starts at -1, which equals neither 0 nor 1, so the first frame switches the
  // graphics whatever they were set to before.
  if (timerDrawn_ != int(timerOn)) drawn(timer, timerOn);
  timerDrawn_ = timerOn;
  const bool coins = !covered && levelHasCoins();
  if (coinsDrawn_ != int(coins))
    for (Object* o : levelCoins) drawn(o, coins);
  coinsDrawn_ = coins;
}

// ---------------------------------------------------------------- PauseCover

void PauseCover::scale(float s) {
  for (Object* o : under)
    if (o) o->setLocalScale({s, s, 1});
}
void PauseCover::onEnable() {
  scale(0);
}
// Restores a scale of 1, not a remembered one, so the objects in `under` need 1 as their normal
// scale.
void PauseCover::onDisable() {
  scale(1);
}

// ---------------------------------------------------------------- BannerClearance

bool rectangleBannerShown() {
  // A banner is recognised by its size alone; one with another width or height does not move the
  // dialogs.
  const sdk::ads::AdSize rect = sdk::ads::AdSize::mediumRectangle();
  for (const auto& b : sdk::ads::bannersOnScreen())
    if (b && b->size().width == rect.width && b->size().height == rect.height) return true;
  return false;
}

void BannerClearance::lateUpdate() {
  const Vec2 want = rectangleBannerShown() ? offset : Vec2{0, 0};
  if (want.x == applied_.x && want.y == applied_.y) return;
  // Children move by the difference, not to a fixed place, so their own layout is kept. With an
  // offset of (0, 120) they go up 120 when the banner appears and down 120 when it goes.
  const Vec2 by{want.x - applied_.x, want.y - applied_.y};
  for (Object* child : object().children())
    if (auto* rt = child->get<RectTransform>()) rt->setAnchoredPosition(rt->anchoredPosition() + by);
  applied_ = want;
}

// ---------------------------------------------------------------- InstructionMedals

void InstructionMedals::update() {
  if (done_) return;
  GameController* gc = GameController::instance.get();
  if (!gc || !gc->Level) return;  // the level is made on the controller's first frame
  // Set before the medal lookup, so a level without medal times ends the polling too.
  done_ = true;
  const MedalTimes* m = levelMedals();
  if (row) row->setActive(m != nullptr);
  if (!m) return;
  const float t[3] = {m->bronze, m->silver, m->gold};
  for (int i = 0; i < 3; ++i)
    if (times[i]) times[i]->setText(runTimeText(t[i]));
}

// ---------------------------------------------------------------- WinSummary

std::string nextMedalText(float seconds, const float times[3]) {
  if (!(times[2] > 0)) return "";
  // Times must fall from bronze to gold, so the first one exceeded is the next medal to win. With
  // 60, 50 and 40, a run of 51.3 passes 60, fails 50 and gives "1.3 s faster for silver". A run
  // equal to a time has met it.
  for (int next = 0; next < 3; ++next)  // bronze, silver, gold
    if (seconds > times[next]) {
      std::string name = look::kMedalNames[next];
      // The cast matters because tolower() is undefined for negative char values.
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return tenths(seconds - times[next]) + " s faster for " + name;
    }
  return "";
}

void WinSummary::onEnable() {
  const MedalTimes* m = levelMedals();
  const float seconds = RunClock::seconds();
  // 0 means no medal, whether the run was too slow or the level has no times; the texts below tell
  // these apart by `m`. The names are indexed with won - 1, hence the test for won > 0.
  const int won = m ? m->medalFor(seconds) : 0;
  if (medal) {
    medal->object().setActive(won > 0);
    look::setMedal(medal, won);
  }
  if (medalText)
    medalText->setText(won > 0 ? std::string(look::kMedalNames[won - 1]) + " medal!"
                               : (m ? "No medal this time" : ""));
  if (nextText) {
    std::string next;
    if (m) {
      const float t[3] = {m->bronze, m->silver, m->gold};
      next = won == 3 ? "The best there is!" : nextMedalText(seconds, t);
    }
    nextText->setText(next);
  }
  if (won > 0)
    if (SoundManager* sm = SoundManager::Instance.get()) sm->MedalJingleSound(won);
}

}  // namespace rf::game
