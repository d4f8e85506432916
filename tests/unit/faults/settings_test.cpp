// A settings database that is corrupt or read-only, met by the whole game at
// start: a corrupt one is moved aside as it was, named in the log, and the
// game runs on defaults that are saved again; a read-only one keeps its
// values, the game runs in memory, says so, and the file is left alone.
#include <sys/wait.h>

#include <cstring>

#include "fixture.h"
#include "game/play/keys.h"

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
};

const Corruption kCorruptions[] = {
    {"not a database", [](const std::string&) { return std::string(4096, 'x'); }},
    {"cut in half", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
    {"a schema format SQLite cannot read",
     [](const std::string& good) {
       std::string b = good;
       b[47] = 9;  // the schema format number, a 4-byte big-endian integer at offset 44
       return b;
     }},
    {"pages of zeros after the header",
     [](const std::string& good) { return good.substr(0, 100) + std::string(good.size() - 100, '\0'); }},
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

TEST_F(BadSettings, CorruptDatabaseIsMovedAsideAndTheGameStartsOnDefaultsThatAreSaved) {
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
    EXPECT_FALSE(st.hasKey(keys::Levels));
    EXPECT_FALSE(st.hasKey(keys::Score));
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

// Runs `check` as an unprivileged user when we are root (root writes
// anywhere), in a child process; returns what the check reported.
std::string asUnprivileged(const std::function<std::string()>& check) {
  if (::geteuid() != 0) return check();
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string r;
    if (::setgid(65534) != 0 || ::setuid(65534) != 0)
      r = std::string("cannot become nobody: ") + std::strerror(errno);
    else
      r = check();
    (void)!::write(fds[1], r.data(), r.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status)) out += " (the check did not finish: status " + std::to_string(status) + ")";
  return out;
}

TEST_F(BadSettings, ReadOnlyDatabaseKeepsItsValuesAndTheGameRunsInMemoryAndSaysSo) {
  const std::string good = progressDatabase(dataDir());
  fs::permissions(database(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(dataDir(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(dir(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);

  const std::string failure = asUnprivileged([&]() -> std::string {
    Settings& st = settings();
    if (st.open(dataDir().string())) return "the store says it is persistent";
    if (st.getInt(keys::Levels) != 4 || st.getInt(keys::Score) != 310 ||
        st.getFloat(keys::MusicVolume) != 0.25f)
      return "the stored values were not read";
    if (!log.has({"kept in memory only", "read-only"})) return "no log line says so:\n" + log.all();
    Engine::get().loadSceneNow("Menu");
    seconds(2);
    if (scene() != "Menu") return "the menu is not running";
    st.setInt(keys::Score, 999);
    if (st.getInt(keys::Score) != 999) return "writes do not work in memory";
    st.flush();
    st.close();
    if (readBytes(database()) != good) return "the read-only file changed";
    return "";
  });
  EXPECT_EQ(failure, "");
}

}  // namespace
}  // namespace rf::faults
