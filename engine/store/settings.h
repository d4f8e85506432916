// The stored settings: a typed key-value store (int, float, string) that the
// game reads and writes on the main thread, kept entirely in memory. Once
// opened on a directory, a background writer thread copies changed keys to
// <dir>/settings.db (SQLite, one connection, one transaction per batch) about
// once a second, so a killed process loses at most the last second or so of
// writes; flush() and close() write everything at once.
//
// Keys are case-sensitive byte strings; the empty string is a valid key. A key
// keeps the type it was last written with: reading it as another type yields
// the default passed to the read, writing it with another type replaces it.
//
// A database that SQLite cannot read or that fails its integrity check is
// moved aside to settings.db.corrupt-<unix time>, and the store starts with
// what a plain scan still read of it (every settings row that decodes and every
// blob row, from either end of its table up to the damage), written at once to
// the new database; a page that could not be read for a passing reason (the
// integrity check reports an I/O error as a line of its result) is a failure of
// the surroundings, never corruption, and is handled as a full disk is. In
// a readable one, a row that cannot be read (wrong type, out of range) is
// dropped alone and logged by key, and triggers, views or indexes in the way of
// the settings table are dropped; a directory or file that cannot be written
// leaves the store working in memory only (persistent() is false). A database
// that cannot be opened for writing for a passing reason (a full disk, an I/O
// error) is read without writing; the store keeps every change in memory and
// the writer tries to open it about once a second, then saves them all. Each
// case is reported once in the engine log, never to the caller.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <variant>

namespace rf {

class BlobStore;

class Settings {
 public:
  Settings();
  ~Settings();  // close()
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  int getInt(const std::string& key, int def = 0);
  float getFloat(const std::string& key, float def = 0.0f);
  std::string getString(const std::string& key, std::string def = "");
  void setInt(const std::string& key, int value);
  void setFloat(const std::string& key, float value);
  void setString(const std::string& key, std::string value);
  bool hasKey(const std::string& key);
  void deleteKey(const std::string& key);
  void deleteAll();

  // Opens or creates <directory>/settings.db (creating the directory if
  // needed), loads every stored key and starts the background writer. Keys
  // already set in memory before open() keep their values and are written at
  // the next flush. Returns persistent(), which is false too while a full disk
  // keeps the database shut. Closes a store that is already open.
  bool open(const std::string& directory);
  // Writes every pending change now, on the calling thread. Called at quit and
  // when the app is suspended. Does nothing when not persistent.
  void flush();
  // flush(), then stops the writer and closes the database. The values stay
  // readable and writable in memory afterwards.
  void close();
  // True while changes are being written to a database (not while they wait
  // for one that could not be opened yet).
  bool persistent() const;
  // Path of the database file while persistent, else empty.
  std::string databasePath() const;
  // The blobs kept in the same database (blobs.h); deleteAll() clears them.
  BlobStore& blobs() { return *blobs_; }

  using Value = std::variant<int, float, std::string>;

 private:
  struct Db;
  // nullopt marks a deleted key.
  using Changes = std::unordered_map<std::string, std::optional<Value>>;

  template <class T>
  T get(const std::string& key, T def);
  void set(const std::string& key, Value value);
  void writerLoop();
  // Takes the pending changes and writes them; true when nothing is left over.
  bool writePending();
  // Moves a database that failed a write as corrupt aside and opens a new one
  // in its place; false (and memory only) when that is impossible. Holds
  // ioMutex_.
  bool replaceDatabase(const std::string& reason);
  // Memory only from now on: nothing pending, no path.
  void stopTracking();
  void reconnect();

  mutable std::mutex mutex_;  // guards everything below up to db_
  std::unordered_map<std::string, Value> values_;
  bool tracking_ = false;  // record changes for the writer
  Changes pending_;
  bool pendingDeleteAll_ = false;
  bool stop_ = false;
  std::condition_variable wake_;
  std::string path_;

  std::unique_ptr<BlobStore> blobs_;  // its own lock, taken after mutex_

  std::mutex ioMutex_;  // one writer at a time; held across a whole batch
  std::unique_ptr<Db> db_;
  std::string retryPath_;  // a database that open() could not open yet; under ioMutex_
  std::thread writer_;
};

// The process-wide store the game uses (in memory until someone opens it).
Settings& settings();

// The folder for saved data (files::saveDir()): $XDG_DATA_HOME/ridgeflip, or
// $HOME/.local/share/ridgeflip, on a Linux desktop; SDL_GetPrefPath()
// elsewhere. Created if missing.
std::string defaultDataDir();

}  // namespace rf
