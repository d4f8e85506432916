// The automation script parser: words, quotes, comments and every rejection.
#include <gtest/gtest.h>

#include "engine/automation/script.h"

namespace rf::automation {
namespace {

// Quotes decide how a line is split: inside them blanks and # are ordinary characters, and \"
// stands for a quote. Outside them a run of blanks is one separator and # ends the line.
TEST(ScriptParser, SplitsWordsQuotesAndComments) {
  using W = std::vector<std::string>;
  EXPECT_EQ(tokenize("expect text LevelText \"LEVEL  COMPLETED\" # note"),
            (W{"expect", "text", "LevelText", "LEVEL  COMPLETED"}));
  EXPECT_EQ(tokenize("  set string K \"say \\\"hi\\\"\""), (W{"set", "string", "K", "say \"hi\""}));
  // Quotes with nothing between them still make a word, so the command gets its full number of
  // arguments.
  EXPECT_EQ(tokenize("expect string K \"\""), (W{"expect", "string", "K", ""}));
  EXPECT_EQ(tokenize("expect log \"a # not a comment\""), (W{"expect", "log", "a # not a comment"}));
  EXPECT_TRUE(tokenize("# only a comment").empty());
  // A quote left open is an error; the rest of the line is not taken as the word.
  EXPECT_THROW(tokenize("expect text A \"open"), ScriptError);
}

TEST(ScriptParser, RejectsBadLinesWithFileAndLineBeforeRunning) {
  // `expect` is only a part of the message, enough to tell which check refused the line.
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
      // Numbers a command cannot use: each would throw, wrap or run forever.
      {"set float K 1e39", "out of a float's range"},
      {"set int K 2147483648", "not an integer"},
      {"expect float K -1e39", "out of a float's range"},
      {"expect int K 4294967296", "not an integer"},
      {"expect near Bike 1 2 -1", "tolerance \"-1\" is negative"},
      {"expect near Bike 1e39 2 3", "out of a float's range"},
      {"frames 9223372036854775807", "is more than 216000"},
      {"frames 216001", "is more than 216000"},
      {"wait 1e12", "is more than 3600 s"},
      {"wait 1e300", "is more than 3600 s"},
      {"wait 3600.01", "is more than 3600 s"},
      {"load 4294967296", "scene index 4294967296 is out of range"},
      {"load -1", "scene index -1 is out of range"},
      {"call Bike Go 1e39", "out of a float's range"},
      // Below a float's normal range (a conversion refuses it while running),
      // and numbers that are not plain decimals.
      {"set float K 1e-40", "set float: value \"1e-40\" is out of a float's range"},
      {"expect float K -1e-39", "out of a float's range"},
      {"expect near Bike 0 0 1e-45", "out of a float's range"},
      {"call Bike Go 1e-40", "out of a float's range"},
      {"wait 0x10", "wait: \"0x10\" is not a number of seconds"},
      {"expect pixel 1.5 0.5 0 0 0 10", "\"1.5\" is not a fraction 0..1 of the screen"},
      {"expect pixel 0.5 0.5 0 256 0 10", "\"256\" is not a colour value 0..255"},
      {"expect pixel 0.5 0.5 0 0 0", "expect takes 7 arguments, got 6"},
      {"wait \" 5\"", "is not a number of seconds"},
      {"set float K 0x1p3", "is not a number"},
      {"expect near Bike 0x1 0 1", "is not a number"},
      {"kill now", "kill takes 0 arguments, got 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    try {
      // The bad line comes third, after a command and a blank line, so the number 3 also shows
      // that blank lines are counted. Only parse() is called: the error must come before any
      // command runs.
      parse("t.script", std::string("fresh\n\n") + c.line + "\n");
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& e) {
      std::string what = e.what();
      // rfind with position 0 can match only at the start, so the message has to begin with the
      // file name and line number.
      EXPECT_EQ(what.rfind("t.script:3: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.expect), std::string::npos) << what;
    }
  }
  // Values at the edge of what is allowed: 3600 and 216000 are the limits themselves, -2147483648
  // is the lowest 32-bit int, and 1.2e-38 lies just above the smallest normal float, about
  // 1.18e-38. The call takes 3000000000, too big for an int, because its argument is only held to
  // a float's range.
  Script ok = parse("t.script",
                    "fresh\n# c\nwait 1.5\nexpect int Score 0\npush link=https://x.org channel=a\n"
                    "wait 3600\nframes 216000\nset float K -3.4e38\nexpect int K -2147483648\nload 0\n"
                    "call Bike Go 3000000000\nset float K 1.2e-38\nset float K -0\nwait 1e1\n"
                    "expect pixel 0 1 255 0 40 30\n");
  ASSERT_EQ(ok.commands.size(), 14u);
  EXPECT_EQ(ok.commands[1].line, 3);
}

// A run keeps the first line with each text an `expect log` or `expect
// nolog` looks for, and nothing else, however long it runs.
TEST(ScriptLog, KeepsOnlyWhatTheExpectationsLookFor) {
  // Four expectations but three different texts; the repeated one must not be stored twice.
  Script s = parse("t.script",
                   "expect log \"level 3 won\"\nexpect nolog \"crash\"\nexpect log \"level 3 won\"\n"
                   "expect log \"long\"\n");
  LogWatch watch(s);
  const std::string debug(200, 'd');
  // Over 20 MB of lines that contain none of the texts, so keeping them would show at once in
  // keptBytes().
  for (int i = 0; i < 100000; ++i) watch.see("[debug] " + debug + std::to_string(i));
  watch.see("[info] level 3 won in 23.2 s");
  watch.see("[info] level 3 won again");
  // Longer than the limit for a kept line, so it is stored cut to kMaxKeptLine.
  watch.see("[info] long " + std::string(5000, 'x'));
  EXPECT_EQ(watch.firstWith("level 3 won"), "[info] level 3 won in 23.2 s");
  EXPECT_EQ(watch.firstWith("crash"), std::nullopt);
  EXPECT_EQ(watch.firstWith("long")->size(), LogWatch::kMaxKeptLine);
  // The total is one whole line and one cut line. The second "level 3 won" line adds nothing
  // because the first match stays, and "crash" never matched.
  EXPECT_EQ(watch.keptBytes(), std::string("[info] level 3 won in 23.2 s").size() + LogWatch::kMaxKeptLine);
}

TEST(ScriptParser, RefusesAFolderOrAMissingFileByName) {
  std::string dir = ::testing::TempDir();
  // Opening a folder for reading can succeed on Linux, so it is tried as well as a path that
  // doesn't exist.
  for (const std::string& f : {dir, dir + "/no-such.script"}) {
    SCOPED_TRACE(f);
    try {
      parseFile(f);
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& e) {
      // No line number here: the file as a whole is refused, so the message starts with just the
      // path.
      EXPECT_EQ(std::string(e.what()).rfind(f + ": ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace rf::automation
