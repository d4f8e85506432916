// The stored settings: value semantics, persistence across instances and
// processes, a killed writer, unreadable and read-only databases.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/blobs.h"
#include "engine/store/settings.h"
#include "tests/unit/support/log_lines.h"
#include "tests/unit/support/unprivileged.h"

namespace fs = std::filesystem;

namespace rf {
namespace {

using test::LogLines;
using Value = Settings::Value;

// A fresh directory, removed (permissions restored) afterwards.
class TempDir {
 public:
  // mkdtemp overwrites the six X characters in place, so the pattern is a mutable std::string and
  // path_ takes the name that comes back.
  TempDir() {
    std::string pattern = (fs::path(::testing::TempDir()) / "rf-store-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  // Removing an entry needs write permission on the directory that holds it, and a test may have
  // left the directory at 0555, so the modes are restored before remove_all runs.
  ~TempDir() {
    std::error_code ec;
    chmod(path_.c_str(), 0700);
    for (auto& e : fs::recursive_directory_iterator(path_, ec)) chmod(e.path().c_str(), 0700);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string str() const { return path_.string(); }
  fs::path db() const { return path_ / "settings.db"; }

 private:
  fs::path path_;
};

// Comparing bit patterns tells 0.0f (0) from -0.0f (0x80000000) and lets a NaN equal itself,
// neither of which == on floats does.
std::uint32_t bits(float f) {
  return std::bit_cast<std::uint32_t>(f);
}

// Only for failure messages: the type is not shown, so the int 2 and the string "2" print alike.
std::string describe(const std::optional<Value>& v) {
  if (!v) return "absent";
  std::ostringstream out;
  std::visit([&](const auto& x) { out << x; }, *v);
  return out.str();
}

// Every read of `key`, with and without defaults, agrees with `want`.
void expectKey(Settings& s, const std::string& key, const std::optional<Value>& want) {
  SCOPED_TRACE("key \"" + key + "\" expected " + describe(want));
  // At most one of the three pointers is set, so the getters of the other types must fall back to
  // their default. With want = 42, getInt gives 42 both times, getFloat(key, 2.5f) gives 2.5f and
  // getString(key, "dflt") gives "dflt".
  const int* i = want ? std::get_if<int>(&*want) : nullptr;
  const float* f = want ? std::get_if<float>(&*want) : nullptr;
  const std::string* str = want ? std::get_if<std::string>(&*want) : nullptr;
  EXPECT_EQ(s.hasKey(key), want.has_value());
  EXPECT_EQ(s.getInt(key), i ? *i : 0);
  // The second default differs from the implicit one, which tells a stored 0 from an absent key.
  EXPECT_EQ(s.getInt(key, -77), i ? *i : -77);
  EXPECT_EQ(bits(s.getFloat(key)), bits(f ? *f : 0.0f));
  EXPECT_EQ(bits(s.getFloat(key, 2.5f)), bits(f ? *f : 2.5f));
  EXPECT_EQ(s.getString(key), str ? *str : "");
  EXPECT_EQ(s.getString(key, "dflt"), str ? *str : "dflt");
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole content; the stream is flushed and closed when it goes out of scope, so the
// bytes are in the file on return.
void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Runs `sql` on the file; the first column of the last row it returns goes to
// `*last` when given.
void execSql(const fs::path& db, const std::string& sql, std::string* last = nullptr) {
  sqlite3* c = nullptr;
  // A failed ASSERT in this helper returns from the helper only; the calling test goes on with the
  // failure recorded.
  ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
  char* err = nullptr;
  // SQLite calls this once for each row, so each row overwrites the one before and the last one
  // stays. The lambda captures nothing, which is what allows +row to turn it into the plain
  // function pointer the C interface takes; the target string travels through the void pointer.
  auto row = [](void* out, int, char** values, char**) {
    *static_cast<std::string*>(out) = values[0] ? values[0] : "";
    // A nonzero return would make sqlite3_exec stop and report SQLITE_ABORT.
    return 0;
  };
  EXPECT_EQ(sqlite3_exec(c, sql.c_str(), last ? +row : nullptr, last, &err), SQLITE_OK) << (err ? err : "");
  // err is still null when the statements succeeded, and sqlite3_free accepts that.
  sqlite3_free(err);
  sqlite3_close(c);
}

// The prefix also matches the companions that were moved along, such as a "-wal", so the count is
// of files and not of rejected databases. The directory order is unspecified; a caller that needs
// the main file first has to sort.
std::vector<fs::path> corruptFiles(const fs::path& dir) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("settings.db.corrupt-")) out.push_back(e.path());
  return out;
}

// The steady clock cannot jump when the system time is set, and on Linux a time point taken before
// a fork stays comparable in the child.
int64_t msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
}

// --- Semantics ------------------------------------------------------------

using Act = std::function<void(Settings&)>;
// One case is two steps and the state expected after both. The in-memory run applies them to a
// single object; the persisted run puts them in separate sessions, so that `act` meets values that
// were loaded from the file.
struct SemanticsCase {
  const char* name;
  Act before;  // in the persisted run: an earlier session
  Act act;
  // std::nullopt means the key must be absent, not merely hold a default value.
  std::vector<std::pair<std::string, std::optional<Value>>> expect;
};

// The length is given because construction from a plain literal would stop at the NUL and yield
// "a".
const std::string kNulKey("a\0b", 3);
// Pasted into the text of a statement, this key would end the string literal and drop the table;
// it has to be handled as data for the case to pass.
const std::string kSqlKey = "x'); DROP TABLE settings; --";

// Rebuilt on each call, so the two tests that run these cases share no state. Every lambda works
// on the Settings it is handed and may run in a different session from its neighbour.
std::vector<SemanticsCase> semanticsCases() {
  auto none = [](Settings&) {};
  return {
      {"absent key reads the defaults", none, none, {{"Score", std::nullopt}}},
      {"int", none, [](Settings& s) { s.setInt("Score", 42); }, {{"Score", 42}}},
      {"int extremes",
       none,
       [](Settings& s) {
         s.setInt("lo", INT_MIN);
         s.setInt("hi", INT_MAX);
       },
       {{"lo", INT_MIN}, {"hi", INT_MAX}}},
      {"float", none, [](Settings& s) { s.setFloat("Music", 0.75f); }, {{"Music", 0.75f}}},
      {"string",
       none,
       [](Settings& s) { s.setString("Continue", "Yes"); },
       {{"Continue", std::string("Yes")}}},
      {"empty string value is still a key",
       none,
       [](Settings& s) { s.setString("k", ""); },
       {{"k", std::string()}}},
      {"overwrite with the same type",
       [](Settings& s) { s.setInt("Levels", 3); },
       [](Settings& s) { s.setInt("Levels", 4); },
       {{"Levels", 4}}},
      {"int replaced by float",
       [](Settings& s) { s.setInt("k", 5); },
       [](Settings& s) { s.setFloat("k", 1.5f); },
       {{"k", 1.5f}}},
      {"string replaced by int",
       [](Settings& s) { s.setString("k", "No"); },
       [](Settings& s) { s.setInt("k", 1); },
       {{"k", 1}}},
      {"float replaced by string",
       [](Settings& s) { s.setFloat("k", 2.0f); },
       [](Settings& s) { s.setString("k", "2"); },
       {{"k", std::string("2")}}},
      {"zero replaced by negative zero",
       [](Settings& s) { s.setFloat("k", 0.0f); },
       [](Settings& s) { s.setFloat("k", -0.0f); },
       {{"k", -0.0f}}},
      {"delete one key keeps the others",
       [](Settings& s) {
         s.setInt("a", 1);
         s.setString("b", "B");
       },
       [](Settings& s) { s.deleteKey("a"); },
       {{"a", std::nullopt}, {"b", std::string("B")}}},
      {"delete of an absent key", none, [](Settings& s) { s.deleteKey("ghost"); }, {{"ghost", std::nullopt}}},
      {"delete then write again",
       [](Settings& s) { s.setInt("a", 1); },
       [](Settings& s) {
         // Both changes fall in one session with no flush between them, so the later write must
         // win over the pending deletion.
         s.deleteKey("a");
         s.setString("a", "back");
       },
       {{"a", std::string("back")}}},
      {"delete all, then new writes",
       [](Settings& s) {
         s.setInt("a", 1);
         s.setFloat("b", 2.0f);
         s.setString("c", "3");
       },
       [](Settings& s) {
         // "d" is written before deleteAll in the same session and must vanish with the stored
         // keys, while "b", written after it, must survive. "b" also changes type on the way, from
         // the float 2.0 to the int 20.
         s.setInt("d", 4);
         s.deleteAll();
         s.setInt("b", 20);
       },
       {{"a", std::nullopt}, {"b", 20}, {"c", std::nullopt}, {"d", std::nullopt}}},
      {"keys are case- and space-sensitive",
       [](Settings& s) { s.setInt("Score", 5); },
       none,
       {{"Score", 5}, {"score", std::nullopt}, {"SCORE", std::nullopt}, {"Score ", std::nullopt}}},
      {"empty key", none, [](Settings& s) { s.setInt("", 3); }, {{"", 3}, {" ", std::nullopt}}},
      {"unicode key and value",
       none,
       [](Settings& s) { s.setString("größe/速度/🏍", "ünïcødé ✓"); },
       {{"größe/速度/🏍", std::string("ünïcødé ✓")}, {"grösse/速度/🏍", std::nullopt}}},
      {"key with a NUL byte",
       none,
       [](Settings& s) {
         // A key cut at its NUL byte would collide with "a", and both would then read 2.
         s.setInt(kNulKey, 1);
         s.setInt("a", 2);
       },
       {{kNulKey, 1}, {"a", 2}}},
      {"key that looks like SQL",
       [](Settings& s) { s.setInt("keep", 1); },
       [](Settings& s) { s.setString(kSqlKey, "'\";"); },
       {{kSqlKey, std::string("'\";")}, {"keep", 1}}},
  };
}

void expectAll(Settings& s, const SemanticsCase& c) {
  for (auto& [key, want] : c.expect) expectKey(s, key, want);
}

TEST(StoreSemantics, InMemory) {
  for (const auto& c : semanticsCases()) {
    SCOPED_TRACE(c.name);
    // open() is not called here, so the values live in memory alone and persistent() must stay
    // false.
    Settings s;
    c.before(s);
    c.act(s);
    expectAll(s, c);
    EXPECT_FALSE(s.persistent());
  }
}

// The same cases over three sessions: earlier writes, the changes, a check.
TEST(StoreSemantics, PersistedAcrossInstances) {
  // One log capture spans every case, so a warning or an error from any session of any case fails
  // the checks at the end.
  LogLines log;
  for (const auto& c : semanticsCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Three levels of missing directories, which open() has to create itself.
    const std::string nested = (dir.path() / "not" / "yet" / "there").string();
    {
      // The block ends the session: the object is destroyed, and its writes must be in the file
      // before the next open.
      Settings s;
      ASSERT_TRUE(s.open(nested));
      c.before(s);
    }
    {
      Settings s;
      ASSERT_TRUE(s.open(nested));
      // The expected state is checked at once, while the changes may still be waiting to be
      // written, and again after close().
      c.act(s);
      expectAll(s, c);
      s.close();
      expectAll(s, c);  // still readable in memory after close
    }
    // The first two objects are gone by now, so what this one reads can only come from the file.
    Settings s;
    ASSERT_TRUE(s.open(nested));
    EXPECT_TRUE(s.persistent());
    expectAll(s, c);
  }
  EXPECT_TRUE(log.at(log::Level::Warning).empty());
  EXPECT_TRUE(log.at(log::Level::Error).empty());
}

TEST(StoreSemantics, WritesBeforeOpenWinOverStoredValues) {
  TempDir dir;
  {
    Settings s;
    ASSERT_TRUE(s.open(dir.str()));
    s.setInt("stored", 1);
    s.setInt("both", 1);
  }
  {
    Settings s;
    // These two values are set before there is a file to load. "both" is then 1 on disk and 2 in
    // memory, and open() must keep the 2 while still loading "stored".
    s.setInt("both", 2);
    s.setInt("early", 3);
    ASSERT_TRUE(s.open(dir.str()));
    expectKey(s, "stored", 1);
    expectKey(s, "both", 2);
    expectKey(s, "early", 3);
  }
  // A third session shows that the values set before open() were also written to the file, not
  // just kept in memory.
  Settings s;
  ASSERT_TRUE(s.open(dir.str()));
  expectKey(s, "both", 2);
  expectKey(s, "early", 3);
}

TEST(StoreFloats, RoundTripExactly) {
  // Each value is stored under its index as the key. The NaN entries are the hard ones: SQLite
  // turns a NaN bound to a column into NULL, so a REAL column by itself could not bring back the
  // sign and payload of 0xffc12345.
  const float values[] = {0.0f,
                          -0.0f,
                          1.0f,
                          -1.0f,
                          0.1f,
                          3.14159265f,
                          16777216.0f,
                          1e-30f,
                          std::numeric_limits<float>::denorm_min(),
                          -std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          std::numeric_limits<float>::epsilon(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN(),
                          std::bit_cast<float>(0xffc12345u),  // negative NaN with a payload
                          std::nextafter(1.0f, 2.0f)};
  TempDir dir;
  {
    Settings s;
    ASSERT_TRUE(s.open(dir.str()));
    for (std::size_t i = 0; i < std::size(values); ++i) s.setFloat(std::to_string(i), values[i]);
  }
  Settings s;
  ASSERT_TRUE(s.open(dir.str()));
  // Bits are compared because a NaN is unequal to itself and -0.0f equals 0.0f.
  for (std::size_t i = 0; i < std::size(values); ++i)
    EXPECT_EQ(bits(s.getFloat(std::to_string(i))), bits(values[i])) << "value " << i << " " << values[i];
}

// A database edited with another tool: fval alone decides a float, and an
// edited fval wins over a stale bit pattern.
TEST(StoreFloats, HandWrittenRowsAreRead) {
  TempDir dir;
  // The table exists before the store first opens the file. For 'edited', ival 1065353216 is
  // 0x3f800000, the bits of 1.0f, while fval says 2.5; the two disagree, and 2.5 must be read. 'f'
  // and 'whole' have no bit pattern, so fval is all there is; the integer 3 becomes 3.0 through
  // the column's REAL affinity.
  execSql(dir.db(),
          "CREATE TABLE settings(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ival INTEGER, fval REAL, sval "
          "TEXT);"
          "INSERT INTO settings VALUES('i', 1, -12, NULL, NULL);"
          "INSERT INTO settings VALUES('f', 2, NULL, 0.25, NULL);"
          "INSERT INTO settings VALUES('whole', 2, NULL, 3, NULL);"
          "INSERT INTO settings VALUES('edited', 2, 1065353216, 2.5, NULL);"  // pattern of 1.0f
          "INSERT INTO settings VALUES('s', 3, NULL, NULL, 'text');");
  LogLines log;
  Settings s;
  ASSERT_TRUE(s.open(dir.str()));
  expectKey(s, "i", -12);
  expectKey(s, "f", 0.25f);
  expectKey(s, "whole", 3.0f);
  expectKey(s, "edited", 2.5f);
  expectKey(s, "s", std::string("text"));
  // A row without a bit pattern, or with a stale one, is no reason to report the file or move it
  // aside.
  EXPECT_TRUE(log.at(log::Level::Error).empty());
  EXPECT_TRUE(corruptFiles(dir.path()).empty());
}

// --- Other processes ----------------------------------------------------------

TEST(StoreProcesses, ValuesCrossProcessesBothWays) {
  TempDir dir;
  {
    // This session ends before the fork, since an open SQLite connection must not be carried into
    // a child process.
    Settings s;
    ASSERT_TRUE(s.open(dir.str()));
    s.setInt("fromParent", 11);
  }
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    // A failed EXPECT in the child would be recorded in the child's copy of the test state only,
    // so the result travels back as the exit code.
    int code = 0;
    {
      // The inner block matters: _exit runs no destructors, so the object has to be destroyed
      // before it.
      Settings s;
      if (!s.open(dir.str())) code = 2;
      if (s.getInt("fromParent") != 11) code = 3;
      s.setString("fromChild", "hello");
      s.setInt("fromParent", 12);
    }  // the destructor writes
    // _exit rather than exit, so that the child does not run the exit handlers or flush the stdio
    // buffers it inherited from the test process.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that crashed has no exit code; this check fails for it before the code is looked at.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "2: open failed, 3: parent's value missing";
  Settings s;
  ASSERT_TRUE(s.open(dir.str()));
  expectKey(s, "fromChild", std::string("hello"));
  expectKey(s, "fromParent", 12);
}

// Two copies of the game started together on a new data folder both create
// the schema; neither may fail, and every key of both reaches the file.
TEST(StoreProcesses, TwoCopiesStartedTogetherOnANewFolderKeepBothKeys) {
  // Whether the two opens really overlap is up to the scheduler, so the race is tried twenty
  // times, each on a new directory.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir dir;
    // The pipe is a starting gate. Nothing is ever written to it; read() blocks while any process
    // holds the write end open and returns 0 once the last one closes it.
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      children[i] = fork();
      ASSERT_NE(children[i], -1);
      if (children[i] == 0) {
        // The child holds its own copy of the write end; left open, it would keep both children
        // waiting for ever.
        close(go[1]);
        char c;
        if (read(go[0], &c, 1) != 0) _exit(4);  // both start when the pipe closes
        Settings s;
        if (!s.open(dir.str())) _exit(2);
        s.setInt("copy" + std::to_string(i), i + 1);
        // Closed by hand because the _exit that follows skips the destructor.
        s.close();
        _exit(0);
      }
    }
    close(go[0]);
    // Closing the parent's write end releases the children, which by now have both been forked.
    close(go[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0) << "2: the open failed";
    }
    // "copy0" must be 1 and "copy1" 2: a copy that replaced the whole file with its own view would
    // lose the other's key.
    Settings s;
    ASSERT_TRUE(s.open(dir.str()));
    expectKey(s, "copy0", 1);
    expectKey(s, "copy1", 2);
  }
}

// A child keeps writing a timestamp and is killed without warning: what it
// wrote more than 1.5 s before the kill must be on disk.
TEST(StoreProcesses, SigkillLosesAtMostTheLastWrites) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  // Taken before the fork, so the ticks of the child and the parent's killedAt are measured from
  // the same moment.
  const auto t0 = std::chrono::steady_clock::now();
  pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    close(ready[0]);
    Settings s;
    if (!s.open(dir.str())) _exit(2);
    s.setString("early", "yes");
    s.setInt("tick", static_cast<int>(msSince(t0)));
    // The byte says that the first values have been set, not that they are on disk; the parent's
    // wait leaves the store time to write them.
    if (write(ready[1], "r", 1) != 1) _exit(3);
    // A new value every 5 ms leaves no quiet period, so a writer that waited for the changes to
    // stop would never save and would fail this test.
    for (;;) {
      s.setInt("tick", static_cast<int>(msSince(t0)));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // With the parent's write end closed, a child that exits early makes the read below return 0 and
  // fail, instead of blocking for ever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  // Longer than the 1500 ms allowed for lost writes, so the lower bound on the tick lies well
  // after the start. A store that saved only its first values would fail it.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const int64_t killedAt = msSince(t0);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child that left through _exit instead of being killed fails here.
  ASSERT_TRUE(WIFSIGNALED(status));

  LogLines log;
  Settings s;
  ASSERT_TRUE(s.open(dir.str()));
  expectKey(s, "early", std::string("yes"));
  const int tick = s.getInt("tick", -1);
  EXPECT_LE(tick, killedAt);
  // With the kill at 2510 ms, a stored tick of 1010 or later passes. If the key is missing, the
  // default of -1 fails the check.
  EXPECT_GE(tick, killedAt - 1500) << "lost " << killedAt - tick << " ms of writes";
  EXPECT_TRUE(log.at(log::Level::Error).empty());
}

// --- Unreadable databases ------------------------------------------------------

struct CorruptCase {
  const char* name;
  // Leaves a database at d.db() that has to be rejected, either when it is opened or at the first
  // write.
  std::function<void(const TempDir&)> make;
  // What the new database starts with: the rows a plain scan still reads.
  std::vector<std::pair<std::string, std::optional<Value>>> kept;
};

std::vector<CorruptCase> corruptCases() {
  const std::string schema =
      "CREATE TABLE settings(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ival INTEGER, fval REAL, sval "
      "TEXT);";
  return {
      {"garbage bytes",
       [](const TempDir& d) {
         // The 15-character phrase 512 times gives 7680 bytes, more than a whole page, and the
         // start is not SQLite's file signature.
         std::string junk;
         for (int i = 0; i < 512; ++i) junk += "not a database ";
         writeBytes(d.db(), junk);
       },
       {{"Score", std::nullopt}, {"key0", std::nullopt}}},
      {"truncated database",
       [](const TempDir& d) {
         {
           // The block closes the store first, so the file is complete before it is cut. The 300
           // values of 200 characters spread over many pages, and cutting the file in half takes
           // whole pages away.
           Settings s;
           ASSERT_TRUE(s.open(d.str()));
           for (int i = 0; i < 300; ++i)
             s.setString("key" + std::to_string(i), std::string(200, 'a' + i % 26));
         }
         fs::resize_file(d.db(), fs::file_size(d.db()) / 2);
       },
       {{"Score", std::nullopt}}},  // (which rows a cut file keeps: StoreDamage below)
      {"wrong columns",
       [](const TempDir& d) {
         // The table has the right name but no type or value columns to read a setting from, so
         // not even 'Score' can be carried over.
         execSql(d.db(),
                 "CREATE TABLE settings(key TEXT, value TEXT); INSERT INTO settings VALUES('Score', '5');");
       },
       {{"Score", std::nullopt}}},
      {"a UNIQUE constraint of its own",
       [](const TempDir& d) {
         // The row is readable and is kept, but the table cannot stay: with UNIQUE on ival, two
         // settings could not hold the same integer.
         execSql(
             d.db(),
             "CREATE TABLE settings(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ival INTEGER UNIQUE, fval "
             "REAL, sval TEXT); INSERT INTO settings VALUES('Score', 1, 5, NULL, NULL);");
       },
       {{"Score", 5}}},
      // Passes the quick check and fails at the first write of that key.
      {"an index out of step with its table",
       [schema](const TempDir& d) {
         execSql(d.db(), schema + "INSERT INTO settings VALUES('Score', 1, 5, NULL, NULL);");
         std::string bytes = readBytes(d.db());
         // SQLite numbers pages from 1, so page 3 starts at byte 8192. Searching from there skips
         // the copy of "Score" in the table's own page.
         const std::size_t indexPage = 2 * 4096;  // page 3: the key's index
         ASSERT_GT(bytes.size(), indexPage);
         const std::size_t at = bytes.find("Score", indexPage);
         ASSERT_NE(at, std::string::npos);
         // Turns the final 'e' into 'f': the index now lists "Scorf" while the table row still
         // says "Score".
         bytes[at + 4] = 'f';
         writeBytes(d.db(), bytes);
       },
       {{"Score", 5}}},
      {"a file format this SQLite only reads",
       [schema](const TempDir& d) {
         execSql(d.db(), schema + "INSERT INTO settings VALUES('Score', 1, 5, NULL, NULL);");
         std::string bytes = readBytes(d.db());
         // Byte 18 of the header holds the write version, where 1 and 2 are the known values.
         // SQLite opens a file with a larger one read-only, so its rows can still be copied out.
         bytes[18] = 9;  // the write version of the file format
         writeBytes(d.db(), bytes);
       },
       {{"Score", 5}}},
  };
}

TEST(StoreCorrupt, MovedAsideLoggedAndReplacedByDefaults) {
  for (const auto& c : corruptCases()) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    c.make(dir);
    // A leftover log beside the file. It has to be moved with the database, since SQLite would
    // otherwise pair it by name with the new file.
    writeBytes(dir.path() / "settings.db-wal", "stale log");
    const std::string original = readBytes(dir.db());
    // Together with `after`, this brackets the time stamp that ends up in the name of the moved
    // file.
    const auto before = std::time(nullptr);

    LogLines log;
    {
      Settings s;
      EXPECT_TRUE(s.open(dir.str()));
      EXPECT_TRUE(s.persistent());
      for (const auto& [key, value] : c.kept) expectKey(s, key, value);
      // Overwrites the kept value where there is one. In the out-of-step index case, this write is
      // what brings the damage to light.
      s.setInt("Score", 7);
    }
    const auto after = std::time(nullptr);

    // The database and its -wal (and maybe a -shm) are moved together.
    std::vector<fs::path> aside = corruptFiles(dir.path());
    // With the same stamp, the bare name is a prefix of the names ending in "-shm" and "-wal" and
    // sorts before them, so aside[0] is the database itself.
    std::sort(aside.begin(), aside.end());
    ASSERT_GE(aside.size(), 2u);
    const fs::path moved = aside[0];
    const std::string name = moved.filename().string();
    // stoll stops at the first character that is not a digit.
    const long long stamp = std::stoll(name.substr(std::string("settings.db.corrupt-").size()));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
    EXPECT_EQ(readBytes(moved), original) << "the rejected file must be kept as it was";
    EXPECT_EQ(readBytes(moved.string() + "-wal"), "stale log");

    auto errors = log.at(log::Level::Error);
    // One error for the whole event, however many files were moved, and it must name the place
    // where the old database went.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(moved.string()), std::string::npos) << errors[0];
    EXPECT_EQ(log.count(log::Level::Warning, "memory only"), 0);

    // The fresh database works and is not rejected again.
    LogLines again;
    Settings s;
    ASSERT_TRUE(s.open(dir.str()));
    expectKey(s, "Score", 7);
    EXPECT_TRUE(again.at(log::Level::Error).empty());
    // An unchanged count shows that the second open moved nothing aside.
    EXPECT_EQ(corruptFiles(dir.path()).size(), aside.size());
  }
}

// A file SQLite reads and checks as sound keeps every key it can: a row that
// cannot be read is dropped alone and named in the log, objects in the way of
// the settings table are dropped, other tables are left as they are.
TEST(StoreBadRows, OnlyTheBadRowsAndWhatIsInTheWayGo) {
  const std::string schema =
      "CREATE TABLE settings(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ival INTEGER, fval REAL, sval "
      "TEXT);";
  struct Case {
    const char* name;
    std::string sql;     // after the schema and the good rows
    const char* bad;     // a key that must not be read, or ""
    const char* logged;  // in the one warning
  };
  // The values are picked to fail one check each. 4294967296 is 2^32 and would silently become 0
  // if cut to 32 bits; 1e300 is far above the largest float, about 3.4e38. In the control-byte
  // case, the escape character must appear in the log as '?'.
  const Case cases[] = {
      {"int of the wrong type", "INSERT INTO settings VALUES('Coins', 1, 'lots', NULL, NULL);", "Coins",
       "\"Coins\" (its int is not an integer)"},
      {"int out of range", "INSERT INTO settings VALUES('Coins', 1, 4294967296, NULL, NULL);", "Coins",
       "\"Coins\" (its int is out of range)"},
      {"float out of range", "INSERT INTO settings VALUES('Music', 2, NULL, 1e300, NULL);", "Music",
       "\"Music\" (its float is out of range)"},
      {"string that is not text", "INSERT INTO settings VALUES('Name', 3, NULL, NULL, X'07');", "Name",
       "\"Name\" (its string is not text)"},
      {"unknown type code", "INSERT INTO settings VALUES('Coins', 9, 1, NULL, NULL);", "Coins",
       "\"Coins\" (its type code is unknown)"},
      {"a key with control bytes", "INSERT INTO settings VALUES(char(27) || '[2J', 9, 1, NULL, NULL);",
       "\x1b[2J", "\"?[2J\" (its type code is unknown)"},
      {"a NULL key", "INSERT INTO settings VALUES(NULL, 1, 1, NULL, NULL);", "",
       "a key (its key is not text)"},
      {"someone else's table",
       "CREATE TABLE highscores(name, points); INSERT INTO highscores VALUES('a', 1);", "", ""},
      {"an extra index", "CREATE INDEX byType ON settings(type);", "", "the index \"byType\""},
      {"a trigger that refuses every write",
       "CREATE TRIGGER no BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'no'); END;", "",
       "the trigger \"no\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string rows;
    // 300 good rows around the bad one; the checks below look at the first, a middle and the last
    // of them.
    for (int i = 0; i < 300; ++i)
      rows += "INSERT INTO settings VALUES('key" + std::to_string(i) + "', 1, " + std::to_string(i) +
              ", NULL, NULL);";
    // One transaction for the whole script, which spares a sync to disk for every row.
    execSql(dir.db(), "BEGIN;" + schema + rows + c.sql + "COMMIT;");
    {
      LogLines log;
      Settings s;
      ASSERT_TRUE(s.open(dir.str()));
      for (int i : {0, 150, 299}) expectKey(s, "key" + std::to_string(i), i);
      // An empty `bad` means that the case has no unreadable key to look up.
      if (*c.bad) expectKey(s, c.bad, std::nullopt);
      // Run in every case: it replaces the row where "Coins" was the bad one, and it could not
      // reach the file if the refusing trigger were still there.
      s.setInt("Coins", 3);  // through a trigger, over a bad row
      auto warnings = log.at(log::Level::Warning);
      // An empty `logged` stands for silence: a foreign table is no reason for a warning.
      ASSERT_EQ(warnings.size(), *c.logged ? 1u : 0u);
      if (*c.logged) {
        EXPECT_NE(warnings[0].find(c.logged), std::string::npos) << warnings[0];
      }
      EXPECT_TRUE(log.at(log::Level::Error).empty());
    }
    EXPECT_TRUE(corruptFiles(dir.path()).empty());
    // The second open must find nothing left to repair, so what was dropped the first time has to
    // be gone from the file and not just from memory.
    LogLines again;  // the bad rows are gone from the file
    Settings s;
    ASSERT_TRUE(s.open(dir.str()));
    expectKey(s, "key299", 299);
    expectKey(s, "Coins", 3);
    EXPECT_TRUE(again.at(log::Level::Warning).empty());
    if (c.sql.find("highscores") != std::string::npos) {
      std::string rest;
      execSql(dir.db(), "SELECT name FROM highscores", &rest);
      EXPECT_EQ(rest, "a") << "another table is left as it was";
    }
  }
}

// Damage that shows only when a batch is written: the file goes aside and a
// new database gets every setting, not only the batch.
TEST(StoreCorrupt, DamageFoundByAWriteMovesTheFileAsideAndKeepsEverySetting) {
  TempDir dir;
  LogLines log;
  {
    Settings s;
    ASSERT_TRUE(s.open(dir.str()));
    s.setInt("Score", 5);
    s.setString("Name", "rider");
    // Puts "Score" and "Name" on disk, so the batch that later hits the damage holds only "Coins".
    // Without this flush, all three would be in that batch and the test could not show that
    // settings outside it are kept.
    s.flush();
    // Another connection points the key's index at the table's own page.
    execSql(dir.db(),
            "PRAGMA writable_schema=ON; UPDATE sqlite_master SET rootpage=2 WHERE "
            "name='sqlite_autoindex_settings_1'; PRAGMA schema_version=99;");
    // The changed schema_version makes the store's open connection reload the schema, so this
    // write is the first to use the misdirected index.
    s.setInt("Coins", 3);
    s.flush();
    EXPECT_TRUE(s.persistent());
    // The store must be back on a new file at the usual path, not following the old one to its new
    // name.
    EXPECT_EQ(s.databasePath(), dir.db().string());
  }
  ASSERT_EQ(corruptFiles(dir.path()).size(), 1u);
  EXPECT_EQ(log.count(log::Level::Error, "moved it to"), 1);
  // Reads the replacement file afresh, since the first object could have answered from memory.
  Settings again;
  ASSERT_TRUE(again.open(dir.str()));
  expectKey(again, "Score", 5);
  expectKey(again, "Name", std::string("rider"));
  expectKey(again, "Coins", 3);
}

// flush() puts everything on disk before it returns, where a second instance
// on the same directory (another run of the game) reads it.
TEST(StoreWrites, FlushIsVisibleToAnotherInstanceAtOnce) {
  TempDir dir;
  // This instance stays open for the whole test, so what the others read got to the file through
  // flush() and not through closing.
  Settings a;
  ASSERT_TRUE(a.open(dir.str()));
  a.setInt("x", 1);
  a.setString("y", "why");
  a.flush();
  {
    Settings b;
    ASSERT_TRUE(b.open(dir.str()));
    expectKey(b, "x", 1);
    expectKey(b, "y", std::string("why"));
  }
  // The deletion and the new write go out in one flush; the deletion has to be applied first, or
  // "z" would be lost with the rest.
  a.deleteAll();
  a.setFloat("z", 0.5f);
  a.flush();
  Settings c;
  ASSERT_TRUE(c.open(dir.str()));
  expectKey(c, "x", std::nullopt);
  expectKey(c, "y", std::nullopt);
  expectKey(c, "z", 0.5f);
}

// Another process holds the write lock for a while: the batch is retried and
// merged under the newer writes, with a single warning.
TEST(StoreWrites, FailedWriteIsRetried) {
  TempDir dir;
  LogLines log;
  Settings s;
  ASSERT_TRUE(s.open(dir.str()));
  s.setInt("old", 1);
  // "old" has to be in the file, so that the deletion below has something on disk to remove.
  s.flush();

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(dir.db().c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once without changing anything, so the store can still
  // read but not write.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  s.deleteAll();
  s.setInt("a", 1);
  s.setInt("b", 1);
  s.flush();  // waits out the busy timeout, then gives up
  s.flush();
  EXPECT_EQ(log.count(log::Level::Warning, "could not be saved"), 1);
  // Newer than the batch that failed: the final file must have a = 2 from here, b = 1 from the
  // failed batch, and no "old", because the failed deleteAll still counts.
  s.setInt("a", 2);
  // Frees the lock, so the close() below can write what is still pending.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  s.close();

  Settings t;
  ASSERT_TRUE(t.open(dir.str()));
  expectKey(t, "old", std::nullopt);
  expectKey(t, "a", 2);
  expectKey(t, "b", 1);
  EXPECT_EQ(log.count(log::Level::Warning, "could not be saved"), 1);
}

// --- A full disk ------------------------------------------------------------------

// SQLite's default file layer with a switch that makes every write and every
// growth of a file fail as on a full disk (reads still work), and one that
// makes a single read of a page fail, installed as the default for the test's
// lifetime.
class FullDisk {
 public:
  // The real layer's table is copied whole and only the entries named here are changed, so
  // deleting files, path handling and the rest go straight to the real functions. Only connections
  // opened after this point pass through the switches, which lets a test write its starting data
  // first.
  FullDisk() {
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "full-disk";
    // SQLite allocates szOsFile bytes for each open file. The space is split in two: this
    // wrapper's File, then the real layer's own file object right behind it.
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &FullDisk::open;
    // Leads open() back to this object. The real xOpen may use pAppData for itself, which is why
    // open() passes it real_ and not the altered copy.
    vfs_.pAppData = this;
    sqlite3_vfs_register(&vfs_, 1);
  }
  // Every connection opened through this layer must be closed before this runs, since its files
  // use methods_. The tests declare the FullDisk before their Settings, so destruction in reverse
  // order takes care of that.
  ~FullDisk() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(real_, 1);
  }
  // Static because the replaced file methods receive only a sqlite3_file and capture nothing;
  // atomic because a store's background writer can reach them while the test thread flips the
  // switch.
  static inline std::atomic<bool> full{false};
  // When >= 0: the number of reads of a database file's pages after its
  // first (the header is read on every open) to let through before one fails
  // as a passing EIO; then -1 again. `readsFailed` counts the failures.
  static inline std::atomic<int> readsBeforeFailure{-1};
  static inline std::atomic<int> readsFailed{0};

 private:
  // `base` has to stay the first member: SQLite hands around a pointer to it, and the methods cast
  // that pointer back to File.
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;
  };
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }
  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* self = static_cast<FullDisk*>(vfs->pAppData);
    auto* file = reinterpret_cast<File*>(f);
    // The real file object lives in the extra space reserved through szOsFile, directly after this
    // struct.
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    // Null methods tell SQLite that there is nothing to close, which must hold if the open below
    // fails.
    file->base.pMethods = nullptr;
    int rc = self->real_->xOpen(self->real_, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK || !file->real->pMethods) return rc;
    // Starts from the real table on every open, which keeps its version number, the field that
    // tells SQLite which of the optional methods it may call. The wrappers find the real methods
    // through the file they are given, not through this copy.
    self->methods_ = *file->real->pMethods;
    self->methods_.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
    self->methods_.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
      // The conditions are evaluated in order, so only reads of the main database past its first
      // 4096 bytes are counted. With a start value of 2, two reads pass (2 to 1, 1 to 0); the
      // third finds 0 and fails, leaving -1, which lets every later read through.
      if (reinterpret_cast<File*>(f)->mainDb && at >= 4096 && readsBeforeFailure >= 0 &&
          readsBeforeFailure-- == 0) {
        ++readsFailed;
        return SQLITE_IOERR_READ;
      }
      return real(f)->pMethods->xRead(real(f), b, n, at);
    };
    self->methods_.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
      // SQLITE_FULL is what SQLite's own file layer reports when the disk has no room left.
      return full ? SQLITE_FULL : real(f)->pMethods->xWrite(real(f), b, n, at);
    };
    self->methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
      // Passed on even when the disk is "full": this layer stops writes and growth in the WAL
      // index, not changes of size asked for here.
      return real(f)->pMethods->xTruncate(real(f), size);
    };
    self->methods_.xSync = [](sqlite3_file* f, int flags) {
      return real(f)->pMethods->xSync(real(f), flags);
    };
    self->methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
      return real(f)->pMethods->xFileSize(real(f), size);
    };
    self->methods_.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
    self->methods_.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
    self->methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
      return real(f)->pMethods->xCheckReservedLock(real(f), out);
    };
    self->methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
      return real(f)->pMethods->xFileControl(real(f), op, arg);
    };
    self->methods_.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
    self->methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
      return real(f)->pMethods->xDeviceCharacteristics(real(f));
    };
    self->methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
      // Only a request that may enlarge the shared-memory file fails. Mapping a part that already
      // exists still works, which readers of a database in WAL mode depend on.
      if (full && extend) return SQLITE_IOERR_SHMSIZE;
      return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    };
    self->methods_.xShmLock = [](sqlite3_file* f, int at, int n, int flags) {
      return real(f)->pMethods->xShmLock(real(f), at, n, flags);
    };
    self->methods_.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
    self->methods_.xShmUnmap = [](sqlite3_file* f, int del) {
      return real(f)->pMethods->xShmUnmap(real(f), del);
    };
    self->methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
      return real(f)->pMethods->xFetch(real(f), at, n, out);
    };
    self->methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
      return real(f)->pMethods->xUnfetch(real(f), at, p);
    };
    // Set last, once the real file is open and the table is filled in; from here on SQLite calls
    // the wrappers.
    file->base.pMethods = &self->methods_;
    return SQLITE_OK;
  }
  sqlite3_vfs* real_;
  // SQLite keeps the address of this struct while it is registered, so the object must stay in
  // place.
  sqlite3_vfs vfs_;
  sqlite3_io_methods methods_{};
};

