// The window losing focus and the app going to the background, through the
// app's own SDL event pump: nothing stays held, and the stored settings are
// on disk at once (a backgrounded app may be ended without warning).
#include <sqlite3.h>

#include <optional>

#include "engine/input/input.h"
#include "fixture.h"

namespace rf::faults {
namespace {

class AppEvents : public GameTest {
 protected:
  PlatformKind platformKind() const override { return PlatformKind::Events; }

  static void push(const SDL_Event& e) {
    SDL_Event copy = e;
    ASSERT_EQ(SDL_PushEvent(&copy), 1) << SDL_GetError();
  }
  static SDL_Event key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    return e;
  }
  void pumpAndFrame() {
    ASSERT_TRUE(platform_->pumpEvents());
    frames(1);
  }

  // The integer stored on disk under `key` (read over a connection of our own).
  std::optional<int> onDisk(const char* key) const {
    sqlite3* db = nullptr;
    std::optional<int> v;
    if (sqlite3_open_v2(database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
      sqlite3_stmt* st = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT ival FROM settings WHERE key = ?1", -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int(st, 0);
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return v;
  }
};

TEST_F(AppEvents, LosingFocusReleasesWhatWasHeld) {
  Engine::get().loadSceneNow("Menu");
  frames(1);
  for (Uint8 what : {Uint8(SDL_WINDOWEVENT_FOCUS_LOST), Uint8(0)}) {
    SCOPED_TRACE(what ? "focus lost" : "going to the background");
    push(key(SDL_SCANCODE_RIGHT, true));
    pumpAndFrame();
    ASSERT_TRUE(Input::getKey(Key::Right));
    SDL_Event e{};
    if (what) {
      e.type = SDL_WINDOWEVENT;
      e.window.event = what;
      e.window.windowID = SDL_GetWindowID(platform_->window());
    } else {
      e.type = SDL_APP_WILLENTERBACKGROUND;
    }
    push(e);
    pumpAndFrame();
    EXPECT_FALSE(Input::getKey(Key::Right)) << "the key would stay held with nobody on it";
    EXPECT_TRUE(Input::getKeyUp(Key::Right));
    // The key's own release arrives later and changes nothing.
    push(key(SDL_SCANCODE_RIGHT, false));
    pumpAndFrame();
    EXPECT_FALSE(Input::getKey(Key::Right));
  }
}

TEST_F(AppEvents, GoingToTheBackgroundWritesTheSettingsAtOnce) {
  Settings& st = settings();
  ASSERT_TRUE(st.open(dataDir().string()));
  Engine::get().loadSceneNow("Menu");
  frames(1);
  // The background writer saves about once a second: a value it has not
  // written yet (checked) must be on disk as soon as the event is pumped.
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 5) << "the background writer always came first";
    const int value = 1000 + attempt;
    st.setInt("Score", value);
    if (onDisk("Score") == value) continue;  // the writer was quicker this time
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    push(e);
    ASSERT_TRUE(platform_->pumpEvents());
    EXPECT_EQ(onDisk("Score"), value);
    break;
  }
  // Back in the foreground the game carries on and keeps saving.
  SDL_Event e{};
  e.type = SDL_APP_DIDENTERFOREGROUND;
  push(e);
  pumpAndFrame();
  frames(5);
  EXPECT_EQ(scene(), "Menu");
  st.setInt("Score", 7);
  st.close();
  EXPECT_EQ(onDisk("Score"), 7);
}

}  // namespace
}  // namespace rf::faults
