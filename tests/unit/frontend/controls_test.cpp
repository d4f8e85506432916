// The riding controls' keys: what a stored set of keys resolves to, the key
// map the game reads through, and rebinding's refusals.
#include "engine/store/settings.h"
#include "game/common/keys.h"
#include "game/frontend/settings_menu.h"
#include "tests/unit/frontend/fixture.h"

namespace rf::test {
namespace {

using Keys = std::array<std::string, game::kRidingControlCount>;

// Checks key bindings from the stored strings to what the game receives. Tests write key names
// into the settings or call rebind, then read back through boundKeys, which gives one key per
// control, or ridingKeyMap, which translates a pressed key. The settings store is the only state
// they share, so what one step stores decides what the next reads.
class Controls : public FrontendTest {};

TEST_F(Controls, StoredKeysResolveToOneKeyEachControl) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> stored;
    Keys want;  // accelerate, brake, lean back, lean forward, jump
    // Counts rejected entries only: a control pushed off its default by another's valid choice is
    // no problem, so storing W for accelerate expects 0.
    size_t problems;
  };
  const Case cases[] = {
      {"nothing stored: the defaults", {}, {"Right", "S", "A", "D", "W"}, 0},
      {"a key of its own",
       {{game::keys::KeyAccelerate, "Left Shift"}},
       {"Left Shift", "S", "A", "D", "W"},
       0},
      {"another control's default: that control takes the first free default",
       {{game::keys::KeyAccelerate, "W"}},
       {"W", "S", "A", "D", "Right"},
       0},
      {"not a key", {{game::keys::KeyBrake, "Nonsense"}}, {"Right", "S", "A", "D", "W"}, 1},
      {"the back key", {{game::keys::KeyJump, "Escape"}}, {"Right", "S", "A", "D", "W"}, 1},
      {"an empty string", {{game::keys::KeyJump, ""}}, {"Right", "S", "A", "D", "W"}, 1},
      {"two controls on one key: the first keeps it",
       {{game::keys::KeyAccelerate, "Up"}, {game::keys::KeyBrake, "Up"}},
       {"Up", "S", "A", "D", "W"},
       1},
  };
  for (const Case& c : cases) {
    // The fixture clears the settings once per test, so without this a case would inherit the keys
    // of the one before.
    settings().deleteAll();
    for (const auto& [key, value] : c.stored) settings().setString(key, value);
    std::vector<std::string> problems;
    EXPECT_EQ(game::boundKeys(&problems), c.want) << c.what;
    EXPECT_EQ(problems.size(), c.problems) << c.what;
    for (const auto& [key, value] : c.stored)
      EXPECT_EQ(settings().getString(key), value) << "kept: " << c.what;
  }
}

TEST_F(Controls, TheKeyMapFollowsTheStoredKeys) {
  settings().setString(game::keys::KeyAccelerate, "Up");
  // A bound key comes out as its control's default key, so Up reads as Key::Right.
  const std::pair<const char*, std::optional<Key>> cases[] = {
      {"Up", Key::Right},       // accelerate's key now
      {"Right", std::nullopt},  // accelerate left it
      {"S", Key::S},           {"Space", Key::Space}, {"Escape", Key::Escape}, {"AC Back", Key::Escape},
      {"Q", std::nullopt},
  };
  for (const auto& [physical, want] : cases) EXPECT_EQ(game::ridingKeyMap(physical), want) << physical;
}

TEST_F(Controls, RebindingSwapsAndRefusesTheBackKey) {
  // Indexes follow the order of Keys, 0 for accelerate to 4 for jump, and an empty string means
  // success. Jump held W, so the brake receives W in exchange for S.
  EXPECT_EQ(game::rebind(4, "S"), "");  // jump onto the brake's key
  EXPECT_EQ(game::boundKeys(), (Keys{"Right", "W", "A", "D", "S"}));
  EXPECT_EQ(settings().getString(game::keys::KeyBrake), "W");
  // Index 5 is one past jump.
  const std::pair<int, const char*> refused[] = {{0, "Escape"}, {0, "AC Back"}, {0, "Nonsense"}, {5, "Q"}};
  for (const auto& [index, key] : refused) EXPECT_NE(game::rebind(index, key), "") << key;
  EXPECT_EQ(game::boundKeys(), (Keys{"Right", "W", "A", "D", "S"})) << "nothing stored by a refusal";
  game::resetKeyBindings();
  // Resetting removes the entries instead of storing the defaults.
  EXPECT_FALSE(settings().hasKey(game::keys::KeyJump));
  EXPECT_EQ(game::boundKeys(), (Keys{"Right", "S", "A", "D", "W"}));
}

}  // namespace
}  // namespace rf::test
