#pragma once
// The game's interface look: colours and proportions shared by every widget.
#include "engine/core/Color.h"

namespace engine::ui::theme {

inline constexpr Color kPanel{0.07f, 0.09f, 0.14f, 1};         // dark blue-grey, opaque
inline constexpr Color kPanelBorder{1.0f, 0.55f, 0.1f, 0.9f};  // orange rim
inline constexpr Color kAccent{1.0f, 0.52f, 0.08f, 1};         // orange: buttons, fills
inline constexpr Color kAccentPressed{0.85f, 0.36f, 0.02f, 1};
inline constexpr Color kAccentLight{1.0f, 0.72f, 0.3f, 1};
inline constexpr Color kSecondary{0.16f, 0.62f, 0.95f, 1};  // blue: secondary actions
inline constexpr Color kTrack{0.2f, 0.23f, 0.3f, 1};        // slider track, empty bars
inline constexpr Color kField{0.95f, 0.96f, 0.98f, 1};      // text entry background
inline constexpr Color kFieldText{0.08f, 0.1f, 0.16f, 1};
inline constexpr Color kText{1, 1, 1, 1};
inline constexpr Color kTextDim{0.72f, 0.76f, 0.84f, 1};
inline constexpr Color kDisabled{0.35f, 0.37f, 0.42f, 1};
inline constexpr Color kControlGlass{1, 1, 1, 0.22f};  // riding controls
inline constexpr Color kControlGlassPressed{1, 1, 1, 0.45f};
inline constexpr Color kControlRim{1, 1, 1, 0.75f};

inline constexpr float kCornerRadius = 18;  // units
inline constexpr float kRimWidth = 3;       // units
inline constexpr float kFontSize = 30;      // units

}  // namespace engine::ui::theme