// A full disk at launch: the stored progress is read, the game plays on in
// memory with one warning however much it writes, and once space returns every
// change is saved without a restart. On a new folder the same, from defaults.
TEST(StoreFullDisk, ReadsWhatIsStoredKeepsPlayingAndSavesOnceSpaceReturns) {
  for (bool existing : {true, false}) {
    SCOPED_TRACE(existing ? "a stored database" : "a new data folder");
    TempDir dir;
    // Written before the FullDisk exists, so this session runs on the normal file layer.
    if (existing) {
      Settings s;
      ASSERT_TRUE(s.open(dir.str()));
      s.setInt("Score", 310);
      s.setInt("LevelsUnlocked", 6);
      s.setString("Gone", "x");
    }
    FullDisk disk;
    LogLines log;
    Settings s;
    FullDisk::full = true;
    // open() reports false because nothing can be saved, yet the stored values must have been
    // read, as the checks that follow show.
    EXPECT_FALSE(s.open(dir.str()));
    EXPECT_FALSE(s.persistent());
    expectKey(s, "Score", existing ? std::optional<Value>(310) : std::nullopt);
    expectKey(s, "LevelsUnlocked", existing ? std::optional<Value>(6) : std::nullopt);
    // Three failed flushes, ending with Score = 322; together they may log no more than the one
    // warning.
    for (int i = 0; i < 3; ++i) {
      s.setInt("Score", 320 + i);
      s.flush();
    }
    s.deleteKey("Gone");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // the writer tries too
    s.setFloat("Music", 0.5f);
    EXPECT_EQ(log.at(log::Level::Warning).size(), 1u);
    EXPECT_EQ(log.count(log::Level::Warning, "cannot be saved to " + dir.db().string()), 1);
    EXPECT_TRUE(log.at(log::Level::Error).empty());

    FullDisk::full = false;
    // A single flush after space returns must write everything that piled up, including the
    // deletion of "Gone", and make the store persistent again.
    s.flush();
    EXPECT_TRUE(s.persistent());
    EXPECT_EQ(log.count(log::Level::Info, "settings are saved again to"), 1);
    // Opened while the first instance is still alive, so the data must have come from that flush.
    Settings other;  // another copy sees it all on disk at once
    ASSERT_TRUE(other.open(dir.str()));
    expectKey(other, "Score", 322);
    // Not touched during the outage: the stored 6 must still be there, and on a new folder the key
    // must not appear.
    expectKey(other, "LevelsUnlocked", existing ? std::optional<Value>(6) : std::nullopt);
    expectKey(other, "Music", 0.5f);
    expectKey(other, "Gone", std::nullopt);
    EXPECT_EQ(log.at(log::Level::Warning).size(), 1u);
    EXPECT_TRUE(corruptFiles(dir.path()).empty());
  }
}

