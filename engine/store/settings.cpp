// The stored settings: an in-memory map, plus a background writer that copies
// changes to SQLite.
//
// On disk: settings(key TEXT PRIMARY KEY, type INTEGER, ival INTEGER, fval
// REAL, sval TEXT), next to the blobs table of blobs.h. type is 1 (int, in ival), 2 (float) or 3
// (string, in sval). A float is stored as the double of its value in fval and,
// because SQLite turns -0.0 into 0 and NaN into NULL, also as its 32-bit
// pattern in ival; on load fval decides the value and the pattern only restores
// the sign of a zero or the payload of a NaN.
//
// Threads: the game's reads and writes take mutex_ for a map lookup and
// nothing else. Changes since the last batch collect in pending_; whoever
// writes (the writer thread every second, or flush()) holds ioMutex_, swaps
// pending_ out under mutex_ and writes it without holding mutex_. Taking and
// writing a batch under one ioMutex_ keeps batches in order.
#include "engine/store/settings.h"

#include <pthread.h>
#include <sqlite3.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/store/blobs.h"

namespace fs = std::filesystem;

namespace rf {
namespace {

constexpr int kTypeInt = 1;
constexpr int kTypeFloat = 2;
constexpr int kTypeString = 3;
constexpr auto kWriteInterval = std::chrono::seconds(1);
constexpr int kBusyTimeoutMs = 1000;
const char* const kFileName = "settings.db";

bool sameValue(const Settings::Value& a, const Settings::Value& b) {
  if (a.index() != b.index()) return false;
  if (auto* f = std::get_if<float>(&a))
    return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
  return a == b;
}

bool isCorruptCode(int rc) {
  int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Result of opening or reading a database: fine, unreadable content (moved
// aside), or a failure of the surroundings (busy, I/O, permissions) that says
// nothing about the file, which is then left alone.
enum class Outcome { Ok, Corrupt, Failed };
struct Result {
  Outcome outcome = Outcome::Ok;
  std::string reason;
};

Result sqliteFailure(sqlite3* db, int rc) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return {isCorruptCode(rc) ? Outcome::Corrupt : Outcome::Failed, msg};
}
// While the file is checked and read, every statement is one of ours and
// reads only: a plain error then (an unsupported file format, a schema SQLite
// cannot parse) is the file's fault, as corruption is.
Result readFailure(sqlite3* db, int rc) {
  Result r = sqliteFailure(db, rc);
  if ((rc & 0xff) == SQLITE_ERROR) r.outcome = Outcome::Corrupt;
  return r;
}
Result corrupt(std::string reason) {
  return {Outcome::Corrupt, std::move(reason)};
}

// A prepared statement that finalizes itself.
class Stmt {
 public:
  Stmt() = default;
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(s_); }
  int prepare(sqlite3* db, const char* sql) {
    finalize();
    return sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
  }
  void finalize() {
    sqlite3_finalize(s_);
    s_ = nullptr;
  }
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_ = nullptr;
};

// Runs a statement that returns at most one interesting row, yielding the
// first column of the first row as text.
Result queryText(sqlite3* db, const char* sql, std::string* first,
                 Result (*failure)(sqlite3*, int) = sqliteFailure) {
  Stmt st;
  int rc = st.prepare(db, sql);
  if (rc != SQLITE_OK) return failure(db, rc);
  rc = sqlite3_step(st.get());
  if (rc == SQLITE_ROW) {
    if (first) {
      auto* text = sqlite3_column_text(st.get(), 0);
      *first = text ? reinterpret_cast<const char*>(text) : "";
    }
    return {};
  }
  if (rc == SQLITE_DONE) {
    if (first) first->clear();
    return {};
  }
  return failure(db, rc);
}

// The full integrity check. SQLite reports a page it could not read as a line
// of the check's result ("unable to get the page. error code=266", "failed to
// get page 7"), not as the statement's error: such a line is a failure of the
// surroundings (a passing I/O error), which says nothing about the file, and
// wins over whatever else the check reported from the pages it did read.
Result integrityCheck(sqlite3* db) {
  Stmt st;
  int rc = st.prepare(db, "PRAGMA integrity_check");
  if (rc != SQLITE_OK) return readFailure(db, rc);
  std::string first, readError;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
    const std::string line = t ? t : "";
    if (first.empty()) first = line;
    constexpr std::string_view kUnable = "unable to get the page. error code=";
    if (size_t at = line.find(kUnable); at != std::string::npos) {
      const int code = std::atoi(line.c_str() + at + kUnable.size());
      if (!isCorruptCode(code) && readError.empty()) readError = line;
    } else if (line.find("failed to get page ") != std::string::npos && readError.empty()) {
      readError = line;  // a page number already checked to be in the file
    }
  }
  if (rc != SQLITE_DONE) return readFailure(db, rc);
  if (!readError.empty()) return {Outcome::Failed, "a page could not be read: " + readError};
  if (first != "ok") return corrupt("integrity check: " + first);
  return {};
}

bool sameName(std::string_view a, std::string_view b) {  // SQLite compares names without case
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string sqlName(std::string_view name) {  // "name" with inner quotes doubled
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// What the schema check found: whether the settings table is there, and the
// objects to drop before writing.
struct Schema {
  bool hasTable = false;
  std::vector<std::string> drops;    // "DROP TRIGGER \"x\"", ...
  std::vector<std::string> dropped;  // the same, for the log: "the trigger \"x\""
};

// An empty database is fine (the table is created later). Other tables, with
// their indexes and views, are kept: they belong to other parts of the game or
// to a later version. What would stop our writes or clash with the table's
// name goes: any trigger or extra index on the settings table, and a view,
// index or trigger called "settings" in any case. Only a settings table whose
// columns we cannot use makes the file unusable.
Result checkSchema(sqlite3* db, Schema* schema) {
  Stmt st;
  int rc = st.prepare(db, "SELECT type, name, tbl_name FROM sqlite_master");
  if (rc != SQLITE_OK) return readFailure(db, rc);
  bool extraConstraint = false;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    auto text = [&](int col) {
      auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), col));
      return std::string(t ? t : "");
    };
    std::string type = text(0);
    const std::string name = text(1), table = text(2);
    // SQLite reads the type without case too (a hand-edited "taBle" is a table).
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (type == "table" && sameName(name, "settings")) {
      schema->hasTable = true;
    } else if (type == "index" && sameName(name.substr(0, 17), "sqlite_autoindex_") &&
               sameName(table, "settings")) {
      // The key's own index, or one for a UNIQUE constraint we did not write.
      extraConstraint = extraConstraint || !sameName(name, "sqlite_autoindex_settings_1");
    } else if (sameName(name.substr(0, 7), "sqlite_")) {
      // SQLite's own objects are never ours to drop.
    } else if ((type == "trigger" || type == "index" || type == "view") &&
               (sameName(table, "settings") || sameName(name, "settings"))) {
      schema->drops.push_back("DROP " +
                              std::string(type == "trigger" ? "TRIGGER "
                                          : type == "index" ? "INDEX "
                                                            : "VIEW ") +
                              sqlName(name));
      schema->dropped.push_back("the " + type + " \"" + log::printable(name) + "\"");
    }
  }
  if (rc != SQLITE_DONE) return readFailure(db, rc);
  if (!schema->hasTable) return {};
  if (extraConstraint) return corrupt("its settings table has constraints of its own");

  // The columns we read and write must exist, with the key as the only
  // primary key (replacing a row relies on it).
  rc = st.prepare(db, "SELECT name, pk FROM pragma_table_info('settings')");
  if (rc != SQLITE_OK) return readFailure(db, rc);
  int seen = 0;
  bool keyIsPk = false, otherPk = false;
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
    bool pk = sqlite3_column_int(st.get(), 1) != 0;
    static const char* const kColumns[] = {"key", "type", "ival", "fval", "sval"};
    for (int i = 0; i < 5; ++i)
      if (name == kColumns[i]) seen |= 1 << i;
    if (pk && name == "key")
      keyIsPk = true;
    else if (pk)
      otherPk = true;
  }
  if (rc != SQLITE_DONE) return readFailure(db, rc);
  if (seen != 0x1f || !keyIsPk || otherPk) return corrupt("its settings table has the wrong columns");
  return {};
}

