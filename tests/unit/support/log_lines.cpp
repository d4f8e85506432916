/*
 * Collects log lines in memory so a test can query them afterwards. The constructor registers a
 * sink that appends level and text to lines_, and the destructor removes it by the id kept from
 * then. The filtered queries hand a predicate to select, which returns copies of the matches, and
 * mutex_ guards the list between writers and readers.
 */
#include "tests/unit/support/log_lines.h"

namespace rf::test {

LogLines::LogLines() {
  id_ = log::addSink([this](log::Level level, const std::string& line) {
    std::lock_guard lock(mutex_);
    if (!onlyErrors_ || level == log::Level::Error) lines_.emplace_back(level, line);
  });
}

LogLines::~LogLines() {
  log::removeSink(id_);
}

// keep runs with mutex_ held, so it must not call a method that locks it: std::mutex is not
// recursive.
template <class Keep>
std::vector<std::string> LogLines::select(Keep keep) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [level, line] : lines_)
    if (keep(level, line)) out.push_back(line);
  return out;
}

std::vector<std::string> LogLines::lines() const {
  return select([](log::Level, const std::string&) { return true; });
}

std::vector<std::string> LogLines::at(log::Level level) const {
  return select([level](log::Level l, const std::string&) { return l == level; });
}

std::vector<std::string> LogLines::atLeast(log::Level level) const {
  return select([level](log::Level l, const std::string&) { return l >= level; });
}

std::vector<std::string> LogLines::with(std::initializer_list<std::string> parts) const {
  // Copying an initializer_list does not copy its strings; that is enough because select finishes
  // before the caller's list ends.
  return select([parts](log::Level, const std::string& line) {
    for (const auto& p : parts)
      if (line.find(p) == std::string::npos) return false;
    return true;
  });
}

int LogLines::count(log::Level level, const std::string& part) const {
  return static_cast<int>(select([&](log::Level l, const std::string& line) {
                            return l == level && line.find(part) != std::string::npos;
                          }).size());
}

std::string LogLines::all() const {
  std::lock_guard lock(mutex_);
  std::string s;
  for (const auto& [level, line] : lines_)
    s += std::string("  [") + log::levelName(level) + "] " + line + "\n";
  return s;
}

void LogLines::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

// Lines recorded earlier stay, whatever their level.
void LogLines::keepOnlyErrors() {
  std::lock_guard lock(mutex_);
  onlyErrors_ = true;
}

}  // namespace rf::test