// --- Read errors and damaged pages ------------------------------------------------

// "k<i>" (appended: GCC 12 warns wrongly about "k" + std::to_string(i)).
std::string keyOf(int i) {
  std::string k = "k";
  k += std::to_string(i);
  return k;
}

// A database of `n` settings and a few ghost-like blobs, written by the store.
void writeProgress(const TempDir& dir, int n) {
  Settings s;
  ASSERT_TRUE(s.open(dir.str()));
  for (int i = 0; i < n; ++i) {
    // Every third key is an int and the others are strings of 150 equal letters, which spreads the
    // rows over many pages. progressValue() repeats these formulas, so the two must be changed
    // together.
    if (i % 3 == 0)
      s.setInt(keyOf(i), i * 7);
    else
      s.setString(keyOf(i), std::string(150, static_cast<char>('a' + i % 26)));
  }
  // The byte that fills each blob equals its number, so a mixed-up blob can be recognised.
  for (int i = 1; i <= 3; ++i) s.blobs().put("ghost", i, 1, std::vector<std::uint8_t>(1500, std::uint8_t(i)));
}

// Computes what writeProgress() stored under a key: "k3" gives the int 21, "k4" gives 150 times
// 'e'. A key of another form gives no value.
std::optional<Value> progressValue(const std::string& key) {
  if (key.size() < 2 || key[0] != 'k') return std::nullopt;
  const int i = std::stoi(key.substr(1));
  if (i % 3 == 0) return i * 7;
  return std::string(150, static_cast<char>('a' + i % 26));
}

