// The blobs kept with the settings (see blobs.h): the in-memory map, the
// pending changes the settings' writer takes, and the table's SQL.
#include "engine/store/blobs.h"

#include <sqlite3.h>

#include <climits>

#include "engine/core/log.h"

namespace rf {
namespace {

// The composite primary key is what lets write() replace a row with INSERT OR REPLACE, and it
// makes SQLite create the automatic index that ownsSchemaEntry() recognizes. Changing the columns
// or the key here means changing kColumns in tableShape() too, or load() would treat its own table
// as foreign.
const char* const kCreate =
    "CREATE TABLE IF NOT EXISTS blobs(kind TEXT NOT NULL, key INTEGER NOT NULL, version INTEGER NOT NULL, "
    "data BLOB NOT NULL, PRIMARY KEY(kind, key))";

// A statement that finalizes itself.
struct Statement {
  sqlite3_stmt* s = nullptr;
  // Finalizing a null statement is a harmless no-op, so a Statement that was never prepared, or
  // whose prepare failed, needs no special case.
  ~Statement() { sqlite3_finalize(s); }
  int prepare(sqlite3* db, const char* sql) {
    sqlite3_finalize(s);
    s = nullptr;
    return sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  }
};

// Row and done are normal results of sqlite3_step(), so they don't count as failures.
bool isFailure(int rc) {
  return rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE;
}

// *shape: 1 when the table is there with our columns and key, 0 when absent,
// -1 when it has another shape. Returns an SQLite code.
int tableShape(sqlite3* db, int* shape) {
  Statement st;
  int rc = st.prepare(db, "SELECT name, pk FROM pragma_table_info('blobs')");
  if (rc != SQLITE_OK) return rc;
  int columns = 0, seen = 0;
  bool keys = true;
  while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
    ++columns;
    auto* n = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
    std::string_view name = n ? n : "";
    const int pk = sqlite3_column_int(st.s, 1);
    static const std::pair<const char*, int> kColumns[] = {
        {"kind", 1}, {"key", 2}, {"version", 0}, {"data", 0}};
    for (int i = 0; i < 4; ++i)
      if (name == kColumns[i].first) {
        // One bit per expected column, so 0xf means all four were found. A table of four columns
        // with "data" named otherwise gives seen == 0x7 and so shape -1.
        seen |= 1 << i;
        keys = keys && pk == kColumns[i].second;
      }
  }
  if (rc != SQLITE_DONE) return rc;
  *shape = columns == 0 ? 0 : columns == 4 && seen == 0xf && keys ? 1 : -1;
  return SQLITE_OK;
}

// Reads rows of kind, key, version, data into *out until the statement ends
// or fails; rows of the wrong types are counted in *skipped. Returns the last
// step's code.
int readRows(sqlite3_stmt* st, BlobStore::Map* out, int* skipped) {
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const sqlite3_int64 key = sqlite3_column_int64(st, 1), version = sqlite3_column_int64(st, 2);
    // Both integers must fit an int, since SQLite stores 64 bits and the casts below would
    // otherwise change the value. A key of 3000000000 is skipped, not wrapped.
    const bool ok =
        sqlite3_column_type(st, 0) == SQLITE_TEXT && sqlite3_column_type(st, 1) == SQLITE_INTEGER &&
        sqlite3_column_type(st, 2) == SQLITE_INTEGER && sqlite3_column_type(st, 3) == SQLITE_BLOB &&
        key >= INT_MIN && key <= INT_MAX && version >= INT_MIN && version <= INT_MAX;
    if (!ok) {
      ++*skipped;
      continue;
    }
    auto* kind = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 3));
    const auto size = static_cast<std::size_t>(sqlite3_column_bytes(st, 3));
    Blob blob{static_cast<int>(version), std::vector<std::uint8_t>(bytes, bytes + size)};
    // The first row read for a key wins. salvage() relies on this when its second pass meets rows
    // the first one already got.
    out->try_emplace(
        {std::string(kind, static_cast<std::size_t>(sqlite3_column_bytes(st, 0))), static_cast<int>(key)},
        std::make_shared<const Blob>(std::move(blob)));
  }
  return rc;
}

}  // namespace

// Gets what it can from a damaged table by reading it twice, from each end. A pass stops at the
// first row it can't read, so with ten rows and damage at the fifth, the first pass can yield rows
// 1 to 4 and the descending one 10 to 6. Read errors are deliberately not reported; the result is
// the number of blobs recovered.
std::size_t BlobStore::salvage(sqlite3* db, Map* out) {
  out->clear();
  for (const char* order : {"", " ORDER BY rowid DESC"}) {
    Statement st;
    if (st.prepare(db, (std::string("SELECT kind, key, version, data FROM blobs") + order).c_str()) !=
        SQLITE_OK)
      break;
    int skipped = 0;
    readRows(st.s, out, &skipped);
  }
  return out->size();
}

// The caller shares ownership of an immutable blob, so it stays valid after a later put(), erase()
// or clear(). Null means there is no such blob.
std::shared_ptr<const Blob> BlobStore::get(const std::string& kind, int key) const {
  std::lock_guard lock(mutex_);
  auto it = blobs_.find({kind, key});
  return it == blobs_.end() ? nullptr : it->second;
}

void BlobStore::put(const std::string& kind, int key, int version, std::vector<std::uint8_t> data) {
  auto blob = std::make_shared<const Blob>(Blob{version, std::move(data)});
  std::lock_guard lock(mutex_);
  // The map and the pending change share one blob, so the bytes are not copied a second time.
  blobs_[{kind, key}] = blob;
  pending_.changes[{kind, key}] = std::move(blob);
}

