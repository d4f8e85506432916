// A settings database that is corrupt or read-only, met by the whole game at
// start: a corrupt one is moved aside as it was, named in the log, and the
// game runs on what could still be read of it, or defaults, saved again; a read-only one keeps its
// values, the game runs in memory, says so, and the file is left alone.
#include <grp.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>

#include "fixture.h"
#include "game/common/keys.h"
#include "tests/unit/support/unprivileged.h"

namespace rf::faults {
namespace {

namespace keys = game::keys;

// A database with some progress, written by the store itself.
std::string progressDatabase(const fs::path& scratch) {
  fs::remove_all(scratch);
  Settings s;
  EXPECT_TRUE(s.open(scratch.string()));
  s.setInt(keys::Levels, 4);
  s.setInt(keys::LevelsUnlocked, 6);
  s.setInt(keys::Score, 310);
  s.setFloat(keys::MusicVolume, 0.25f);
  s.close();
  return readBytes(scratch / "settings.db");
}

struct Corruption {
  const char* name;
  std::string (*bytes)(const std::string& good);
  bool keepsProgress;  // the progress rows still read in a plain scan, and come along
};

const Corruption kCorruptions[] = {
    {"not a database", [](const std::string&) { return std::string(4096, 'x'); }, false},
    {"cut in half", [](const std::string& good) { return good.substr(0, good.size() / 2); }, true},
    {"a schema format SQLite cannot read",
     [](const std::string& good) {
       std::string b = good;
       b[47] = 9;  // the schema format number, a 4-byte big-endian integer at offset 44
       return b;
     },
     false},
    {"pages of zeros after the header",
     [](const std::string& good) { return good.substr(0, 100) + std::string(good.size() - 100, '\0'); },
     false},
};

// The moved-aside copy of the database, if there is one.
fs::path movedAside(const fs::path& data) {
  for (const auto& e : fs::directory_iterator(data)) {
    std::string n = e.path().filename().string();
    if (n.rfind("settings.db.corrupt-", 0) == 0 && n.find("-wal") == std::string::npos &&
        n.find("-shm") == std::string::npos)
      return e.path();
  }
  return {};
}

using BadSettings = GameTest;

TEST_F(BadSettings, CorruptDatabaseIsMovedAsideAndTheGameStartsOnWhatStillReads) {
  const std::string good = progressDatabase(dir() / "good");
  for (const Corruption& c : kCorruptions) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    fs::create_directories(dataDir());
    const std::string bad = c.bytes(good);
    writeBytes(database(), bad);

    Settings& st = settings();
    EXPECT_TRUE(st.open(dataDir().string())) << log.all();
    EXPECT_EQ(st.getInt(keys::Levels, -1), c.keepsProgress ? 4 : -1);
    EXPECT_EQ(st.getInt(keys::Score, -1), c.keepsProgress ? 310 : -1);
    const fs::path aside = movedAside(dataDir());
    ASSERT_FALSE(aside.empty()) << log.all();
    EXPECT_EQ(readBytes(aside), bad) << "the file is kept as it was";
    EXPECT_TRUE(log.has({database().string(), "unreadable", aside.string()})) << log.all();

    Engine::get().loadSceneNow(0);
    seconds(2);
    EXPECT_EQ(scene(), "Splash");
    st.setInt(keys::Score, 5);
    st.close();
    Settings again;
    ASSERT_TRUE(again.open(dataDir().string()));
    EXPECT_EQ(again.getInt(keys::Score), 5) << "the fresh database is saved to";
  }
}

TEST_F(BadSettings, ReadOnlyDatabaseKeepsItsValuesAndTheGameRunsInMemoryAndSaysSo) {
  RF_RUN_AS_UNPRIVILEGED_USER();
  const std::string good = progressDatabase(dataDir());
  fs::permissions(database(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dataDir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

  Settings& st = settings();
  EXPECT_FALSE(st.open(dataDir().string())) << "the store must not claim to save";
  EXPECT_EQ(st.getInt(keys::Levels), 4);
  EXPECT_EQ(st.getInt(keys::Score), 310);
  EXPECT_EQ(st.getFloat(keys::MusicVolume), 0.25f);
  EXPECT_TRUE(log.has({"kept in memory only", "read-only"})) << log.all();

  Engine::get().loadSceneNow("Menu");
  seconds(2);
  EXPECT_EQ(scene(), "Menu");
  st.setInt(keys::Score, 999);
  EXPECT_EQ(st.getInt(keys::Score), 999) << "writes work in memory";
  st.flush();
  st.close();
  EXPECT_EQ(readBytes(database()), good) << "the read-only file is left alone";
}

}  // namespace
}  // namespace rf::faults