// One passing I/O error at any read while the database opens (the integrity
// check's, the rows', the blobs') is the disk's trouble, not the file's: the
// file stays where it is, what can be read is read, the game plays on, and
// the store saves again once the disk answers. Every read is failed in turn.
TEST(StoreReadErrors, APassingReadErrorAtOpenLosesNothing) {
  constexpr int kKeys = 257;
  int injected = 0;
  // Has no fixed end: k grows until an open finishes without using up the count, which means that
  // every read an open makes has been failed once.
  for (int k = 0;; ++k) {
    SCOPED_TRACE("read " + std::to_string(k) + " fails");
    TempDir dir;
    // Written through the normal layer, so its reads are not counted.
    writeProgress(dir, kKeys);
    FullDisk disk;
    LogLines log;
    Settings s;
    FullDisk::readsFailed = 0;
    FullDisk::readsBeforeFailure = k;
    // The result is not checked, because it may depend on which read failed; what matters is the
    // state afterwards.
    s.open(dir.str());
    // Switched off at once, so that only reads made while opening can fail and the flush below
    // finds a working disk.
    FullDisk::readsBeforeFailure = -1;
    if (FullDisk::readsFailed == 0) break;  // past the reads an open makes
    ++injected;
    EXPECT_TRUE(corruptFiles(dir.path()).empty()) << log.all();
    EXPECT_TRUE(log.at(log::Level::Error).empty()) << log.all();
    for (int i = 0; i < kKeys; i += 16) expectKey(s, keyOf(i), progressValue(keyOf(i)));
    // "k0" was stored as 0, so -1 can only come from this write.
    s.setInt("k0", -1);
    s.flush();
    EXPECT_TRUE(s.persistent());
    s.close();

    Settings again;
    ASSERT_TRUE(again.open(dir.str()));
    expectKey(again, "k0", -1);
    // Every key other than the rewritten one must still have its first value, including those the
    // failed read may have kept from being loaded.
    for (int i = 1; i < kKeys; ++i) expectKey(again, keyOf(i), progressValue(keyOf(i)));
    for (int i = 1; i <= 3; ++i) EXPECT_NE(again.blobs().get("ghost", i), nullptr) << i;
  }
  // Keeps the test from passing emptily, for example if the opens no longer went through the
  // FullDisk layer.
  EXPECT_GE(injected, 10) << "an open reads this many pages or more";
}

