// Medal times of a level: loading with checks, and the medal a run earns.
#include "game/play/medal_times.h"

#include <cmath>

#include "engine/core/template.h"

namespace rf::game {

int MedalTimes::medalFor(float seconds) const {
  if (!(seconds > 0)) return 0;
  if (seconds <= gold) return 3;
  if (seconds <= silver) return 2;
  if (seconds <= bronze) return 1;
  return 0;
}

void MedalTimes::load(FieldReader& r) {
  gold = r.number("gold", gold);
  silver = r.number("silver", silver);
  bronze = r.number("bronze", bronze);
  for (auto [key, v] : {std::pair{"gold", gold}, {"silver", silver}, {"bronze", bronze}})
    if (!std::isfinite(v) || v <= 0 || v > 3600) r.fail(key, "must be a time in seconds in (0, 3600]");
  if (!(gold < silver && silver < bronze)) r.fail("gold", "medal times must rise: gold < silver < bronze");
}

}  // namespace rf::game
