// Versioned binary blobs kept with the stored settings, in a table of their
// own in the same database:
//   blobs(kind TEXT, key INTEGER, version INTEGER, data BLOB,
//         PRIMARY KEY(kind, key))
// `kind` names what a module keeps ("ghost"), `key` which one (a level
// number), `version` the format of `data`, which the store never looks into.
//
// Like the settings, every read and write is in memory: get() hands out the
// blob as it stands, put() replaces it at once and the settings' writer
// thread writes it with its next batch, in the same transaction as the
// settings changed meanwhile, so the main thread never waits for the disk.
// A blob handed out by get() never changes; a later put() makes a new one.
// Rows that make no sense (a key or version that is not an integer, data
// that is not a blob) are left out at open with one warning; a blobs table
// that cannot be read at all is dropped and made anew, keeping the settings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;

namespace rf {

struct Blob {
  int version = 0;
  std::vector<std::uint8_t> data;
};

class BlobStore {
 public:
  using Key = std::pair<std::string, int>;
  // nullptr marks an erased blob.
  using Map = std::map<Key, std::shared_ptr<const Blob>>;

  // The blob stored as (kind, key), or nullptr.
  std::shared_ptr<const Blob> get(const std::string& kind, int key) const;
  void put(const std::string& kind, int key, int version, std::vector<std::uint8_t> data);
  void erase(const std::string& kind, int key);
  // Every blob of every kind gone (with the settings' deleteAll).
  void clear();

  // ---- the settings store's side (settings.cpp), under its io lock ----
  // True for the schema entries of the blobs table.
  static bool ownsSchemaEntry(std::string_view type, std::string_view name);
  // Reads every row of a checked database into *out, making the table on a
  // writable connection. Returns an SQLite code: corruption or I/O failures,
  // never a table or rows of the wrong shape (those are dropped or skipped).
  static int load(sqlite3* db, bool writable, Map* out);
  // Of a database that failed its checks: every row of the blobs table that a
  // plain scan reads (from the start and from the end, up to the damage) and
  // that has the right types. Whether a blob's data is intact is for its owner
  // to check (a ghost's payload has a checksum). Returns the rows kept.
  static std::size_t salvage(sqlite3* db, Map* out);

  struct Batch {
    bool clearAll = false;
    Map changes;
    bool empty() const { return !clearAll && changes.empty(); }
  };
  // Writes a batch inside the caller's transaction; an SQLite code.
  static int write(sqlite3* db, const Batch& batch);
  // The changes since the last take() (nothing pending afterwards).
  Batch take();
  // Every blob, as a batch that rebuilds the table (a fresh database).
  Batch all() const;
  // A batch that could not be written goes back under newer changes.
  void putBack(Batch batch);
  // At open: blobs read from the database, under any put() before it.
  void merge(Map loaded);
  // Memory only from now on: nothing is pending.
  void dropPending();

 private:
  mutable std::mutex mutex_;
  Map blobs_;
  Batch pending_;
};

}  // namespace rf