// The rows a plain scan reads of a copy of `db`, stopping at the first error.
std::vector<std::string> plainScan(const fs::path& db, const char* sql) {
  // Works on a copy under another name, so that the file the store is about to open gets no lock
  // and no side files from this scan.
  const fs::path copy = db.string() + ".scan";
  fs::copy_file(db, copy, fs::copy_options::overwrite_existing);
  std::vector<std::string> keys;
  sqlite3* c = nullptr;
  if (sqlite3_open_v2(copy.c_str(), &c, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(c, sql, -1, &st, nullptr) == SQLITE_OK)
      while (sqlite3_step(st) == SQLITE_ROW)
        keys.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
  }
  sqlite3_close(c);
  fs::remove(copy);
  return keys;
}

// A file that fails its integrity check is moved aside, but what a plain scan
// still reads of it comes along into the new database: every page of the file
// in turn is zeroed, or has bytes flipped in its middle.
TEST(StoreDamage, EveryRowAPlainScanReadsIsKept) {
  constexpr int kKeys = 257;
  TempDir source;
  writeProgress(source, kKeys);
  // The store was closed when writeProgress() returned, so the main file alone holds all the rows
  // and can be copied byte for byte.
  const std::string good = readBytes(source.db());
  const std::size_t pages = good.size() / 4096;
  ASSERT_GE(pages, 8u);
  int damaged = 0, kept = 0;
  for (std::size_t page = 1; page < pages; ++page) {  // page 0 is the header: nothing reads without it
    for (bool zero : {true, false}) {
      SCOPED_TRACE("page " + std::to_string(page + 1) + (zero ? " zeroed" : " with bytes flipped"));
      TempDir dir;
      std::string bytes = good;
      // For page 1 this clears bytes 4096 to 8191. The other variant inverts 100 bytes, offsets
      // 2000 to 2099 within the page.
      if (zero)
        std::fill(bytes.begin() + page * 4096, bytes.begin() + (page + 1) * 4096, '\0');
      else
        for (std::size_t i = page * 4096 + 2000; i < page * 4096 + 2100; ++i)
          bytes[i] = static_cast<char>(~bytes[i]);
      writeBytes(dir.db(), bytes);
      // Has to run before the store opens the file, because the store may move it aside. The list
      // is the minimum that must be kept.
      const auto scanned = plainScan(dir.db(), "SELECT key, type, ival, fval, sval FROM settings");
      const auto scannedBlobs = plainScan(dir.db(), "SELECT kind, key, version, data FROM blobs");

      LogLines log;
      std::size_t found = 0;
      {
        Settings s;
        EXPECT_TRUE(s.open(dir.str()));
        // Damage that the check does not notice, as may happen with bytes no row uses, leaves no
        // file aside; such a case is left out of both totals.
        if (corruptFiles(dir.path()).empty()) continue;  // the check saw nothing wrong there
        ++damaged;
        for (const std::string& key : scanned) EXPECT_TRUE(s.hasKey(key)) << key;
        // Counts the keys that were kept, which may be more than the scan found, since the scan
        // ends at its first error.
        for (int i = 0; i < kKeys; ++i) {
          const std::string key = keyOf(i);
          if (!s.hasKey(key)) continue;
          ++found;
          if (zero) {
            expectKey(s, key, progressValue(key));  // flipped bytes may sit in a value
          }
        }
        int blobs = 0;
        for (int i = 1; i <= 3; ++i)
          if (auto b = s.blobs().get("ghost", i)) {
            ++blobs;
            if (zero) {
              EXPECT_EQ(b->data, std::vector<std::uint8_t>(1500, std::uint8_t(i))) << i;
            }
          }
        // Only the number of blobs is compared; the scan returns the kind column, which is the
        // same for all three.
        EXPECT_GE(blobs, static_cast<int>(scannedBlobs.size()));
        // The number in the log has to be the number of settings really kept, counted above.
        EXPECT_NE(log.count(log::Level::Error, "keeping the " + std::to_string(found) + " setting(s)"), 0)
            << log.all();
      }
      kept += static_cast<int>(found);
      Settings again;  // and it is in the new file
      ASSERT_TRUE(again.open(dir.str()));
      std::size_t stored = 0;
      // hasKey gives a bool, which adds 1 for each key present.
      for (int i = 0; i < kKeys; ++i) stored += again.hasKey(keyOf(i));
      EXPECT_EQ(stored, found);
    }
  }
  // Each page after the first is tried twice. With 8 pages that makes 14 cases, of which at least
  // 8 must be noticed.
  EXPECT_GE(damaged, static_cast<int>(pages)) << "most damage is seen";
  // On average more than a quarter of the keys must survive: for 10 damaged files, more than 642
  // of 2570.
  EXPECT_GT(kept, damaged * kKeys / 4) << "a damaged page costs its own rows, not the file's";
}

