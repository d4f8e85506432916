// The front end's look: colours and the few building blocks the splash and
// menu screens share (cards, dimmers, titles, buttons bound by name), on the
// 1280 x 720 reference canvas.
#pragma once

#include <string>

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

inline constexpr Vec2 kCenter{0.5f, 0.5f};
inline constexpr Vec2 kTop{0.5f, 1};
inline constexpr Vec2 kBottom{0.5f, 0};
inline constexpr Vec2 kTopLeft{0, 1};
inline constexpr Vec2 kTopRight{1, 1};
inline constexpr Vec2 kBottomLeft{0, 0};
inline constexpr Vec2 kBottomRight{1, 0};

// A night sky with a sun and a ridge of hills, stretched over `parent`.
Object* scenery(Object* parent, const std::string& name);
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
// The label text of a button made by button().
Text* labelOf(Button* b);

}  // namespace rf::game::look
