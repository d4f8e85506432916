// The settings panel: two sliders mirrored into the stored volumes on every
// frame while the panel is shown, and the menu music following the music
// volume at once.
#pragma once

#include "engine/core/object.h"

namespace rf {
class Slider;
}

namespace rf::game {

class SettingMenu : public Component {
 public:
  // Back button: the main panel.
  void OnClick_back();
  // Both sliders into the stored settings, then the menu music's volume.
  void update() override;
};

class SoundSliderScript : public Component {
 public:
  static inline Ref<SoundSliderScript> Instance;
  Slider* MySlider = nullptr;

  // Stores the slider's value as "SoundVolume".
  void soundVolume();
  // The stored volume onto the slider, or "SoundVolume" = 1 when none is
  // stored (the slider keeps its own value); then Instance.
  void start() override;
};

class MusicSliderScript : public Component {
 public:
  static inline Ref<MusicSliderScript> Instance;
  Slider* MySlider = nullptr;

  // Stores the slider's value as "MusicVolume".
  void musicVolume();
  // The stored volume onto the slider, or 1 when none is stored; then
  // Instance.
  void start() override;
};

}  // namespace rf::game
