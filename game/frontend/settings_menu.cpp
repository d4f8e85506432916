// The settings panel and its sliders (see settings_menu.h).
#include "game/frontend/settings_menu.h"

#include <algorithm>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/common/keys.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/menu_manager.h"

namespace rf::game {

// The position in this table is the control's index in rebind(), in OnClick_change() and in
// keyTexts, so a reordering must reach all of them. It also decides who wins when two controls
// have the same stored key.
const std::array<RidingControl, kRidingControlCount> kRidingControls = {{
    {"Accelerate", "Accelerate", keys::KeyAccelerate, Key::Right},
    {"Brake", "Brake", keys::KeyBrake, Key::S},
    {"LeanBack", "Lean back", keys::KeyLeanBack, Key::A},
    {"LeanForward", "Lean forward", keys::KeyLeanForward, Key::D},
    {"Jump", "Jump", keys::KeyJump, Key::W},
}};

namespace {

constexpr const char* kWaiting = "Press a key";

// Escape and Android's back key stay the back key: no control goes there.
bool isBackKey(std::string_view physical) {
  return physical == "Escape" || physical == "AC Back";
}

}  // namespace

std::array<std::string, kRidingControlCount> boundKeys(std::vector<std::string>* problems) {
  Settings& st = settings();
  std::array<std::string, kRidingControlCount> bound;
  // Searches the live array, so each key handed out below counts as taken at once.
  auto taken = [&](const std::string& k) { return std::find(bound.begin(), bound.end(), k) != bound.end(); };
  for (int i = 0; i < kRidingControlCount; ++i) {
    const RidingControl& c = kRidingControls[static_cast<size_t>(i)];
    if (!st.hasKey(c.settingKey)) continue;
    std::string k = st.getString(c.settingKey, "");
    std::string why = !input::isPhysicalKey(k) ? "not a key"
                      : isBackKey(k)           ? "the back key"
                      : taken(k)               ? "already another control's key"
                                               : "";
    if (why.empty())
      bound[static_cast<size_t>(i)] = k;
    else if (problems)
      problems->push_back(std::string(c.settingKey) + " \"" + k + "\": " + why);
  }
  // Defaults are given out only after all stored keys are placed, or a default could take a key
  // that a later control has stored. If only Brake is stored, as "A", Lean back finds its own A
  // taken and gets S, the first default left free. Five defaults for five controls mean one is
  // free for whichever control still lacks a key.
  for (int i = 0; i < kRidingControlCount; ++i) {
    std::string& k = bound[static_cast<size_t>(i)];
    if (!k.empty()) continue;
    std::string own = input::keyName(kRidingControls[static_cast<size_t>(i)].key);
    if (!taken(own)) {
      k = own;
      continue;
    }
    for (const RidingControl& c : kRidingControls)
      if (!taken(input::keyName(c.key))) {
        k = input::keyName(c.key);
        break;
      }
  }
  return bound;
}

std::string rebind(int index, const std::string& physical) {
  if (index < 0 || index >= kRidingControlCount) return "no riding control " + std::to_string(index);
  if (!input::isPhysicalKey(physical)) return "\"" + physical + "\" is not a key";
  if (isBackKey(physical)) return "\"" + physical + "\" is the back key";
  auto bound = boundKeys();
  auto other = std::find(bound.begin(), bound.end(), physical);
  // The other control gets the old key before that key is overwritten. With Brake on S and Jump on
  // W, putting Jump on S moves Brake to W. Choosing the key a control already has changes nothing.
  if (other != bound.end()) *other = bound[static_cast<size_t>(index)];
  bound[static_cast<size_t>(index)] = physical;
  // All five are written, not just the changed one: a swap alters two, and keys that were defaults
  // or replacements become stored ones, so the next boundKeys() returns this same set.
  for (int i = 0; i < kRidingControlCount; ++i)
    settings().setString(kRidingControls[static_cast<size_t>(i)].settingKey, bound[static_cast<size_t>(i)]);
  return "";
}

void resetKeyBindings() {
  for (const RidingControl& c : kRidingControls) settings().deleteKey(c.settingKey);
}

std::optional<Key> ridingKeyMap(std::string_view physical) {
  // Read afresh from the settings on each call, so a rebind takes effect without installing the
  // map again. Bound keys are tried first, so a control placed on Space takes that key over.
  auto bound = boundKeys();
  for (int i = 0; i < kRidingControlCount; ++i)
    if (bound[static_cast<size_t>(i)] == physical) return kRidingControls[static_cast<size_t>(i)].key;
  if (physical == "AC Back") return Key::Escape;
  std::optional<Key> own = input::keyByName(physical);
  if (!own) return std::nullopt;
  // With Jump moved from W to another key, and W given to no control, W must report nothing;
  // passing it through as Key::W would still make the bike jump.
  for (const RidingControl& c : kRidingControls)
    if (c.key == *own) return std::nullopt;  // that control is on another key now
  return own;
}

void installKeyBindings() {
  input::setKeyMap(ridingKeyMap);
  std::vector<std::string> problems;
  boundKeys(&problems);
  for (const std::string& p : problems)
    log::error("controls: stored " + p + "; the control keeps another key");
}

// ---------------------------------------------------------------- panels

void SettingMenu::OnClick_back() {
  MenuManager::OpenMenu(Menu::MAIN_MENU, &object());
}

void SettingMenu::OnClick_controls() {
  if (!controlsPanel) return;
  controlsPanel->setActive(true);
  object().setActive(false);
}

void ControlsMenu::OnClick_change(int index) {
  if (index < 0 || index >= kRidingControlCount) return;
  // Only one control waits at a time: pressing Change on another row moves the prompt there, and
  // show() puts the first row's key back.
  waiting_ = index;
  input::captureNextKey();
  show();
}

void ControlsMenu::OnClick_defaults() {
  // Without the cancel, a key pressed later would still be caught for a wait that is over.
  input::cancelKeyCapture();
  waiting_ = -1;
  resetKeyBindings();
  show();
}

void ControlsMenu::OnClick_back() {
  input::cancelKeyCapture();
  waiting_ = -1;
  if (settingPanel) settingPanel->setActive(true);
  object().setActive(false);
}

void ControlsMenu::onEnable() {
  waiting_ = -1;
  show();
}

void ControlsMenu::onDisable() {
  // Covers the panel being hidden in mid-wait by something other than its own Back button, which
  // has already cleared waiting_.
  if (waiting_ >= 0) input::cancelKeyCapture();
  waiting_ = -1;
}

void ControlsMenu::update() {
  // Escape leaves the panel only when no control is waiting. During a wait it arrives as the
  // captured key instead, and just ends the wait.
  if (waiting_ < 0) {
    if (Input::getKeyDown(Key::Escape)) OnClick_back();
    return;
  }
  std::optional<std::string> k = input::takeCapturedKey();
  if (!k) return;
  if (!isBackKey(*k)) {
    // A refused key leaves the stored bindings as they were, and show() then replaces the prompt
    // with the old key.
    if (std::string error = rebind(waiting_, *k); !error.empty()) log::warning("controls: " + error);
  }
  waiting_ = -1;
  show();
}

void ControlsMenu::show() {
  auto bound = boundKeys();
  for (int i = 0; i < kRidingControlCount; ++i)
    if (Text* t = keyTexts[static_cast<size_t>(i)])
      t->setText(i == waiting_ ? kWaiting : bound[static_cast<size_t>(i)]);
}

void SettingMenu::update() {
  // The sliders are stored first, so the music volume read below is this frame's value. Both
  // instances stay null until their start() has run.
  if (SoundSliderScript* s = SoundSliderScript::Instance.get()) s->soundVolume();
  if (MusicSliderScript* m = MusicSliderScript::Instance.get()) m->musicVolume();
  if (LeveUnlocking* l = LeveUnlocking::Instant.get())
    if (AudioSource* src = l->music()) src->setVolume(settings().getFloat(keys::MusicVolume, 1.0f));
}

void SoundSliderScript::soundVolume() {
  if (MySlider) settings().setFloat(keys::SoundVolume, MySlider->value());
}

// A volume stored with another type (an edited store) reads as full volume,
// as a missing one does, rather than as silence.
void SoundSliderScript::start() {
  Settings& st = settings();
  if (st.hasKey(keys::SoundVolume)) {
    if (MySlider) MySlider->setValue(st.getFloat(keys::SoundVolume, 1.0f));
  } else {
    st.setFloat(keys::SoundVolume, 1);
  }
  // Set last on purpose: SettingMenu::update() copies the slider into the store through Instance,
  // and doing so before the stored volume is on the slider would overwrite it.
  Instance = this;
}

void MusicSliderScript::musicVolume() {
  if (MySlider) settings().setFloat(keys::MusicVolume, MySlider->value());
}

void MusicSliderScript::start() {
  Settings& st = settings();
  if (MySlider)
    MySlider->setValue(st.hasKey(keys::MusicVolume) ? st.getFloat(keys::MusicVolume, 1.0f) : 1.0f);
  // Last for the same reason as in the sound slider. A missing volume is not stored here; the
  // panel's next update writes it from the slider.
  Instance = this;
}

}  // namespace rf::game
