// The automation script parser: arbitrary bytes as a script. Every input is
// either a checked script or a ScriptError that starts with "FILE:LINE: ".
#include <cctype>
#include <string>

#include "engine/automation/script.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (rf::fuzz::quietLog(), true);
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    rf::automation::Script s = rf::automation::parse("fuzz.script", text);
    int last = 0;
    for (const auto& c : s.commands) {
      RF_FUZZ_CHECK(c.line > last, "commands keep the order of their lines");
      RF_FUZZ_CHECK(!c.name.empty(), "a command has a name");
      last = c.line;
    }
  } catch (const rf::automation::ScriptError& e) {
    const std::string what = e.what();
    const std::string prefix = "fuzz.script:";
    RF_FUZZ_CHECK(what.rfind(prefix, 0) == 0, what);
    size_t i = prefix.size();
    RF_FUZZ_CHECK(i < what.size() && std::isdigit(static_cast<unsigned char>(what[i])), what);
  }
  return 0;
}