void BlobStore::erase(const std::string& kind, int key) {
  std::lock_guard lock(mutex_);
  // A null pointer in the changes stands for a deletion, which write() turns into a DELETE.
  // Erasing a key that isn't in memory queues nothing.
  if (blobs_.erase({kind, key})) pending_.changes[{kind, key}] = nullptr;
}

void BlobStore::clear() {
  std::lock_guard lock(mutex_);
  blobs_.clear();
  // Earlier changes are moot once everything goes. Puts made after this collect beside clearAll,
  // and write() applies them after emptying the table.
  pending_.changes.clear();
  pending_.clearAll = true;
}

bool BlobStore::ownsSchemaEntry(std::string_view type, std::string_view name) {
  return (type == "table" && name == "blobs") || (type == "index" && name == "sqlite_autoindex_blobs_1");
}

// Returns an SQLite code. A missing or misshapen table still gives SQLITE_OK with an empty map;
// only a writable database gets the table created or replaced. After a failed read, *out may hold
// the rows read before the error.
int BlobStore::load(sqlite3* db, bool writable, Map* out) {
  out->clear();
  int shape = 0;
  if (int rc = tableShape(db, &shape); rc != SQLITE_OK) return rc;
  if (shape < 0) {
    log::warning("settings database: its blobs table has the wrong columns; " +
                 std::string(writable ? "made anew without the blobs" : "its blobs are left out"));
    if (!writable) return SQLITE_OK;
    if (int rc = sqlite3_exec(db, "DROP TABLE blobs", nullptr, nullptr, nullptr); rc != SQLITE_OK) return rc;
    shape = 0;
  }
  if (shape == 0) return writable ? sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr) : SQLITE_OK;

  Statement st;
  int rc = st.prepare(db, "SELECT kind, key, version, data FROM blobs");
  if (rc != SQLITE_OK) return rc;
  int skipped = 0;
  rc = readRows(st.s, out, &skipped);
  if (isFailure(rc)) return rc;
  if (skipped > 0)
    log::warning("settings database: left out " + std::to_string(skipped) +
                 " row(s) of its blobs table with values of the wrong type");
  return SQLITE_OK;
}

// Begins no transaction itself, so after an error the statements already run stand unless the
// caller rolls them back. The clear must come first, or it would delete the rows this batch
// inserts.
int BlobStore::write(sqlite3* db, const Batch& batch) {
  if (batch.empty()) return SQLITE_OK;
  int rc = SQLITE_OK;
  if (batch.clearAll) rc = sqlite3_exec(db, "DELETE FROM blobs", nullptr, nullptr, nullptr);
  Statement put, erase;
  if (rc == SQLITE_OK)
    rc = put.prepare(db, "INSERT OR REPLACE INTO blobs(kind, key, version, data) VALUES(?1, ?2, ?3, ?4)");
  if (rc == SQLITE_OK) rc = erase.prepare(db, "DELETE FROM blobs WHERE kind = ?1 AND key = ?2");
  for (auto it = batch.changes.begin(); rc == SQLITE_OK && it != batch.changes.end(); ++it) {
    const auto& [kind, key] = it->first;
    sqlite3_stmt* s = it->second ? put.s : erase.s;
    // SQLITE_STATIC makes SQLite use the batch's memory without copying. That holds because the
    // batch outlives the step and the bindings are cleared before the next change.
    sqlite3_bind_text(s, 1, kind.data(), static_cast<int>(kind.size()), SQLITE_STATIC);
    sqlite3_bind_int(s, 2, key);
    if (const Blob* b = it->second.get()) {
      sqlite3_bind_int(s, 3, b->version);
      // A zero-length blob must stay a blob, not NULL.
      sqlite3_bind_blob(s, 4, b->data.empty() ? "" : static_cast<const void*>(b->data.data()),
                        static_cast<int>(b->data.size()), SQLITE_STATIC);
    }
    rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc == SQLITE_DONE) rc = SQLITE_OK;
  }
  return rc;
}

BlobStore::Batch BlobStore::take() {
  std::lock_guard lock(mutex_);
  Batch b = std::move(pending_);
  // Moving leaves the clearAll flag as it was, so without this reset the next batch would clear
  // the table again.
  pending_ = {};
  return b;
}

// With clearAll set, writing this batch makes the table match memory exactly, whatever it held
// before.
BlobStore::Batch BlobStore::all() const {
  std::lock_guard lock(mutex_);
  return Batch{true, blobs_};
}

// Returns a batch from take() that was not written. Changes made meanwhile are newer and win: if
// the batch has version 1 of a key and version 2 is pending, version 2 stays.
void BlobStore::putBack(Batch batch) {
  std::lock_guard lock(mutex_);
  if (pending_.clearAll) return;  // a clear since then supersedes the batch
  for (auto& [key, blob] : batch.changes) pending_.changes.try_emplace(key, std::move(blob));
  // Pending has no clear of its own at this point, so this only carries over the batch's
  // unfinished one.
  pending_.clearAll = batch.clearAll;
}

// Blobs already in memory take precedence over loaded ones. Nothing becomes pending, so merging
// alone causes no write.
void BlobStore::merge(Map loaded) {
  std::lock_guard lock(mutex_);
  for (auto& [key, blob] : loaded) blobs_.try_emplace(key, std::move(blob));
}

// Forgets only the unwritten changes; the blobs in memory stay readable through get().
void BlobStore::dropPending() {
  std::lock_guard lock(mutex_);
  pending_ = {};
}

}  // namespace rf
