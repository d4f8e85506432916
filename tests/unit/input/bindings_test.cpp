// Physical keys: the key map, releases that follow their press, capture for
// rebinding, and the game-controller mappings file.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/core/files.h"
#include "engine/core/template.h"
#include "engine/input/input.h"

namespace rf {
namespace {

// Key state and key map are global to the process. They are cleared around each test, and an empty
// map brings back the default one, so a test may leave its own map set.
class Bindings : public ::testing::Test {
 protected:
  void SetUp() override { input::reset(); }
  void TearDown() override {
    input::setKeyMap({});
    input::reset();
  }
  // An injected key counts from the next beginFrame. Each helper runs exactly one, so getKeyDown
  // and getKeyUp hold right after it.
  static void press(const char* k) { input::injectPhysicalKey(k, true), input::beginFrame(); }
  static void lift(const char* k) { input::injectPhysicalKey(k, false), input::beginFrame(); }
};

TEST_F(Bindings, AKeyHoldsWhatTheMapSaysAndItsReleaseLetsGoOfThat) {
  press("Right");
  EXPECT_TRUE(Input::getKey(Key::Right)) << "the default map: a key holds its own name";
  lift("Right");
  press("AC Back");
  EXPECT_TRUE(Input::getKey(Key::Escape)) << "Android's back key";
  lift("AC Back");

  // A key for which the map gives nullopt holds nothing, so Right is dead here while Up acts as
  // Right.
  input::setKeyMap([](std::string_view k) -> std::optional<Key> {
    if (k == "Up") return Key::Right;
    return std::nullopt;
  });
  press("Right");
  EXPECT_FALSE(Input::getKey(Key::Right));
  press("Up");
  EXPECT_TRUE(Input::getKeyDown(Key::Right));
  // Under the default map Up would now release Key::Up and leave Key::Right stuck down. The
  // release has to use the key remembered from the press.
  input::setKeyMap({});  // remapped while held
  lift("Up");
  EXPECT_TRUE(Input::getKeyUp(Key::Right)) << "the release lets go of what the press held";
  EXPECT_FALSE(Input::getKey(Key::Up));
}

TEST_F(Bindings, ACapturedKeyHoldsNothingAndIsKeptOnce) {
  input::captureNextKey();
  EXPECT_TRUE(input::capturingKey());
  press("W");
  EXPECT_FALSE(Input::getKey(Key::W));
  EXPECT_FALSE(input::capturingKey());
  // Taking the name also clears it, so a second call finds nothing.
  EXPECT_EQ(input::takeCapturedKey(), "W");
  EXPECT_EQ(input::takeCapturedKey(), std::nullopt);
  lift("W");
  EXPECT_FALSE(Input::getKeyUp(Key::W)) << "its release is swallowed too";
  press("W");
  EXPECT_TRUE(Input::getKeyDown(Key::W)) << "the next press is a key again";
  lift("W");

  input::captureNextKey();
  // After cancelling, the next press goes to the game as usual and no name is kept.
  input::cancelKeyCapture();
  press("A");
  EXPECT_TRUE(Input::getKey(Key::A));
  EXPECT_EQ(input::takeCapturedKey(), std::nullopt);
}

TEST_F(Bindings, AKeyHeldWhenFocusIsLostPressesAgainAfterwards) {
  press("D");
  input::injectReleaseAll();
  input::beginFrame();
  EXPECT_FALSE(Input::getKey(Key::D));
  // D was not lifted in between. If it still counted as held, this press would give no getKeyDown.
  press("D");
  EXPECT_TRUE(Input::getKeyDown(Key::D));
}

TEST(GamepadMappings, TheContentsFileIsAddedToSdlsDatabase) {
  // SDL's controller part must be running before mappings are added or looked up.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  const std::string saved = contentDir();
  // The process id keeps test runs at the same time out of each other's directory.
  auto dir = std::filesystem::temp_directory_path() / ("rf_pads_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  setContentDir(dir.string());
  EXPECT_EQ(input::loadGamepadMappings(), 0) << "no file, nothing added";
  const char* guid = "03000000d0c0a0b0e0f0000001000000";
  // The stream is a temporary that closes at the end of this statement, so the whole file is on
  // disk before it is loaded.
  std::ofstream(dir / input::kGamepadMappingsFile)
      << "# a comment\n"
      << guid << ",Ridge Test Pad,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,platform:Linux,\n";
  // The result counts mappings added, so the comment line does not add to it.
  EXPECT_EQ(input::loadGamepadMappings(), 1);
  char* mapping = SDL_GameControllerMappingForGUID(SDL_JoystickGetGUIDFromString(guid));
  ASSERT_NE(mapping, nullptr);
  EXPECT_NE(std::string(mapping).find("Ridge Test Pad"), std::string::npos) << mapping;
  // SDL allocates the returned string and leaves it to the caller to free with SDL_free.
  SDL_free(mapping);
  setContentDir(saved);
  std::filesystem::remove_all(dir);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
}  // namespace rf
