// A level file that is missing, truncated or has a field of the wrong type:
// the game logs the file and the field, goes back to the menu, and the stored
// progress stays as it was, in memory and in the database.
#include <nlohmann/json.hpp>

#include "fixture.h"
#include "game/common/keys.h"

namespace rf::faults {
namespace {

using nlohmann::json;
namespace keys = game::keys;

constexpr int kLevel = 3;

// The pointer of the first value for which `match(key, value)` holds, in
// document order; empty when there is none.
template <class Match>
std::string findPointer(const json& j, const std::string& at, Match match) {
  if (j.is_object()) {
    for (auto& [k, v] : j.items()) {
      if (match(at, k, v)) return at + "/" + k;
      if (std::string p = findPointer(v, at + "/" + k, match); !p.empty()) return p;
    }
  } else if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i)
      if (std::string p = findPointer(j[i], at + "/" + std::to_string(i), match); !p.empty()) return p;
  }
  return "";
}

struct Fault {
  const char* name;
  // Writes the faulty level into `file` from the real one; returns the texts
  // the log line must contain besides the file name.
  std::vector<std::string> (*make)(const std::string& real, const fs::path& file);
};

const Fault kFaults[] = {
    {"missing",
     [](const std::string&, const fs::path&) { return std::vector<std::string>{"cannot be read"}; }},
    {"truncated",
     [](const std::string& real, const fs::path& file) {
       writeBytes(file, real.substr(0, real.size() / 2));
       return std::vector<std::string>{"malformed JSON"};
     }},
    {"placement of the wrong type",
     [](const std::string& real, const fs::path& file) {
       json j = json::parse(real);
       std::string p = findPointer(
           j, "", [](const std::string&, const std::string& k, const json&) { return k == "position"; });
       j[json::json_pointer(p)] = "high";
       writeBytes(file, j.dump(1));
       return std::vector<std::string>{p, "expected an array of 3 numbers"};
     }},
    {"component field of the wrong type",
     [](const std::string& real, const fs::path& file) {
       json j = json::parse(real);
       std::string p = findPointer(j, "", [](const std::string& at, const std::string& k, const json& v) {
         return at.find("/components/") != std::string::npos && v.is_number() && k != "type";
       });
       j[json::json_pointer(p)] = "fast";
       writeBytes(file, j.dump(1));
       return std::vector<std::string>{p, "expected"};
     }},
};

class BadLevel : public GameTest {
 protected:
  // content/ through links, with a Levels folder of our own in which level
  // kLevel is the faulty one; returns that file's path.
  fs::path faultyContent(const Fault& f) {
    const fs::path real = contentDir();
    const fs::path copy = dir() / "content";
    fs::create_directories(copy / "Levels");
    for (const auto& e : fs::directory_iterator(real))
      if (e.path().filename() != "Levels") fs::create_symlink(e.path(), copy / e.path().filename());
    const std::string name = "Level_" + std::to_string(kLevel) + ".json";
    for (const auto& e : fs::directory_iterator(real / "Levels"))
      if (e.path().filename() != name) fs::create_symlink(e.path(), copy / "Levels" / e.path().filename());
    mentions_ = f.make(readBytes(real / "Levels" / name), copy / "Levels" / name);
    setContentDir(copy.string());
    clearTemplateCache();
    return copy / "Levels" / name;
  }
  std::vector<std::string> mentions_;
};

TEST_F(BadLevel, IsLoggedWithItsFileAndFieldAndTheMenuComesBackWithProgressKept) {
  for (const Fault& f : kFaults) {
    SCOPED_TRACE(f.name);
    TearDown();
    SetUp();
    Settings& st = settings();
    ASSERT_TRUE(st.open(dataDir().string()));
    st.setInt(keys::Levels, kLevel);
    st.setInt(keys::LevelsUnlocked, 7);
    st.setInt(keys::Score, 250);
    st.setString(keys::Continue, "No");
    st.flush();
    const fs::path file = faultyContent(f);

    Engine::get().loadSceneNow("GamePlay 1");
    seconds(1);

    std::vector<std::string> parts = mentions_;
    parts.push_back(file.filename().string());
    std::vector<std::string> errors = log.errors();
    bool named = false;
    for (const std::string& e : errors) {
      bool all = true;
      for (const std::string& p : parts) all = all && e.find(p) != std::string::npos;
      named = named || all;
    }
    EXPECT_TRUE(named) << "no error line names " << ::testing::PrintToString(parts) << "; log:\n"
                       << log.all();
    EXPECT_EQ(scene(), "Menu") << log.all();

    EXPECT_EQ(st.getInt(keys::Levels), kLevel);
    EXPECT_EQ(st.getInt(keys::LevelsUnlocked), 7);
    EXPECT_EQ(st.getInt(keys::Score), 250);
    st.close();
    Settings stored;
    ASSERT_TRUE(stored.open(dataDir().string()));
    EXPECT_EQ(stored.getInt(keys::Levels), kLevel);
    EXPECT_EQ(stored.getInt(keys::LevelsUnlocked), 7);
    EXPECT_EQ(stored.getInt(keys::Score), 250);
  }
}

}  // namespace
}  // namespace rf::faults
