// The settings panel: two sliders mirrored into the stored volumes on every
// frame while the panel is shown, the menu music following the music volume
// at once, and the controls panel where the riding keys are rebound.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/input/input.h"

namespace rf {
class Slider;
class Text;
}  // namespace rf

namespace rf::game {

// The riding controls a player can put on other keys, in the panel's order.
struct RidingControl {
  const char* name;        // object names: <name>Key (the key's text), <name>Change (its button)
  const char* label;       // the panel's text
  const char* settingKey;  // the stored setting (keys::KeyAccelerate ...)
  Key key;                 // what the game reads; its name is the default physical key
};
inline constexpr int kRidingControlCount = 5;
extern const std::array<RidingControl, kRidingControlCount> kRidingControls;

// The physical key of each riding control. A stored key counts when it names
// a key other than the back key and no earlier control has it; otherwise the
// control keeps its default, or, when another control took that, the first
// default key left free. Every control ends with a key of its own. Each
// stored value passed over is described in `problems` when given.
std::array<std::string, kRidingControlCount> boundKeys(std::vector<std::string>* problems = nullptr);
// Puts control `index` on `physical`; a control that had it takes the old
// key of `index`. Stores every control's key. "" or the reason it was refused
// (an unknown key, the back key), storing nothing then.
std::string rebind(int index, const std::string& physical);
// Every control back on its default key (the stored keys are removed).
void resetKeyBindings();
// The key map: a riding control's key holds its Key; the other keys of the
// game (Escape, Space, the arrows no control took) hold their own.
std::optional<Key> ridingKeyMap(std::string_view physical);
// Installs ridingKeyMap and logs each stored key that is passed over.
void installKeyBindings();

class SettingMenu : public Component {
 public:
  // Back button: the main panel.
  void OnClick_back();
  // Controls button: the controls panel.
  void OnClick_controls();
  Object* controlsPanel = nullptr;
  // Both sliders into the stored settings, then the menu music's volume.
  void update() override;
};

// The controls panel: each riding control's key with a Change button. Change
// waits for the next key pressed and puts the control on it (Escape or the
// back key cancels); Defaults puts every control back; Back returns to the
// settings panel.
class ControlsMenu : public Component {
 public:
  std::array<Text*, kRidingControlCount> keyTexts{};
  Object* settingPanel = nullptr;

  void OnClick_change(int index);
  void OnClick_defaults();
  void OnClick_back();
  void onEnable() override;
  void onDisable() override;
  void update() override;

 private:
  void show();
  int waiting_ = -1;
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
