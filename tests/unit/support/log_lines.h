// The engine's log lines written while a LogLines lives, for tests to look
// at: every line with its level, filtered by level or by the text it
// contains. Lines from other threads (the settings writer, the SDK workers)
// are recorded too.
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"

namespace rf::test {

class LogLines {
 public:
  LogLines();
  ~LogLines();
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  // Every line, in order.
  std::vector<std::string> lines() const;
  // The lines at `level`, and at `level` or above.
  std::vector<std::string> at(log::Level level) const;
  std::vector<std::string> atLeast(log::Level level) const;
  std::vector<std::string> errors() const { return at(log::Level::Error); }
  // The lines containing every one of `parts`, in order.
  std::vector<std::string> with(std::initializer_list<std::string> parts) const;
  std::vector<std::string> with(const std::string& part) const { return with({part}); }
  bool has(std::initializer_list<std::string> parts) const { return !with(parts).empty(); }
  bool has(const std::string& part) const { return has({part}); }
  // How many lines contain `part` (at `level`).
  int count(const std::string& part) const { return static_cast<int>(with(part).size()); }
  int count(log::Level level, const std::string& part) const;
  // Everything with its level, one line each, for failure messages.
  std::string all() const;

  void clear();
  // From now on keeps error lines only (long runs).
  void keepOnlyErrors();

 private:
  template <class Keep>
  std::vector<std::string> select(Keep keep) const;

  mutable std::mutex mutex_;
  std::vector<std::pair<log::Level, std::string>> lines_;
  bool onlyErrors_ = false;
  int id_ = 0;
};

}  // namespace rf::test
