// Thread-safe engine log with stderr output and sinks.
#include "engine/core/log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace rf::log {
namespace {
// Sends each line to stderr, if its level reaches the threshold, and then to the registered sinks.
// One state object, created on first use, holds the lock, sinks and threshold. Sinks run with that
// lock held and the mutex is not recursive, so a sink must not write to the log or add or remove
// sinks.
struct State {
  std::mutex mutex;
  std::map<int, Sink> sinks;
  int nextId = 1;
  Level stderrLevel = Level::Info;
};
State& state() {
  static State s;
  return s;
}
}  // namespace

const char* levelName(Level level) {
  switch (level) {
    case Level::Debug:
      return "debug";
    case Level::Info:
      return "info";
    case Level::Warning:
      return "warning";
    case Level::Error:
      return "error";
  }
  return "?";
}

int addSink(Sink sink) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  int id = s.nextId++;
  s.sinks.emplace(id, std::move(sink));
  return id;
}

void removeSink(int id) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.sinks.erase(id);
}

void setStderrLevel(Level level) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.stderrLevel = level;
}

std::string printable(std::string_view text, std::size_t max) {
  std::string out(text.substr(0, max));
  // Compared as unsigned, so UTF-8 bytes from 0x80 up are kept; as signed chars they would be
  // negative and count as below 0x20.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

void write(Level level, std::string_view text) {
  auto& s = state();
  // The sinks take a string: one per thread, kept, so that writing a line
  // reaches for the heap only when it is longer than any before.
  thread_local std::string line;
  line.assign(text);
  std::lock_guard lock(s.mutex);
  if (level >= s.stderrLevel) std::fprintf(stderr, "[%s] %s\n", levelName(level), line.c_str());
  for (auto& [id, sink] : s.sinks) sink(level, line);
}

}  // namespace rf::log
