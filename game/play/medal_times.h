// The three medal times of a level, read from the level file's root object.
//
// Template fields (seconds of game time from the instructions' OK to the
// finish, gold < silver < bronze):
//   { "type": "MedalTimes", "gold": 19.5, "silver": 23, "bronze": 30 }
// A run at or under a time earns that medal; a level without the component
// awards none.
#pragma once

#include "engine/core/object.h"

namespace rf::game {

class MedalTimes : public Component {
 public:
  float gold = 0;
  float silver = 0;
  float bronze = 0;

  // The medal a run of `seconds` earns: 3 gold, 2 silver, 1 bronze, 0 none.
  int medalFor(float seconds) const;

  void load(FieldReader& r) override;
};

}  // namespace rf::game
