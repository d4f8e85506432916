// The settings panel and its sliders (see settings_menu.h).
#include "game/frontend/settings_menu.h"

#include "engine/audio/audio.h"
#include "engine/store/settings.h"
#include "engine/ui/ui.h"
#include "game/frontend/level_selection.h"
#include "game/frontend/menu_manager.h"
#include "game/play/keys.h"

namespace rf::game {

void SettingMenu::OnClick_back() {
  MenuManager::OpenMenu(Menu::MAIN_MENU, &object());
}

void SettingMenu::update() {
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
  Instance = this;
}

void MusicSliderScript::musicVolume() {
  if (MySlider) settings().setFloat(keys::MusicVolume, MySlider->value());
}

void MusicSliderScript::start() {
  Settings& st = settings();
  if (MySlider)
    MySlider->setValue(st.hasKey(keys::MusicVolume) ? st.getFloat(keys::MusicVolume, 1.0f) : 1.0f);
  Instance = this;
}

}  // namespace rf::game
