// The front end's look: colours and the few building blocks the splash and
// menu screens share (cards, dimmers, titles, buttons bound by name), on the
// 1280 x 720 reference canvas.
#pragma once

#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/ui/ui.h"

namespace rf::game::look {

inline constexpr Color kNight{0.06f, 0.08f, 0.15f, 1};
inline constexpr Color kDusk{0.13f, 0.16f, 0.28f, 1};
inline constexpr Color kCard{0.12f, 0.15f, 0.25f, 0.97f};
inline constexpr Color kCardBorder{0.98f, 0.58f, 0.16f, 1};
inline constexpr Color kDim{0.02f, 0.03f, 0.07f, 0.72f};
inline constexpr Color kOrange{0.98f, 0.55f, 0.13f, 1};
inline constexpr Color kBlue{0.2f, 0.45f, 0.9f, 1};
inline constexpr Color kGreen{0.2f, 0.7f, 0.35f, 1};
inline constexpr Color kRed{0.85f, 0.25f, 0.22f, 1};
inline constexpr Color kGrey{0.36f, 0.4f, 0.5f, 1};
inline constexpr Color kGold{1.0f, 0.8f, 0.2f, 1};
inline constexpr Color kSoftText{0.8f, 0.84f, 0.92f, 1};
inline constexpr Color kPurple{0.5f, 0.35f, 0.8f, 1};
inline constexpr Color kInk{0.1f, 0.1f, 0.1f, 1};
// The gameplay dialogs: a lighter dimmer than the menus' (the track stays
// readable under it) and an opaque box, so a dialog opened over another
// panel (continue or skip over the fail panel, the task-failed box over
// "LEVEL FAILED") hides what is under it.
inline constexpr Color kPanelDim{0, 0, 0, 0.6f};
inline constexpr Color kBox{0.10f, 0.13f, 0.20f, 1};
// The translucent backing of the HUD's timer, pause and riding buttons.
inline constexpr Color kShade{0, 0, 0, 0.45f};

// The three medals: 1 bronze, 2 silver, 3 gold.
inline constexpr Color kMedalColors[3] = {
    {0.80f, 0.50f, 0.24f, 1}, {0.80f, 0.83f, 0.88f, 1}, {1.0f, 0.80f, 0.15f, 1}};
inline constexpr const char* kMedalNames[3] = {"Bronze", "Silver", "Gold"};

inline constexpr Vec2 kCenter{0.5f, 0.5f};
inline constexpr Vec2 kTop{0.5f, 1};
inline constexpr Vec2 kBottom{0.5f, 0};
inline constexpr Vec2 kTopLeft{0, 1};
inline constexpr Vec2 kTopRight{1, 1};
inline constexpr Vec2 kBottomLeft{0, 0};
inline constexpr Vec2 kBottomRight{1, 0};

// A night sky with a sun (its child "Sun", centred `sunHeight` units up at
// `sunX` of the width) and a ridge of hills, stretched over `parent`.
Object* scenery(Object* parent, const std::string& name, float sunX = 0.74f, float sunHeight = 345,
                float sunSize = 170);

// On the menu's backdrop: its sun shows only while the main panel is open
// with nothing over it. Every other panel puts text, cards or buttons where
// the sun stands, and a sun seen between them or at a card's edge looks
// like a fault.
class BackdropSun : public Component {
 public:
  Object* sun = nullptr;
  Object* mainPanel = nullptr;
  std::vector<Object*> overlays;  // the main panel's own popups
  void lateUpdate() override;
};
// A stretched, dimming panel that takes the pointer (what lies below cannot
// be pressed).
Object* dimmer(Object* parent, const std::string& name);
// A rounded card with an orange border, centred in `parent`.
Object* card(Object* parent, const std::string& name, Vec2 size, Vec2 position = {});
// A bold title line at the top of `parent`, `fromTop` units down.
Text* title(Object* parent, const std::string& text, float fromTop, float fontSize = 48,
            Color color = kOrange);
// A wrapped text block.
Text* body(Object* parent, const std::string& name, const std::string& text, Vec2 anchor, Vec2 position,
           Vec2 size, float fontSize = 26);
// A button whose click calls `component.method` on `target`, with `arg`.
Button* button(Object* parent, const std::string& name, const std::string& label, Vec2 anchor, Vec2 position,
               Vec2 size, Color color, Object* target, const std::string& component,
               const std::string& method, CallArg arg = {});
// A square cross-promotion tile with a play mark and a caption.
Button* promoTile(Object* parent, const std::string& name, const std::string& caption, Vec2 anchor,
                  Vec2 position, float size, Color color, Object* target, const std::string& component,
                  const std::string& method);
// A medal: a disc of the medal's colour (the Image of the returned object,
// medal 1 bronze, 2 silver, 3 gold) with a darker rim and a raised star, on
// two ribbon tails. setMedal() recolours it. Nothing on it takes the pointer.
Image* medalIcon(Object* parent, const std::string& name, Vec2 anchor, Vec2 position, float size, int medal);
void setMedal(Image* icon, int medal);
// The medal's colour and name; medal 1..3 (others read as bronze).
Color medalColor(int medal);
// The label text of a button made by button().
Text* labelOf(Button* b);

}  // namespace rf::game::look
