// The Android bridge and the game's use of it: typed calls, the stand-in's
// preferences store, the initializer's call sequence over a run, the
// first-run marker, and the error and missing-object paths.
#include <filesystem>
#include <fstream>

#include "tests/unit/frontend/fixture.h"

namespace rf::test {
namespace {

namespace fs = std::filesystem;
using android::AndroidClass;
using android::AndroidError;
using android::ObjectRef;
using android::Value;
namespace standin = android::standin;
using game::AppPreferences;

struct Seen {
  std::string method;
  std::vector<std::string> args;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen() {
  std::vector<Seen> out;
  for (auto& c : standin::initializerCalls()) {
    Seen s{c.method, {}};
    for (auto& a : c.args) s.args.push_back(android::describe(a));
    out.push_back(s);
  }
  return out;
}

ObjectRef preferencesObject() {
  Value act = AndroidClass(standin::kPlayerClass).getStatic("currentActivity");
  return std::get<ObjectRef>(AndroidClass(standin::kPreferencesClass).callStatic("getInstance", {act}));
}

class AndroidBridge : public FrontendTest {};

TEST_F(AndroidBridge, CallsMatchNamesAndExactArgumentTypes) {
  ObjectRef prefs = preferencesObject();
  prefs->call("putInt", {std::string("a"), int32_t{3}});
  EXPECT_EQ(prefs->callAs<int32_t>("getInt", {std::string("a"), int32_t{0}}), 3);
  // A long where Java declares an int is another method, as on Android.
  try {
    prefs->call("putInt", {std::string("a"), int64_t{3}});
    FAIL() << "a long was taken for an int";
  } catch (const AndroidError& e) {
    EXPECT_STREQ(e.what(),
                 "java.lang.NoSuchMethodError: com.ridgeflip.companion.AppPreferences.putInt(String, long)");
  }
  // Reading a key as another type than it was stored with.
  EXPECT_THROW(prefs->call("getString", {std::string("a"), std::string()}), AndroidError);
  EXPECT_THROW(AndroidClass("com.nowhere.Missing"), AndroidError);
  EXPECT_THROW(AndroidClass(standin::kPlayerClass).getStatic("noSuchField"), AndroidError);
}

TEST_F(AndroidBridge, PreferencesStayApartFromStoredSettingsAndPersistOnApply) {
  fs::path dir = fs::temp_directory_path() / ("rf_prefs_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "android_prefs.json").string();
  standin::setPreferencesFile(file);
  newRun();

  AppPreferences::SetInt("n", 7);
  AppPreferences::SetFloat("f", 0.5f);
  AppPreferences::SetString("s", "text");
  EXPECT_FALSE(settings().hasKey("n")) << "the Android store is not the game's";
  EXPECT_FALSE(fs::exists(file)) << "nothing is written before apply";
  AppPreferences::Save();

  newRun();  // a new process reads what was applied
  EXPECT_EQ(AppPreferences::GetInt("n"), 7);
  EXPECT_FLOAT_EQ(AppPreferences::GetFloat("f"), 0.5f);
  EXPECT_EQ(AppPreferences::GetString("s"), "text");
  EXPECT_TRUE(AppPreferences::HasKey("s"));
  AppPreferences::DeleteKey("s");
  EXPECT_FALSE(AppPreferences::HasKey("s"));
  EXPECT_EQ(AppPreferences::GetInt("absent", 4), 4);

  // A damaged file is moved aside, named in the log, and the run goes on empty.
  std::ofstream(file) << "{ not json";
  newRun();
  EXPECT_EQ(AppPreferences::GetInt("n"), 0);
  EXPECT_EQ(log_.count("moved aside"), 1);
  bool aside = false;
  for (auto& f : fs::directory_iterator(dir))
    aside |= f.path().filename().string().rfind("android_prefs.json.corrupt-", 0) == 0;
  EXPECT_TRUE(aside);
  fs::remove_all(dir);
  standin::setPreferencesFile("");
}

TEST_F(AndroidBridge, InitializerHearsEachSceneOnceAndTheSetUpCalls) {
  Engine& e = Engine::get();
  e.loadSceneNow(0);  // the splash carries UseOfPrefListner
  const std::vector<Seen> atStart = {{"CurrentLoadedScene", {"GameActivity", "Splash", "-2", "-2"}},
                                     {"SetHandler", {"GameActivity"}}};
  EXPECT_EQ(seen(), atStart);
  seconds(1.02);
  ASSERT_EQ(seen().size(), 4u);
  EXPECT_EQ(seen()[2], (Seen{"updateWaitTime", {"2600"}}));
  EXPECT_EQ(std::get<int64_t>(standin::initializerCalls()[2].args[0]), 2600) << "a long, as Java declares it";
  EXPECT_EQ(seen()[3], (Seen{"SetHandler", {"GameActivity"}}));
  seconds(2);
  EXPECT_EQ(seen().size(), 6u) << "SetHandler at 2 s and 3 s";

  standin::clearInitializerCalls();
  e.loadSceneNow("Menu");
  e.loadSceneNow("GamePlay 1");
  seconds(5);
  const std::vector<Seen> later = {{"CurrentLoadedScene", {"GameActivity", "Menu", "-2", "-2"}},
                                   {"CurrentLoadedScene", {"GameActivity", "GamePlay 1", "-2", "-2"}}};
  EXPECT_EQ(seen(), later);

  // The splash shown again builds a second copy, which removes itself: still
  // one notice per load.
  standin::clearInitializerCalls();
  e.loadSceneNow(0);
  frames(1);
  EXPECT_EQ(seen().size(), 1u);
  EXPECT_EQ(log_.count("Android initializer: updateWaitTime"), 1) << "sent once per run";
}

TEST_F(AndroidBridge, FirstRunMarkerIsWrittenOnceAndApplied) {
  Engine::get().loadSceneNow(0);
  EXPECT_EQ(AppPreferences::GetInt("isSavedStatistis"), 1);
  EXPECT_EQ(log_.count("putInt(isSavedStatistis, 1)"), 1);
  EXPECT_EQ(log_.count("Android preferences: apply"), 1);

  // A later run that finds the marker writes nothing.
  Engine::get().reset();
  game::forgetProcessState();
  Engine::get().loadSceneNow(0);
  EXPECT_EQ(log_.count("putInt(isSavedStatistis"), 1);
  EXPECT_EQ(log_.count("Android preferences: apply"), 1);
}

TEST_F(AndroidBridge, MissingInitializerSkipsItsCallsAndTheGameGoesOn) {
  standin::setInitializerPresent(false);
  Engine::get().loadSceneNow(0);
  seconds(4);
  Engine::get().loadSceneNow("Menu");
  frames(2);
  EXPECT_TRUE(standin::initializerCalls().empty());
  EXPECT_EQ(log_.count("no Android initializer"), 1) << "said once, not at every call";
  EXPECT_EQ(AppPreferences::GetInt("isSavedStatistis"), 1) << "the preferences are there all the same";
  EXPECT_EQ(Engine::get().activeSceneName(), "Menu");
}

TEST_F(AndroidBridge, AnAndroidErrorEndsOnlyItsOwnStep) {
  Engine::get().loadSceneNow(0);
  standin::clearInitializerCalls();
  standin::raiseOnNext("updateWaitTime");
  seconds(3.02);
  // The 1 s step stopped at its first call (its SetHandler skipped); the
  // 2 s and 3 s steps ran.
  const std::vector<Seen> want = {{"SetHandler", {"GameActivity"}}, {"SetHandler", {"GameActivity"}}};
  EXPECT_EQ(seen(), want);
  EXPECT_EQ(log_.count("UseOfPrefListner.SetWaitTimer ended by an error of the Android side"), 1);

  // A failing scene notice does not stop the next one.
  standin::raiseOnNext("CurrentLoadedScene");
  Engine::get().loadSceneNow("Menu");
  Engine::get().loadSceneNow("GamePlay 1");
  ASSERT_FALSE(seen().empty());
  EXPECT_EQ(seen().back(), (Seen{"CurrentLoadedScene", {"GameActivity", "GamePlay 1", "-2", "-2"}}));
}

}  // namespace
}  // namespace rf::test
