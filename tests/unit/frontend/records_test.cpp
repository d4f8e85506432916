// The level selection's medal badges: one look per medal, whatever draws it
// (a tinted shape or icon, or icons of their own per medal).
#include <cmath>
#include <set>
#include <sstream>
#include <string>

#include "engine/ui/ui.h"
#include "game/play/run_clock.h"
#include "tests/unit/frontend/fixture.h"

namespace rf::test {
namespace {

// What a badge shows: the sprite and colour of its image and of every image
// under it, as text.
std::string lookOf(Object* o) {
  std::ostringstream out;
  if (Image* i = o->get<Image>()) {
    const Color c = i->color();
    out << i->sprite() << "(" << std::lround(c.r * 255) << "," << std::lround(c.g * 255) << ","
        << std::lround(c.b * 255) << "," << std::lround(c.a * 255) << ")";
  }
  for (Object* child : o->children())
    if (child->activeSelf()) out << "[" << lookOf(child) << "]";
  return out.str();
}

using LevelRecords = FrontendTest;

TEST_F(LevelRecords, EachMedalHasABadgeOfItsOwnLook) {
  Settings& st = settings();
  st.setInt("LevelsUnlocked", 7);
  const int medals[] = {1, 2, 3, 3, 1, 0};  // levels 1..6
  for (int level = 1; level <= 6; ++level) {
    st.setFloat(game::bestTimeKey(level), 30.0f + static_cast<float>(level));
    st.setInt(game::medalKey(level), medals[level - 1]);
  }
  Engine::get().loadSceneNow("Menu");
  frames(1);
  Object* panel = any("LevelSelection_Panel");
  ASSERT_TRUE(panel);
  panel->setActive(true);
  frames(1);

  std::string looks[4];  // by medal
  for (int level = 1; level <= 6; ++level) {
    SCOPED_TRACE(level);
    const int medal = medals[level - 1];
    std::string name = "LevelMedal";
    name += std::to_string(level);
    Object* badge = any(name);
    if (medal == 0) {
      EXPECT_TRUE(!badge || !badge->activeInHierarchy()) << "a badge without a medal";
      continue;
    }
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->activeInHierarchy());
    const std::string look = lookOf(badge);
    EXPECT_FALSE(look.empty()) << "the badge draws nothing";
    if (looks[medal].empty()) looks[medal] = look;
    EXPECT_EQ(look, looks[medal]) << "two badges of one medal look different";
  }
  EXPECT_EQ(std::set<std::string>(looks + 1, looks + 4).size(), 3u)
      << "bronze " << looks[1] << ", silver " << looks[2] << ", gold " << looks[3];
}

}  // namespace
}  // namespace rf::test
