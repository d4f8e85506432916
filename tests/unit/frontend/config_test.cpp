// The outside addresses in content/config.json: the shipped file, and the
// errors that name what is wrong in a bad one.
#include "game/common/config.h"

#include <gtest/gtest.h>

#include "engine/core/template.h"
#include "engine/device/device.h"

namespace rf::game {
namespace {

// Changes only the first match, in a copy, so the caller's text stays whole. The searched text
// must be present: otherwise find gives npos and replace throws std::out_of_range.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  return text.replace(text.find(from), from.size(), to);
}

TEST(FrontendConfig, ShippedFileGivesEveryButtonAnAddress) {
  FrontendConfig c = loadFrontendConfig("config.json");
  for (const std::string& a : {c.privacyPolicy, c.storePage, c.developerPage})
    EXPECT_TRUE(device::isSafeAddress(a)) << a;
  // Menu buttons are numbered 1 to 7 and level selection buttons 1 to 4. The checks further down
  // step just outside those ranges and expect no address, not an error.
  for (int b = 1; b <= 7; ++b) EXPECT_TRUE(device::isSafeAddress(c.menuCrossPromo(b))) << b;
  for (int b = 1; b <= 4; ++b) EXPECT_TRUE(device::isSafeAddress(c.levelSelectionCrossPromo(b))) << b;
  EXPECT_EQ(c.menuCrossPromo(6), c.menuCrossPromo(7)) << "buttons 6 and 7 open the same page";
  EXPECT_EQ(c.menuCrossPromo(0), "");
  EXPECT_EQ(c.menuCrossPromo(8), "");
  EXPECT_EQ(c.levelSelectionCrossPromo(5), "");
}

TEST(FrontendConfig, ErrorsNameTheFileAndTheCulprit) {
  // Everything but privacyPolicy and the outer braces, so each case can add, drop or spoil that
  // key itself. The single first button and the list of six make up the seven menu buttons.
  const std::string good = R"("storePage": "https://s.example", "developerPage": "https://d.example",
    "crossPromoButton1": "https://1.example",
    "crossPromo": ["https://2.example", "https://3.example", "https://4.example", "https://5.example",
                   "https://6.example", "https://6.example"],
    "levelSelectionPromo": ["https://a.example", "https://b.example", "https://c.example", "https://d.example"])";
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"{ \"privacyPolicy\": \"https://p.example\",\n " + good + ",\n }",
       "cfg.json: parse error at line 7, column 2"},
      {"[]", "cfg.json: must hold an object of addresses, found array"},
      {R"({"privacyPolicy": "https://p.example", "privacyPolicyy": "https://p.example", )" + good + "}",
       "cfg.json: unknown key \"privacyPolicyy\""},
      {"{" + good + "}", "cfg.json: the key \"privacyPolicy\" is missing"},
      {R"({"privacyPolicy": "file:///etc/passwd", )" + good + "}",
       "cfg.json: \"privacyPolicy\" is not an http or https address: \"file:///etc/passwd\""},
      {R"({"privacyPolicy": 7, )" + good + "}",
       "cfg.json: \"privacyPolicy\" must be an address (a text), found number"},
      {R"({"privacyPolicy": "https://p.example", )" + replaced(good, ", \"https://6.example\"]", "]") + "}",
       "cfg.json: \"crossPromo\" must be a list of 6 addresses (cross-promotion buttons 2 to 7), found a "
       "list of 5"},
      {R"({"privacyPolicy": "https://p.example", )" +
           replaced(good, "\"https://c.example\"", "\"javascript:alert(1)\"") + "}",
       "cfg.json: \"levelSelectionPromo\"[2] is not an http or https address: \"javascript:alert(1)\""},
  };
  for (const Case& c : cases) {
    try {
      parseFrontendConfig(c.text, "cfg.json");
      // Reached only when the bad text was accepted. The failure is not fatal, so the remaining
      // cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ConfigError& e) {
      // Compares only as much of the message as the case spells out, so wording after it, such as
      // the JSON parser's own details, may vary.
      EXPECT_EQ(std::string(e.what()).substr(0, c.error.size()), c.error) << e.what();
    }
  }
  // The control: the same shared text, unspoiled, is accepted, so the errors above come from what
  // each case changed.
  EXPECT_NO_THROW(parseFrontendConfig(R"({"privacyPolicy": "https://p.example", )" + good + "}", "cfg.json"));
  EXPECT_THROW(loadFrontendConfig("Missing/config.json"), ConfigError);
}

}  // namespace
}  // namespace rf::game
