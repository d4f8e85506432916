// The level selection and level unlocking (see level_selection.h).
#include "game/frontend/level_selection.h"

#include <algorithm>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/audio/audio.h"
#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/ads/requests.h"
#include "game/bike/sound_manager.h"
#include "game/common/config.h"
#include "game/common/keys.h"
#include "game/frontend/frontend_state.h"
#include "game/frontend/look.h"
#include "game/frontend/menu_manager.h"
#include "game/play/game_controller.h"
#include "game/play/run_clock.h"

namespace rf::game {

// ---------------------------------------------------------------- worlds

namespace {

// Shows the state of the level buttons, starts the chosen level and looks after the lock overlays
// and the menu music. Each time the selection panel is enabled, showRecords and showWorlds walk
// the buttons by name, create a label or badge when it is first needed and reuse it afterwards.
// World ids come from the level files through levelTheme, which caches them in the front-end
// state. The two components do not call each other: unlock count, records, chosen level and track
// choice pass through the settings store.
const World kWorlds[] = {
    {"dunes", "Dunes", {0.80f, 0.52f, 0.22f, 1}},         {"hills", "Green Hills", {0.25f, 0.60f, 0.30f, 1}},
    {"docks", "Docks & Yards", {0.28f, 0.45f, 0.62f, 1}}, {"canyon", "Canyon", {0.72f, 0.32f, 0.22f, 1}},
    {"snow", "Snow", {0.45f, 0.66f, 0.85f, 1}},           {"dusk", "Dusk", {0.48f, 0.30f, 0.70f, 1}},
};

// Reads a level file's root fields up to its children, for "theme": a
// string at the root. Stops at the root's "children" (the level builder
// writes its root fields first), so it parses little of a large file.
class ThemeReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::string theme;
  bool bad = false;  // "theme" is not a string
  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  bool number_float(number_float_t, const string_t&) override { return value(); }
  bool string(string_t& v) override {
    // Depth 1 is the inside of the root object, so a "theme" deeper in the file is ignored. In
    // {"size":{"theme":"snow"},"theme":"dusk"} the first one is met at depth 2 and skipped, and
    // "dusk" is taken.
    if (depth_ == 1 && atTheme_) {
      theme = v;
      // Returning false is how a SAX handler ends the parse; the caller looks at theme and bad,
      // not at the parser's result.
      return false;  // found: stop
    }
    return value();
  }
  bool binary(binary_t&) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  bool key(string_t& k) override {
    if (depth_ != 1) return true;
    if (k == "children") return false;
    // Set anew at each root key, so the flag holds only for the value that directly follows
    // "theme".
    atTheme_ = k == "theme";
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // Shared by every value that is not a usable text: under the root's "theme" it marks the file as
  // wrong, anywhere else it lets the parse go on.
  bool value() {
    if (depth_ == 1 && atTheme_) {
      bad = true;
      return false;
    }
    return true;
  }
  // Objects and arrays both count as one level, so open and close must stay paired for the depth
  // test to hold.
  bool open() {
    if (depth_ == 1 && atTheme_) {
      bad = true;
      return false;
    }
    ++depth_;
    return true;
  }
  bool close() {
    --depth_;
    return true;
  }
  int depth_ = 0;
  bool atTheme_ = false;
};

}  // namespace

const World* worldOf(const std::string& id) {
  // Compares the characters, not the pointers. The result points into the constant table, so it
  // stays valid for the whole run.
  for (const World& w : kWorlds)
    if (id == w.id) return &w;
  return nullptr;
}

const std::string& levelTheme(int index) {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string none;
  if (index < 0 || index >= 30) return none;
  auto& themes = frontendState().levelThemes;
  auto& read = frontendState().levelThemeRead;
  if (!read[index]) {
    // Marked before the file is opened, so a missing or wrong file is tried and logged once per
    // run and not each time the panel is shown.
    read[index] = true;
    // The file name uses the 0-based index while the messages use the player's number: index 0 is
    // Level_0.json and "level 1".
    const std::string file = "Levels/Level_" + std::to_string(index) + ".json";
    std::string text, why;
    if (!files::tryRead(file, text, why)) {
      log::warning("level selection: " + why + "; level " + std::to_string(index + 1) + " shows no world");
      return none;
    }
    ThemeReader r;
    nlohmann::json::sax_parse(text, &r);
    if (r.bad)
      log::warning("level selection: " + files::pathOf(file) + ": \"theme\" is not a text; no world shown");
    else if (!r.theme.empty() && !worldOf(r.theme))
      log::warning("level selection: " + files::pathOf(file) + ": unknown world \"" + r.theme +
                   "\" (dunes, hills, docks, canyon, snow or dusk); no world shown");
    // Only known ids are kept, so a non-empty result can be passed to worldOf without a further
    // check.
    if (worldOf(r.theme)) themes[index] = r.theme;
  }
  return themes[index];
}

// ---------------------------------------------------------------- lSelectionMenu

void lSelectionMenu::awake() {
  Instance = this;
}

void lSelectionMenu::onEnable() {
  showRecords();
  showWorlds();
}

void lSelectionMenu::showRecords() {
  Settings& st = settings();
  const int unlocked = st.getInt(keys::LevelsUnlocked);
  for (int level = 1; level <= 30; ++level) {
    Object* b = object().findChild("Level" + std::to_string(level));
    if (!b) continue;
    const std::string n = std::to_string(level);
    // With 3 levels unlocked, level 3 gives 2 < 3 and is open, while level 4 gives 3 < 3 and stays
    // closed.
    const bool open = level - 1 < unlocked;
    // A stored time of zero or less counts as no time.
    const bool timed = open && st.hasKey(bestTimeKey(level)) && st.getFloat(bestTimeKey(level)) > 0;
    const int medal = open ? st.getInt(medalKey(level)) : 0;
    const bool medalled = medal >= 1 && medal <= 3;
    Object* best = b->findChild("LevelBest" + n);
    if (timed && !best) {
      // Along the button's bottom edge, under the level number.
      Text* t = ui::makeText(b, "LevelBest" + n, "", {0.5f, 0}, {0, 13}, {90, 22}, 18, Color::white());
      t->fontStyle = FontStyle::Bold;
      t->outlineWidth = 2;
      t->setRaycastTarget(false);
      best = &t->object();
    }
    if (best) {
      // An existing label is hidden, not destroyed, when its level has no time to show, so it can
      // come back later.
      best->setActive(timed);
      if (timed) best->get<Text>()->setText(runTimeText(st.getFloat(bestTimeKey(level))));
    }
    Object* badge = b->findChild("LevelMedal" + n);
    if (medalled && !badge)  // the medal, in its colour, in the top right corner
      badge = &look::medalIcon(b, "LevelMedal" + n, {1, 1}, {-19, -20}, 40, medal)->object();
    if (badge) {
      badge->setActive(medalled);
      // Recoloured on every refresh, since a reused badge may still show an earlier medal.
      if (medalled) look::setMedal(badge->get<Image>(), medal);
    }
  }
}

void lSelectionMenu::showWorlds() {
  for (int level = 1; level <= 30; ++level) {
    Object* b = object().findChild("Level" + std::to_string(level));
    if (!b) continue;
    const World* w = worldOf(levelTheme(level - 1));
    const std::string name = "LevelWorld" + std::to_string(level);
    Object* caption = b->findChild(name);
    if (w && !caption) {
      // Under the button, where the lock overlay leaves it readable too.
      Text* t = ui::makeText(b, name, "", {0.5f, 0}, {0, -12}, {106, 20}, 15, look::kSoftText);
      t->wrap = false;
      t->setRaycastTarget(false);
      caption = &t->object();
    }
    if (caption) {
      caption->setActive(w != nullptr);
      if (w) {
        // The longest names a size smaller, so neighbours never touch.
        Text* t = caption->get<Text>();
        t->setText(w->name);
        // "Green Hills" has exactly 11 characters and keeps size 15; "Docks & Yards" has 13 and
        // drops to 13.
        t->fontSize = std::string_view(w->name).size() > 11 ? 13 : 15;
      }
    }
    // An unlocked button takes the world's colour (a locked one is covered).
    if (w)
      if (Image* img = b->get<Image>()) img->setColor(w->color);
  }
}

void lSelectionMenu::OnClick_level(int levelNo) {
  invoke<&lSelectionMenu::InvokeIntersAd>(1);
  playClickSound();
  // Stored 0-based, unlike the button names and record keys, which count from 1.
  settings().setInt(keys::Levels, levelNo);
  // A practice ride chosen earlier leaves its template set, so it has to be cleared before a real
  // level is loaded.
  GameController::levelTemplateOverride.clear();
  MenuManager::OpenMenu(Menu::LOADING, &object());
}

void lSelectionMenu::OnClick_practice() {
  playClickSound();
  // The stored level is left as it was; only the override tells the ride apart.
  GameController::levelTemplateOverride = GameController::kPracticeTemplate;
  MenuManager::OpenMenu(Menu::LOADING, &object());
}

void lSelectionMenu::InvokeIntersAd() {
  requestAd("ShowInterstitial");
}

void lSelectionMenu::OnClick_back() {
  playClickSound();
  MenuManager::OpenMenu(Menu::MAIN_MENU, &object());
}

void lSelectionMenu::inActiveLvlSelection() {
  MenuManager::OpenMenu(Menu::MAIN_MENU, &object());
}

void lSelectionMenu::openCrossPromo(int button) {
  openConfiguredAddress(frontendConfig().levelSelectionCrossPromo(button),
                        "level selection's cross-promotion button " + std::to_string(button));
}

void lSelectionMenu::OnClick_CusomeAd1() {
  openCrossPromo(1);
}
void lSelectionMenu::OnClick_CusomeAd2() {
  openCrossPromo(2);
}
void lSelectionMenu::OnClick_CusomeAd3() {
  openCrossPromo(3);
}
void lSelectionMenu::OnClick_CusomeAd4() {
  openCrossPromo(4);
}

// ---------------------------------------------------------------- LeveUnlocking

AudioSource* LeveUnlocking::music() const {
  return object().get<AudioSource>();
}

void LeveUnlocking::awake() {
  Settings& st = settings();
  AudioSource* src = music();
  SoundManager* sm = SoundManager::Instance.get();
  if (st.hasKey(keys::Soundtype)) {
    SoundChanger = st.getInt(keys::Soundtype);
    // Choice 1 keeps the source's own clip, the track heard for 1.
    if (SoundChanger == 2 && src && sm) {
      // Choice 2 stands for MenuSound1, matching what MenuSound1Change stores after it starts that
      // clip. Without a source or a sound manager the choice is still remembered.
      src->setClip(sm->MenuSound1);
      src->play();
    }
  } else {
    st.setInt(keys::Soundtype, 1);
    SoundChanger = 1;
  }
  // Full volume applies only when nothing is stored; a stored 0 keeps the music silent.
  if (src) src->setVolume(st.hasKey(keys::MusicVolume) ? st.getFloat(keys::MusicVolume, 1.0f) : 1.0f);
}

void LeveUnlocking::onEnable() {
  LevelsUnlock(settings().getInt(keys::LevelsUnlocked));
}

void LeveUnlocking::start() {
  Instant = this;
  if (lvlSelectionPanel) lvlSelectionPanel->setActive(false);
  if (mainMenuPanel) mainMenuPanel->setActive(true);
}

void LeveUnlocking::LevelsUnlock(int L) {
  // Limits the count to the overlays that exist: with 30 overlays, 40 hides 30. Zero or a negative
  // count hides none.
  int n = std::min(L, static_cast<int>(LevelsLock.size()));
  for (int i = 0; i < n; ++i)
    if (LevelsLock[static_cast<size_t>(i)]) LevelsLock[static_cast<size_t>(i)]->setActive(false);
}

void LeveUnlocking::MenuSound1Change() {
  log::info("SoundChanger " + std::to_string(SoundChanger));
  AudioSource* src = music();
  SoundManager* sm = SoundManager::Instance.get();
  // Without a source this does nothing, yet the choice below is still switched and stored.
  auto playTrack = [&](const std::shared_ptr<AudioClip>& clip) {
    if (!src) return;
    src->setClip(clip);
    src->play();
  };
  if (SoundChanger == 1) {
    log::info("SoundChanger " + std::to_string(SoundChanger));
    playTrack(sm ? sm->MenuSound1 : nullptr);
    // Set after the clip is chosen, so the number names the track now playing and the next call
    // goes the other way.
    SoundChanger = 2;
    settings().setInt(keys::Soundtype, 2);
  } else if (SoundChanger == 2) {
    log::info("SoundChanger " + std::to_string(SoundChanger));
    playTrack(sm ? sm->MenuSound2 : nullptr);
    SoundChanger = 1;
    settings().setInt(keys::Soundtype, 1);
  }
}

}  // namespace rf::game
