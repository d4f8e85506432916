// The engine log: lines with a level, written to stderr and to any number of
// sinks. Safe to call from any thread; sinks are called under the log's lock,
// in the order lines were written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rf::log {

enum class Level { Debug, Info, Warning, Error };

const char* levelName(Level level);

using Sink = std::function<void(Level, const std::string&)>;

// Adds a sink; returns an id for removeSink.
int addSink(Sink sink);
void removeSink(int id);
// Lines below this level are not written to stderr (sinks get every line).
void setStderrLevel(Level level);

void write(Level level, std::string_view text);
inline void debug(std::string_view t) {
  write(Level::Debug, t);
}
inline void info(std::string_view t) {
  write(Level::Info, t);
}
inline void warning(std::string_view t) {
  write(Level::Warning, t);
}
inline void error(std::string_view t) {
  write(Level::Error, t);
}

// Text from outside (a stored key, a push message's field) as it may appear
// in a log line: cut to `max` bytes, control characters replaced by '?'.
std::string printable(std::string_view text, std::size_t max = 200);

}  // namespace rf::log