// --- Read-only places ------------------------------------------------------------

// Leaves the rows only in the WAL, as a killed process would.
void writeUncheckpointed(const fs::path& db) {
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
  // Without this, closing the last connection would copy the log into the database and delete it,
  // and the rows would no longer be in the WAL alone.
  sqlite3_db_config(c, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // The journal mode comes first, so the table and its rows go to the log. For 'Music', 1056964608
  // is 0x3f000000, the bits of 0.5f, so both columns agree.
  EXPECT_EQ(sqlite3_exec(c,
                         "PRAGMA journal_mode=WAL;"
                         "CREATE TABLE settings(key TEXT PRIMARY KEY, type INTEGER NOT NULL, ival INTEGER, "
                         "fval REAL, sval TEXT);"
                         "INSERT INTO settings VALUES('Score', 1, 5, NULL, NULL);"
                         "INSERT INTO settings VALUES('Music', 2, 1056964608, 0.5, NULL);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(c);
  ASSERT_TRUE(fs::exists(db.string() + "-wal"));
}

enum class Existing { None, Database, OnlyInWal };
struct ReadOnlyCase {
  const char* name;
  Existing existing;
  bool lockDir;  // else only the file is made read-only
};

TEST(StoreReadOnly, KeptInMemoryWithOneWarning) {
  // Permission bits do not hold root back, so the test needs an ordinary user; the access() check
  // below confirms that the lock has an effect.
  RF_RUN_AS_UNPRIVILEGED_USER();
  const ReadOnlyCase cases[] = {
      {"read-only directory with a database", Existing::Database, true},
      {"read-only directory, rows still in the WAL", Existing::OnlyInWal, true},
      {"read-only directory without a database", Existing::None, true},
      {"read-only database file", Existing::Database, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const bool existing = c.existing != Existing::None;
    if (c.existing == Existing::Database) {
      Settings s;
      ASSERT_TRUE(s.open(dir.str()));
      s.setInt("Score", 5);
      s.setFloat("Music", 0.5f);
    }
    if (c.existing == Existing::OnlyInWal) writeUncheckpointed(dir.db());
    // Permissions are taken away only after the data has been written and its connection closed.
    if (existing) chmod(dir.db().c_str(), 0444);
    if (c.lockDir) chmod(dir.path().c_str(), 0555);
    // The path that refuses writes, which the warning must name: the directory when that is
    // locked, otherwise the file.
    const fs::path locked = c.lockDir ? dir.path() : dir.db();
    ASSERT_NE(access(locked.c_str(), W_OK), 0) << "permissions are not enforced for this user";
    const std::string original = existing ? readBytes(dir.db()) : "";

    LogLines log;
    {
      Settings s;
      EXPECT_FALSE(s.open(dir.str()));
      EXPECT_FALSE(s.persistent());
      std::optional<Value> score, music;
      // The comma makes both assignments depend on the `if`; without a database, both keys are
      // expected to be absent.
      if (existing) score = 5, music = 0.5f;
      expectKey(s, "Score", score);
      expectKey(s, "Music", music);
      s.setInt("Score", 6);
      expectKey(s, "Score", 6);
      // There is nowhere to write to, and this flush must not add a second warning.
      s.flush();
    }
    // Read after the Settings is gone, so anything its destructor logged is counted as well.
    auto warnings = log.at(log::Level::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("settings are kept in memory only: "), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(locked.string()), std::string::npos) << warnings[0];
    EXPECT_TRUE(log.at(log::Level::Error).empty());
    EXPECT_TRUE(corruptFiles(dir.path()).empty());
    // The store must leave the place as it found it: the same bytes where there was a database, no
    // new file where there was none.
    if (existing)
      EXPECT_EQ(readBytes(dir.db()), original);
    else
      EXPECT_FALSE(fs::exists(dir.db()));
  }
}

// --- Data directory ---------------------------------------------------------------

class EnvVar {
 public:
  // Remembers the value for the destructor to put back. saved_ stays empty when the variable was
  // not set, which is not the same as being set to "". The name is kept as a pointer, so it must
  // outlive the object, as a literal does.
  explicit EnvVar(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) saved_ = v;
  }
  ~EnvVar() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // std::nullopt removes the variable, while an empty string sets it to empty; the test needs
  // both.
  void set(const std::optional<std::string>& v) {
    if (v)
      setenv(name_, v->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

TEST(StoreDataDir, FollowsXdgThenHome) {
  TempDir dir;
  const std::string xdg = (dir.path() / "xdg").string();
  const std::string home = (dir.path() / "home").string();
  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    std::string want;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME set", xdg, xdg + "/ridgeflip"},
      {"XDG_DATA_HOME unset", std::nullopt, home + "/.local/share/ridgeflip"},
      {"XDG_DATA_HOME empty", std::string(), home + "/.local/share/ridgeflip"},
      {"XDG_DATA_HOME relative", std::string("relative/dir"), home + "/.local/share/ridgeflip"},
  };
  EnvVar xdgVar("XDG_DATA_HOME"), homeVar("HOME");
  // Points HOME into the temporary directory, so the fallback cases create their folders there and
  // not in the user's real home.
  homeVar.set(home);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    xdgVar.set(c.xdg);
    EXPECT_EQ(defaultDataDir(), c.want);
    // defaultDataDir() is expected to create the directory as well as name it.
    EXPECT_TRUE(fs::is_directory(c.want));
  }
  // A relative XDG_DATA_HOME must be ignored, and no such folder may appear under the working
  // directory.
  EXPECT_FALSE(fs::exists("relative/dir"));
}

}  // namespace
}  // namespace rf
