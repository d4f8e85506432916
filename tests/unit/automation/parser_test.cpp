// The automation script parser: words, quotes, comments and every rejection.
#include <gtest/gtest.h>

#include "engine/automation/script.h"

namespace rf::automation {
namespace {

TEST(ScriptParser, SplitsWordsQuotesAndComments) {
  using W = std::vector<std::string>;
  EXPECT_EQ(tokenize("expect text LevelText \"LEVEL  COMPLETED\" # note"),
            (W{"expect", "text", "LevelText", "LEVEL  COMPLETED"}));
  EXPECT_EQ(tokenize("  set string K \"say \\\"hi\\\"\""), (W{"set", "string", "K", "say \"hi\""}));
  EXPECT_EQ(tokenize("expect string K \"\""), (W{"expect", "string", "K", ""}));
  EXPECT_EQ(tokenize("expect log \"a # not a comment\""), (W{"expect", "log", "a # not a comment"}));
  EXPECT_TRUE(tokenize("# only a comment").empty());
  EXPECT_THROW(tokenize("expect text A \"open"), ScriptError);
}

TEST(ScriptParser, RejectsBadLinesWithFileAndLineBeforeRunning) {
  struct Case {
    const char* line;
    const char* expect;
  };
  const Case cases[] = {
      {"jump 3", "unknown command \"jump\""},
      {"wait", "wait takes 1 argument, got 0"},
      {"wait soon", "not a number of seconds"},
      {"wait -1", "not a number of seconds"},
      {"frames 2.5", "not a whole number"},
      {"set int Score seven", "not an integer"},
      {"set bool X 1", "type must be int, float or string"},
      {"key down Q", "unknown key \"Q\""},
      {"key press A", "down or up"},
      {"expect near Bike 1 two 3", "is not a number"},
      {"expect colour X", "unknown kind"},
      {"ads banner maybe", "fill, nofill or fail"},
      {"ads popup fill", "unknown format"},
      {"push nokey", "not KEY=VALUE"},
      {"screenshot out.jpg", "must end in .png"},
      {"network sideways", "online or offline"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      parse("t.script", std::string("fresh\n\n") + c.line + "\n");
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind("t.script:3: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.expect), std::string::npos) << what;
    }
  }
  Script ok =
      parse("t.script", "fresh\n# c\nwait 1.5\nexpect int Score 0\npush link=https://x.org channel=a\n");
  ASSERT_EQ(ok.commands.size(), 4u);
  EXPECT_EQ(ok.commands[1].line, 3);
}

}  // namespace
}  // namespace rf::automation
