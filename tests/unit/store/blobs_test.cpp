// Blobs kept with the settings: persisted by the writer with the settings,
// cleared with them, and rows or a table of the wrong shape never cost the
// settings.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/store/blobs.h"
#include "engine/store/settings.h"
#include "tests/unit/support/log_lines.h"

namespace fs = std::filesystem;

namespace rf {
namespace {

// Takes blobs through several sessions of a Settings object on a temporary database and checks
// what a later session reads back. A session is one Settings: open, change, close; a fresh one on
// the same folder then shows what really reached the disk. The damage test steps in between
// sessions with a plain SQLite connection and edits the table itself. The folder is declared
// before the Settings that use it, so they are destroyed, and the database closed, before the
// directory is removed.
struct Folder {
  fs::path path;
  Folder() {
    // mkdtemp writes the chosen name over the X's in place, so the pattern has to be a writable
    // string.
    std::string pattern = (fs::path(::testing::TempDir()) / "rf-blobs-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~Folder() {
    // The error_code form does not throw on a file system error, which a destructor must not let
    // out.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Runs all statements in the text over a connection of its own. A failed ASSERT leaves only this
// helper, not the calling test.
void sql(const fs::path& db, const char* text) {
  sqlite3* c = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &c), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(c, text, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(c);
  sqlite3_close(c);
}

// Lets a test write byte values such as 255 as plain ints; values above 255 would be cut to their
// low eight bits.
std::vector<std::uint8_t> bytes(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TEST(Blobs, WrittenWithTheSettingsAndReadBackAfterARestart) {
  Folder dir;
  {
    Settings s;
    s.blobs().put("ghost", 3, 1, bytes({1, 2, 0, 255}));  // before open: written at the first batch
    ASSERT_TRUE(s.open(dir.path.string()));
    // Zero bytes of data is still a blob: it must come back with version 2, not as absent.
    s.blobs().put("ghost", 7, 2, {});
    s.blobs().put("other", 7, 5, bytes({9}));
    s.blobs().put("ghost", 8, 1, bytes({4}));
    // Put and erased in the same session, so the key must be absent after the restart.
    s.blobs().erase("ghost", 8);
    s.setInt("Levels", 4);
    // Held across the next put of the same key, which has to replace the stored blob instead of
    // writing into this one.
    auto before = s.blobs().get("ghost", 3);
    s.blobs().put("ghost", 3, 1, bytes({5, 6}));
    EXPECT_EQ(before->data, bytes({1, 2, 0, 255})) << "a blob handed out never changes";
    s.close();
  }
  Settings s;
  ASSERT_TRUE(s.open(dir.path.string()));
  EXPECT_EQ(s.getInt("Levels"), 4);
  struct Want {
    const char* kind;
    int key, version;
    std::vector<std::uint8_t> data;
  };
  for (const Want& w :
       {Want{"ghost", 3, 1, bytes({5, 6})}, {"ghost", 7, 2, {}}, {"other", 7, 5, bytes({9})}}) {
    auto b = s.blobs().get(w.kind, w.key);
    // Stops here on a missing blob, as the checks below go through the pointer.
    ASSERT_NE(b, nullptr) << w.kind << " " << w.key;
    EXPECT_EQ(b->version, w.version);
    EXPECT_EQ(b->data, w.data);
  }
  EXPECT_EQ(s.blobs().get("ghost", 8), nullptr);
  // Cleared with the settings, on disk too.
  s.deleteAll();
  EXPECT_EQ(s.blobs().get("ghost", 3), nullptr);
  s.close();
  Settings again;
  ASSERT_TRUE(again.open(dir.path.string()));
  EXPECT_EQ(again.blobs().get("ghost", 3), nullptr);
  EXPECT_FALSE(again.hasKey("Levels"));
}

TEST(Blobs, RowsOrATableOfTheWrongShapeLeaveTheSettingsAlone) {
  struct Case {
    const char* what;
    const char* damage;
    // Whether the good row with key 2 survives: yes when only other rows are bad, no when the
    // table itself has the wrong shape.
    bool keepsGood;
  };
  // SQLite column types are only preferences: 'x' stays text in an INTEGER column, 4.5 stays a
  // real, and 'text' stays text in a BLOB column. The third case has the right columns and lacks
  // only the primary key.
  const Case cases[] = {
      {"rows of the wrong types",
       "INSERT INTO blobs VALUES('ghost', 'x', 1, x'00'); INSERT INTO blobs VALUES('ghost', 5, 1, 'text'); "
       "INSERT INTO blobs VALUES('ghost', 6, 4.5, x'00'); INSERT INTO blobs VALUES('ghost', 9, 1, NULL)",
       true},
      {"a table of other columns", "DROP TABLE blobs; CREATE TABLE blobs(a, b)", false},
      {"a table without its key", "DROP TABLE blobs; CREATE TABLE blobs(kind, key, version, data)", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Folder dir;
    {
      Settings s;
      ASSERT_TRUE(s.open(dir.path.string()));
      s.setString("Continue", "No");
      s.blobs().put("ghost", 2, 1, bytes({7}));
      s.close();
    }
    // NOT NULL would refuse some of the damage: the table as an older or
    // edited file might have it.
    sql(dir.path / "settings.db",
        "CREATE TABLE t AS SELECT * FROM blobs; DROP TABLE blobs; "
        "CREATE TABLE blobs(kind TEXT, key INTEGER, version INTEGER, data BLOB, PRIMARY KEY(kind, key)); "
        "INSERT INTO blobs SELECT * FROM t; DROP TABLE t");
    sql(dir.path / "settings.db", c.damage);
    test::LogLines log;
    Settings s;
    EXPECT_TRUE(s.open(dir.path.string()));
    const std::vector<std::string> warnings = log.atLeast(log::Level::Warning);
    EXPECT_EQ(s.getString("Continue"), "No") << "the settings are kept";
    // One warning for the whole table, even where four rows are bad.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("blobs table"), std::string::npos) << warnings[0];
    EXPECT_EQ(s.blobs().get("ghost", 2) != nullptr, c.keepsGood);
    EXPECT_EQ(s.blobs().get("ghost", 5), nullptr);
    // The table works again.
    s.blobs().put("ghost", 4, 1, bytes({3}));
    s.close();
    // A further session proves that the put after the repair reached the file, not only memory.
    Settings again;
    ASSERT_TRUE(again.open(dir.path.string()));
    ASSERT_NE(again.blobs().get("ghost", 4), nullptr);
    EXPECT_EQ(again.blobs().get("ghost", 4)->data, bytes({3}));
  }
}

}  // namespace
}  // namespace rf
