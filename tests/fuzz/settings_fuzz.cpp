// The settings database opener: arbitrary bytes as settings.db. Whatever the
// file holds, open() must end with a working store: the keys of a readable
// database, or defaults with the rejected file moved aside byte for byte.
// Either way a key written afterwards must be there at the next open.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/store/settings.h"
#include "tests/fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file the opener moved the database to, if any.
fs::path movedAside(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("settings.db.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos &&
        name.find("-shm") == std::string::npos && name.find("-journal") == std::string::npos)
      return e.path();
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = (rf::fuzz::quietLog(), true);
  (void)quiet;
  const fs::path dir = rf::fuzz::scratchDir() / "data";
  fs::remove_all(dir);
  fs::create_directories(dir);
  rf::fuzz::writeFile(dir / "settings.db", data, size);
  const std::string original(reinterpret_cast<const char*>(data), size);

  {
    rf::Settings s;
    RF_FUZZ_CHECK(s.open(dir.string()), "a writable folder keeps the store persistent");
    const fs::path aside = movedAside(dir);
    if (!aside.empty()) RF_FUZZ_CHECK(readAll(aside) == original, "the rejected file is kept as it was");
    s.setInt("fuzz.written", 7);
    s.setString("fuzz.text", "after");
    s.close();
  }
  rf::Settings again;
  RF_FUZZ_CHECK(again.open(dir.string()), "the database written by the store opens again");
  RF_FUZZ_CHECK(again.getInt("fuzz.written") == 7, "a key written after the open is kept");
  RF_FUZZ_CHECK(again.getString("fuzz.text") == "after", "a key written after the open is kept");
  again.close();
  return 0;
}