// One row into a value; nullptr, or what is wrong with the row.
const char* decodeRow(sqlite3_stmt* st, std::string* key, Settings::Value* value) {
  if (sqlite3_column_type(st, 0) != SQLITE_TEXT) return "its key is not text";
  if (sqlite3_column_type(st, 1) != SQLITE_INTEGER) return "its type is not a number";
  auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  key->assign(k, static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
  sqlite3_int64 type = sqlite3_column_int64(st, 1);
  int ivalType = sqlite3_column_type(st, 2);
  sqlite3_int64 ival = sqlite3_column_int64(st, 2);
  if (type == kTypeInt) {
    if (ivalType != SQLITE_INTEGER) return "its int is not an integer";
    if (ival < INT_MIN || ival > INT_MAX) return "its int is out of range";
    *value = static_cast<int>(ival);
    return nullptr;
  }
  if (type == kTypeFloat) {
    bool hasBits = ivalType == SQLITE_INTEGER && ival >= 0 && ival <= UINT32_MAX;
    float fromBits = std::bit_cast<float>(static_cast<std::uint32_t>(hasBits ? ival : 0));
    int fvalType = sqlite3_column_type(st, 3);
    if (fvalType == SQLITE_NULL) {  // a NaN
      if (!hasBits || !std::isnan(fromBits)) return "its float is empty";
      *value = fromBits;
      return nullptr;
    }
    if (fvalType != SQLITE_FLOAT && fvalType != SQLITE_INTEGER) return "its float is not a number";
    double d = sqlite3_column_double(st, 3);
    if (std::isfinite(d) && std::fabs(d) > FLT_MAX) return "its float is out of range";
    float f = static_cast<float>(d);
    *value = hasBits && fromBits == f ? fromBits : f;
    return nullptr;
  }
  if (type == kTypeString) {
    if (sqlite3_column_type(st, 4) != SQLITE_TEXT) return "its string is not text";
    auto* s = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
    *value = std::string(s, static_cast<std::size_t>(sqlite3_column_bytes(st, 4)));
    return nullptr;
  }
  return "its type code is unknown";
}

// The schema of the settings database, created when missing. One write
// transaction under the busy timeout: two copies of the game opening a new
// database at once both succeed, the second finding the table made. The same
// transaction drops what the checks found in the way (`drops`) and the rows
// that could not be read (`badRows`, their keys as stored). Further tables of
// the database are created here too.
int createSchema(sqlite3* db, const std::vector<std::string>& drops,
                 const std::vector<sqlite3_value*>& badRows, std::string* error) {
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  for (auto it = drops.begin(); rc == SQLITE_OK && it != drops.end(); ++it)
    rc = sqlite3_exec(db, it->c_str(), nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(
        db,
        "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
        "ival INTEGER, fval REAL, sval TEXT)",
        nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK && !badRows.empty()) {
    Stmt del;
    rc = del.prepare(db, "DELETE FROM settings WHERE key IS ?1");
    for (auto it = badRows.begin(); rc == SQLITE_OK && it != badRows.end(); ++it) {
      sqlite3_bind_value(del.get(), 1, *it);
      rc = sqlite3_step(del.get());
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
      sqlite3_reset(del.get());
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) return rc;
  *error = sqlite3_errmsg(db);  // before the rollback resets it
  if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  return rc;
}

// The stored keys of rows that could not be read, freed on destruction.
struct BadRows {
  std::vector<sqlite3_value*> keys;
  BadRows() = default;
  BadRows(const BadRows&) = delete;
  BadRows& operator=(const BadRows&) = delete;
  ~BadRows() {
    for (sqlite3_value* v : keys) sqlite3_value_free(v);
  }
};

// Checks the file and reads every row. On a writable connection then sets
// the journal mode and creates the schema; the checks come first so that a
// file we reject is moved aside exactly as we found it. A row that cannot be
// read is left out (and deleted on a writable connection), logged by key: the
// other keys are worth keeping.
Result loadAll(sqlite3* db, const std::string& path, bool writable,
               std::unordered_map<std::string, Settings::Value>* out) {
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // The full check, not the quick one: an index that disagrees with its table
  // reads fine and fails the first write. The database is a few pages long.
  if (Result r = integrityCheck(db); r.outcome != Outcome::Ok) return r;
  std::string text;
  // A file format newer than this SQLite writes is read-only whatever the
  // file's permissions (known once the header has been read).
  if (writable && sqlite3_db_readonly(db, "main") == 1)
    return corrupt("its file format is read-only to this SQLite");

  Schema schema;
  if (Result r = checkSchema(db, &schema); r.outcome != Outcome::Ok) return r;
  BadRows bad;
  std::vector<std::string> badNames;
  if (schema.hasTable) {
    Stmt st;
    int rc = st.prepare(db, "SELECT key, type, ival, fval, sval FROM settings");
    if (rc != SQLITE_OK) return readFailure(db, rc);
    std::string key;
    Settings::Value value;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
      if (const char* why = decodeRow(st.get(), &key, &value)) {
        bad.keys.push_back(sqlite3_value_dup(sqlite3_column_value(st.get(), 0)));
        bool textKey = sqlite3_column_type(st.get(), 0) == SQLITE_TEXT;
        badNames.push_back((textKey ? "\"" + log::printable(key) + "\"" : std::string("a key")) + " (" + why +
                           ")");
        continue;
      }
      (*out)[key] = std::move(value);
    }
    if (rc != SQLITE_DONE) return readFailure(db, rc);
  }
  auto report = [&](const char* what) {
    for (const std::string& n : schema.dropped)
      log::warning("settings database " + path + ": " + what + n +
                   ", which is in the way of the settings table");
    for (const std::string& n : badNames)
      log::warning("settings database " + path + ": " + what + "the stored value of " + n);
  };
  if (!writable) {
    report("cannot use ");
    return {};
  }

  if (Result r = queryText(db, "PRAGMA synchronous=FULL", nullptr); r.outcome != Outcome::Ok) return r;
  // The schema before the journal mode: a file whose drops or deletes fail
  // is rolled back and moved aside as it was found. A plain error there (a
  // drop or a delete the file refuses) is the file's fault; a full disk or an
  // I/O error is not.
  std::string error;
  if (int rc = createSchema(db, schema.drops, bad.keys, &error); rc != SQLITE_OK) {
    bool fileFault = isCorruptCode(rc) || (rc & 0xff) == SQLITE_ERROR;
    return {fileFault ? Outcome::Corrupt : Outcome::Failed, error};
  }
  // Switching to WAL takes the file's exclusive lock from a shared one, and
  // SQLite answers busy at once rather than wait when another connection reads
  // (the busy timeout would deadlock there): try again for as long.
  for (int waited = 0;; waited += 10) {
    Stmt wal;
    int rc = wal.prepare(db, "PRAGMA journal_mode=WAL");
    if (rc == SQLITE_OK) rc = sqlite3_step(wal.get());
    if (rc == SQLITE_ROW) {
      auto* mode = sqlite3_column_text(wal.get(), 0);
      text = mode ? reinterpret_cast<const char*>(mode) : "";
      break;
    }
    if ((rc & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs) return sqliteFailure(db, rc);
    wal.finalize();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (text != "wal") rf::log::warning("settings database keeps journal mode " + text + " (WAL unavailable)");
  report("dropped ");
  return {};
}

std::string uriEscape(const std::string& path) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (plain || c == '/' || c == '.' || c == '_' || c == '-' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Reads a database we may not write. A WAL database in a read-only directory
// cannot create its shared-memory file; then it is read as immutable.
Result loadReadOnly(const std::string& path, std::unordered_map<std::string, Settings::Value>* out) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  std::string uri = "file:" + uriEscape(ec ? path : absolute.string()) + "?mode=ro";
  Result r;
  for (const char* extra : {"", "&immutable=1"}) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2((uri + extra).c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    out->clear();
    r = rc == SQLITE_OK ? loadAll(db, path, false, out) : sqliteFailure(db, rc);
    sqlite3_close(db);
    if (r.outcome != Outcome::Failed) break;
  }
  return r;
}

// What a plain scan still reads of a database that failed its checks, to be
// copied into the one that replaces it: every settings row that decodes,
// read from the start and from the end (so one damaged page in the middle
// costs only its own rows), and the blobs the same way. Read-only, so the
// file is moved aside as it was found.
struct Salvage {
  std::unordered_map<std::string, Settings::Value> values;
  BlobStore::Map blobs;
};

Salvage salvage(const std::string& path) {
  Salvage out;
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  const std::string uri = "file:" + uriEscape(ec ? path : absolute.string()) + "?mode=ro";
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
    // A file cut short claims more pages than it has, which SQLite refuses
    // outright unless the schema is "writable"; the pages that are there
    // still read (nothing is written: the connection is read-only).
    sqlite3_exec(db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    // A damaged tree can send a scan round in circles: no more rows than the
    // file could hold.
    sqlite3_int64 pages = 0;
    {
      Stmt count;
      if (count.prepare(db, "PRAGMA page_count") == SQLITE_OK && sqlite3_step(count.get()) == SQLITE_ROW)
        pages = sqlite3_column_int64(count.get(), 0);
    }
    const sqlite3_int64 maxRows = 64 * (pages + 1) * 64;
    for (const char* sql : {"SELECT key, type, ival, fval, sval FROM settings",
                            "SELECT key, type, ival, fval, sval FROM settings ORDER BY rowid DESC"}) {
      Stmt st;
      if (st.prepare(db, sql) != SQLITE_OK) break;
      std::string key;
      Settings::Value value;
      for (sqlite3_int64 n = 0; n < maxRows && sqlite3_step(st.get()) == SQLITE_ROW; ++n)
        if (!decodeRow(st.get(), &key, &value)) out.values.try_emplace(key, std::move(value));
    }
    BlobStore::salvage(db, &out.blobs);
  }
  sqlite3_close(db);
  return out;
}

// Moves <path> (and its -wal, -shm and -journal files) to
// <path>.corrupt-<unix time>; returns the new name, or empty with *error set.
std::string moveAside(const std::string& path, std::string* error) {
  std::string base = path + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
  std::string target = base;
  std::error_code ec;
  for (int n = 2; fs::exists(fs::symlink_status(target, ec)); ++n) target = base + "-" + std::to_string(n);
  fs::rename(path, target, ec);
  if (ec) {
    *error = ec.message();
    return {};
  }
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    if (!fs::exists(fs::symlink_status(path + suffix, ec))) continue;
    fs::rename(path + suffix, target + suffix, ec);
    if (ec) fs::remove(path + suffix, ec);  // must not be applied to the fresh database
  }
  return target;
}

}  // namespace

// The open connection and its prepared statements; used only under ioMutex_.
struct Settings::Db {
  sqlite3* conn = nullptr;
  std::string path;
  Stmt upsert, erase, eraseAll;
  bool failing = false;  // the last batch could not be written
  BlobStore::Map blobs;  // read at open, for Settings to take
  // What was saved of a damaged file could not be written to the new one yet:
  // the values and blobs read at open are to be written with the next batch.
  bool salvageUnsaved = false;

  ~Db() {
    upsert.finalize();
    erase.finalize();
    eraseAll.finalize();
    sqlite3_close(conn);
  }

  static Result open(const std::string& path, std::unordered_map<std::string, Value>* out,
                     std::unique_ptr<Db>* result) {
    auto db = std::make_unique<Db>();
    db->path = path;
    int rc = sqlite3_open_v2(path.c_str(), &db->conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return sqliteFailure(db->conn, rc);
    // Closing a rejected database must not checkpoint its WAL into it: both
    // are moved aside as they are.
    sqlite3_db_config(db->conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (Result r = loadAll(db->conn, path, true, out); r.outcome != Outcome::Ok) return r;
    if ((rc = BlobStore::load(db->conn, true, &db->blobs)) != SQLITE_OK) return sqliteFailure(db->conn, rc);
    sqlite3_db_config(db->conn, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    if ((rc = db->upsert.prepare(db->conn,
                                 "INSERT OR REPLACE INTO settings(key, type, ival, fval, sval) "
                                 "VALUES(?1, ?2, ?3, ?4, ?5)")) != SQLITE_OK ||
        (rc = db->erase.prepare(db->conn, "DELETE FROM settings WHERE key = ?1")) != SQLITE_OK ||
        (rc = db->eraseAll.prepare(db->conn, "DELETE FROM settings")) != SQLITE_OK)
      return sqliteFailure(db->conn, rc);
    *result = std::move(db);
    return {};
  }

  // open(), and when the file is unreadable, moves it aside (logged) and opens
  // a new one in its place, setting *replaced. A Corrupt result then means the
  // file could not be moved; Failed, that the surroundings failed (a full disk,
  // an I/O error, a lock held too long) and the file was left alone.
  static Result openOrReplace(const std::string& path, std::unordered_map<std::string, Value>* out,
                              std::unique_ptr<Db>* result, bool* replaced) {
    *replaced = false;
    Result r = open(path, out, result);
    if (r.outcome != Outcome::Corrupt) return r;
    result->reset();
    out->clear();
    Salvage saved = salvage(path);
    std::string error;
    std::string aside = moveAside(path, &error);
    if (aside.empty()) {
      log::error("settings database " + path + " is unreadable (" + r.reason +
                 ") and cannot be moved aside (" + error + "), starting with default settings");
      return corrupt("cannot replace " + path);
    }
    *replaced = true;
    const std::string why = r.reason;
    r = open(path, out, result);
    if (r.outcome == Outcome::Corrupt) r = corrupt("cannot replace " + path + ": " + r.reason);
    std::string kept = ", starting with default settings";
    if (r.outcome == Outcome::Ok && (!saved.values.empty() || !saved.blobs.empty())) {
      // Into the new file at once: the damaged one is gone from its place.
      Changes rows;
      for (const auto& [key, value] : saved.values) rows.emplace(key, value);
      BlobStore::Batch blobs{false, saved.blobs};
      std::string error;
      if ((*result)->write(rows, false, blobs, &error) == SQLITE_OK) {
        kept = ", keeping the " + std::to_string(saved.values.size()) + " setting(s) and " +
               std::to_string(saved.blobs.size()) + " blob(s) still readable in it";
      } else {
        kept = ", keeping the " + std::to_string(saved.values.size()) +
               " setting(s) still readable in it (not saved yet: " + error + ")";
        (*result)->salvageUnsaved = true;
      }
      *out = std::move(saved.values);
      (*result)->blobs = std::move(saved.blobs);
    }
    log::error("settings database " + path + " is unreadable (" + why + "); moved it to " + aside + kept);
    return r;
  }

  int step(sqlite3_stmt* st) {
    int rc = sqlite3_step(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int put(const std::string& key, const std::optional<Value>& value) {
    sqlite3_stmt* st = value ? upsert.get() : erase.get();
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (value) {
      if (auto* i = std::get_if<int>(&*value)) {
        sqlite3_bind_int(st, 2, kTypeInt);
        sqlite3_bind_int(st, 3, *i);
      } else if (auto* f = std::get_if<float>(&*value)) {
        sqlite3_bind_int(st, 2, kTypeFloat);
        sqlite3_bind_int64(st, 3, std::bit_cast<std::uint32_t>(*f));
        sqlite3_bind_double(st, 4, static_cast<double>(*f));  // NaN is bound as NULL
      } else {
        const auto& s = std::get<std::string>(*value);
        sqlite3_bind_int(st, 2, kTypeString);
        sqlite3_bind_text(st, 5, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
      }
    }
    return step(st);
  }

  // One transaction for the whole batch; nothing is written if any part fails.
  // Returns SQLITE_OK or the code of the statement that failed.
  int write(const Changes& changes, bool deleteAll, const BlobStore::Batch& blobs, std::string* error) {
    int rc = sqlite3_exec(conn, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK && deleteAll) rc = step(eraseAll.get());
    for (auto it = changes.begin(); rc == SQLITE_OK && it != changes.end(); ++it)
      rc = put(it->first, it->second);
    if (rc == SQLITE_OK) rc = BlobStore::write(conn, blobs);
    if (rc == SQLITE_OK) rc = sqlite3_exec(conn, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return rc;
    *error = sqlite3_errmsg(conn);
    if (!sqlite3_get_autocommit(conn)) sqlite3_exec(conn, "ROLLBACK", nullptr, nullptr, nullptr);
    return rc;
  }
};

Settings::Settings() : blobs_(std::make_unique<BlobStore>()) {}
Settings::~Settings() {
  close();
}

template <class T>
T Settings::get(const std::string& key, T def) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  if (auto* v = std::get_if<T>(&it->second)) return *v;
  return def;
}

int Settings::getInt(const std::string& key, int def) {
  return get<int>(key, def);
}
float Settings::getFloat(const std::string& key, float def) {
  return get<float>(key, def);
}
std::string Settings::getString(const std::string& key, std::string def) {
  return get<std::string>(key, std::move(def));
}

void Settings::set(const std::string& key, Value value) {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (sameValue(it->second, value)) return;  // the settings panel rewrites its sliders every frame
    if (!tracking_) {
      it->second = std::move(value);
      return;
    }
    it->second = value;
  } else {
    if (!tracking_) {
      values_.emplace(key, std::move(value));
      return;
    }
    values_.emplace(key, value);
  }
  pending_.insert_or_assign(key, std::move(value));
}

void Settings::setInt(const std::string& key, int value) {
  set(key, value);
}
void Settings::setFloat(const std::string& key, float value) {
  set(key, value);
}
void Settings::setString(const std::string& key, std::string value) {
  set(key, std::move(value));
}

bool Settings::hasKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  return values_.contains(key);
}

void Settings::deleteKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  if (values_.erase(key) && tracking_) pending_.insert_or_assign(key, std::nullopt);
}

void Settings::deleteAll() {
  std::lock_guard lock(mutex_);
  values_.clear();
  blobs_->clear();
  if (!tracking_) return;
  pending_.clear();
  pendingDeleteAll_ = true;
}

bool Settings::persistent() const {
  std::lock_guard lock(mutex_);
  return tracking_ && !path_.empty();
}

std::string Settings::databasePath() const {
  std::lock_guard lock(mutex_);
  return path_;
}

bool Settings::open(const std::string& directory) {
  close();
  std::error_code ec;
  fs::path dir = directory.empty() ? fs::path(".") : fs::path(directory);
  fs::create_directories(dir, ec);
  const std::string path = (dir / kFileName).string();

  std::unordered_map<std::string, Value> loaded;
  std::unique_ptr<Db> db;
  std::string memoryOnly;  // why nothing will be written
  bool deferred = false;   // the database could not be opened yet
  if (ec) {
    memoryOnly = "cannot create " + dir.string() + ": " + ec.message();
  } else if (bool exists = fs::exists(fs::symlink_status(path, ec));
             access(dir.c_str(), W_OK | X_OK) != 0 || (exists && access(path.c_str(), R_OK | W_OK) != 0)) {
    memoryOnly = (access(dir.c_str(), W_OK | X_OK) != 0 ? dir.string() : path) + " is read-only";
    if (exists) {
      Result r = loadReadOnly(path, &loaded);
      if (r.outcome != Outcome::Ok) {
        loaded.clear();
        if (r.outcome == Outcome::Corrupt)
          log::error("settings database " + path + " is unreadable (" + r.reason +
                     "); it cannot be moved aside, starting with default settings");
        else
          memoryOnly += "; cannot read " + path + ": " + r.reason;
      }
    }
  } else {
    bool replaced;
    Result r = Db::openOrReplace(path, &loaded, &db, &replaced);
    if (r.outcome == Outcome::Corrupt) {
      memoryOnly = r.reason;
    } else if (r.outcome == Outcome::Failed) {
      // A full disk or a passing I/O error: the file itself may be fine. Its
      // values are read without writing, the game plays on in memory and the
      // writer keeps trying to open it; changes are kept until then.
      db.reset();
      loaded.clear();
      deferred = true;
      std::string unread;
      if (fs::exists(fs::symlink_status(path, ec))) {
        if (Result ro = loadReadOnly(path, &loaded); ro.outcome != Outcome::Ok) {
          loaded.clear();
          unread = ", cannot read it either (" + ro.reason + ")";
        }
      }
      log::warning("settings cannot be saved to " + path + " for now (" + r.reason + ")" + unread +
                   "; playing on in memory and saving once it opens");
    }
  }
  if (!memoryOnly.empty()) log::warning("settings are kept in memory only: " + memoryOnly);

  std::size_t count = loaded.size();
  {
    std::lock_guard io(ioMutex_);
    std::lock_guard lock(mutex_);
    // Keys written before open() are newer than the stored ones.
    if (db || deferred)
      for (const auto& [key, value] : values_) pending_.insert_or_assign(key, value);
    if (db && db->salvageUnsaved) {
      for (const auto& [key, value] : loaded) pending_.try_emplace(key, value);
      blobs_->putBack(BlobStore::Batch{false, db->blobs});
    }
    for (auto& [key, value] : loaded) values_.try_emplace(key, std::move(value));
    if (db) blobs_->merge(std::move(db->blobs));
    if (!db && !deferred) {
      blobs_->dropPending();
      return false;
    }
    tracking_ = true;
    stop_ = false;
    path_ = db ? path : "";
    retryPath_ = db ? "" : path;
    db_ = std::move(db);
  }
  log::info("settings: loaded " + std::to_string(count) + " keys from " + path +
            (deferred ? " (read-only)" : ""));
  writer_ = std::thread(&Settings::writerLoop, this);
  pthread_setname_np(writer_.native_handle(), "rf-settings");
  return !deferred;
}

// Opens the database a full disk or an I/O error kept shut at open(); quiet
// while it still fails (open() warned once). Keys stored there and not touched
// since come into memory; a file found unreadable now is replaced, and then
// every setting is written to the new one. Holds ioMutex_.
void Settings::reconnect() {
  std::unordered_map<std::string, Value> loaded;
  std::unique_ptr<Db> db;
  bool replaced;
  Result r = Db::openOrReplace(retryPath_, &loaded, &db, &replaced);
  if (r.outcome == Outcome::Failed) return;
  const std::string path = std::exchange(retryPath_, "");
  if (r.outcome == Outcome::Corrupt) {
    log::warning("settings are kept in memory only: " + r.reason);
    stopTracking();
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (replaced) {
      // What could be read of the damaged file (already in the new one) comes
      // in under the changes made meanwhile, unless everything was deleted
      // since; then every value and blob in memory is written over it.
      const bool wiped = pendingDeleteAll_;
      if (!wiped) {
        for (auto& [key, value] : loaded)
          if (!pending_.contains(key)) values_.try_emplace(key, std::move(value));
        blobs_->merge(std::move(db->blobs));
      }
      db->blobs.clear();
      pending_.clear();
      pendingDeleteAll_ = wiped;
      for (const auto& [key, value] : values_) pending_.emplace(key, value);
      blobs_->take();
      blobs_->putBack(blobs_->all());
    } else if (!pendingDeleteAll_) {
      for (auto& [key, value] : loaded)
        if (!pending_.contains(key)) values_.try_emplace(key, std::move(value));
    }
    blobs_->merge(std::move(db->blobs));
    path_ = path;
  }
  db_ = std::move(db);
  log::info("settings are saved again to " + path);
}

void Settings::writerLoop() {
  std::unique_lock lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, kWriteInterval, [this] { return stop_; });
    if (stop_) break;
    lock.unlock();
    writePending();
    lock.lock();
  }
}

bool Settings::writePending() {
  std::lock_guard io(ioMutex_);
  if (!db_ && !retryPath_.empty()) reconnect();
  if (!db_) return retryPath_.empty();
  Changes batch;
  bool deleteAll;
  BlobStore::Batch blobBatch;
  {
    std::lock_guard lock(mutex_);
    blobBatch = blobs_->take();
    if (pending_.empty() && !pendingDeleteAll_ && blobBatch.empty()) return true;
    batch.swap(pending_);
    deleteAll = std::exchange(pendingDeleteAll_, false);
  }
  std::string error;
  int rc = db_->write(batch, deleteAll, blobBatch, &error);
  if (rc != SQLITE_OK && isCorruptCode(rc)) {
    if (!replaceDatabase(error)) return true;  // memory only now: nothing is left to write
    // The fresh database gets every setting, which covers this batch.
    {
      std::lock_guard lock(mutex_);
      batch.clear();
      for (const auto& [key, value] : values_) batch.emplace(key, value);
      pending_.clear();
      pendingDeleteAll_ = false;
      blobs_->take();
      blobBatch = blobs_->all();
    }
    deleteAll = false;
    rc = db_->write(batch, false, blobBatch, &error);
  }
  if (rc == SQLITE_OK) {
    if (db_->failing) log::info("settings are saved again to " + db_->path);
    db_->failing = false;
    return true;
  }
  if (!db_->failing)
    log::warning("settings could not be saved to " + db_->path + ": " + error + " (will retry)");
  db_->failing = true;
  // Put the batch back under anything written since; a delete-all since then
  // supersedes it.
  std::lock_guard lock(mutex_);
  if (!pendingDeleteAll_) {
    for (auto& [key, value] : batch) pending_.try_emplace(key, std::move(value));
    pendingDeleteAll_ = deleteAll;
  }
  blobs_->putBack(std::move(blobBatch));
  return false;
}

// Damage the checks at open did not see (or that came later) shows as a
// corrupt write. The values in memory are complete, so the damaged file is
// moved aside like one rejected at open and a new database takes its place.
bool Settings::replaceDatabase(const std::string& reason) {
  const std::string path = db_->path;
  db_.reset();
  std::string error;
  std::string aside = moveAside(path, &error);
  if (aside.empty()) {
    log::error("settings database " + path + " is damaged (" + reason + ") and cannot be moved aside (" +
               error + ")");
  } else {
    log::error("settings database " + path + " is damaged (" + reason + "); moved it to " + aside +
               ", saving every setting to a new one");
    std::unordered_map<std::string, Value> ignored;  // the new file is empty
    Result r = Db::open(path, &ignored, &db_);
    if (r.outcome == Outcome::Ok) return true;
    error = r.reason;
  }
  // Nothing can be written any more: stay in memory, as when no database could
  // be opened at all.
  log::warning("settings are kept in memory only: cannot replace " + path + ": " + error);
  db_.reset();
  stopTracking();
  return false;
}

void Settings::stopTracking() {
  std::lock_guard lock(mutex_);
  tracking_ = false;
  pending_.clear();
  pendingDeleteAll_ = false;
  blobs_->dropPending();
  path_.clear();
}

void Settings::flush() {
  writePending();
}

void Settings::close() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  writePending();
  std::lock_guard io(ioMutex_);
  db_.reset();
  retryPath_.clear();
  stopTracking();
}

Settings& settings() {
  static Settings instance;
  return instance;
}

std::string defaultDataDir() {
  return files::saveDir();  // the platform's folder for saved data
}

}  // namespace rf
