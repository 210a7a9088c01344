#pragma once
// Where everything of the riding screen sits, in canvas units (720 units tall; 96 units are
// about 9 mm on a 6.5-inch phone held sideways). Each entry is placed with
// RectTransform::Place(anchor, size, position): the anchor is also the pivot, so the position
// moves the rectangle's corner or edge at that anchor. Everything sits inside the safe area.
//
// The layout is designed on the narrowest screen, 4:3 (960 units wide), and holds every wider
// one: groups are pinned to the corners and the middle of the edges, and the room between them
// grows with the width.
//   top left      minimap, then the options button under it
//   top middle    turn signals, hazard, siren
//   top right     trick choices (2 x 2), then the camera switch under them
//   bottom left   joystick area, or the left and right buttons
//   bottom middle speed, gear and money, the wheelie meter's slot above; the respawn button
//                 above both while the rider is thrown off
//   bottom right  throttle, brake, wheelie, nose wheelie, engine cut-off
//   middle left   the chat (online): between the left column and the middle, above the
//                 joystick and below the band the ad banner takes along the top; on screens
//                 narrower than 16:9 only its button, the panel opening over the middle
#include "engine/core/Vector.h"

namespace content::ridinglayout {

using engine::Vector2;

struct Slot {
    Vector2 anchor;
    Vector2 size;
    Vector2 position;
};

inline constexpr float kMargin = 16;  // units from the safe area's edge

// Top left.
inline constexpr float kMinimapFrame = 220;  // units, the picture's square frame
inline constexpr Slot kMinimap{{0, 1}, {kMinimapFrame, kMinimapFrame}, {kMargin + 4, -kMargin - 4}};
inline constexpr Slot kMinimapRim{{0, 1}, {kMinimapFrame + 8, kMinimapFrame + 8}, {kMargin, -kMargin}};
inline constexpr Slot kOptions{{0, 1}, {kMinimapFrame + 8, 96}, {kMargin, -kMargin - kMinimapFrame - 20}};
// The phone's button, under the options.
inline constexpr Slot kPhone{{0, 1}, {kMinimapFrame + 8, 96}, {kMargin, -kMargin - kMinimapFrame - 20 - 96 - 8}};

// Top middle: four round buttons, 96 units with 8 between; `i` from the left.
inline constexpr Slot Accessory(int i) {
    return {{0.5f, 1}, {96, 96}, {-156.0f + 104.0f * static_cast<float>(i), -kMargin}};
}

// Top right: the trick choices in two rows of two (`i` 0 is "no trick"), the camera below.
inline constexpr Vector2 kTrickSize{120, 96};
inline constexpr Slot Trick(int i) {
    const float column = static_cast<float>(1 - i % 2), row = static_cast<float>(i / 2);
    return {
        {1, 1}, kTrickSize, {-kMargin - column * (kTrickSize.x + 8), -kMargin - row * (kTrickSize.y + 8)}};
}
inline constexpr Slot kCamera{{1, 1}, {120, 96}, {-kMargin, -kMargin - 2 * (kTrickSize.y + 8)}};

// Bottom right, by the control's name.
inline constexpr float kPedal = 128;  // units, the round riding buttons
inline constexpr Slot kBackward{{1, 0}, {kPedal, kPedal}, {-32, 32}};
inline constexpr Slot kForward{{1, 0}, {kPedal, kPedal}, {-32, 186}};
inline constexpr Slot kWheelie{{1, 0}, {kPedal, kPedal}, {-186, 56}};
inline constexpr Slot kNoseWheelie{{1, 0}, {kPedal, kPedal}, {-186, 210}};
inline constexpr Slot kCut{{1, 0}, {100, 100}, {-200, 350}};

// Bottom left.
inline constexpr Slot kLeft{{0, 0}, {kPedal, kPedal}, {32, 46}};
inline constexpr Slot kRight{{0, 0}, {kPedal, kPedal}, {186, 46}};
inline constexpr Slot kJoystick{{0, 0}, {360, 240}, {kMargin, kMargin}};  // below the phone's button

// Bottom middle.
inline constexpr Slot kHud{{0.5f, 0}, {180, 190}, {0, kMargin}};
// Left free for the wheelie meter: a widget placed here never covers a control.
inline constexpr Slot kWheelieMeter{{0.5f, 0}, {180, 44}, {0, kMargin + 190 + 8}};
inline constexpr Slot kRespawn{{0.5f, 0}, {240, 96}, {0, 350}};

// Middle left: the chat panel stretches from the left column's right edge to kChatRightOfMiddle
// short of the middle (clear of the respawn button and the readout), from above the joystick
// to kChatTop (the banner goes no lower than the bottom of the signal row's band: 508 units up).
inline constexpr float kChatLeft = kMargin + kMinimapFrame + 8 + 12;
inline constexpr float kChatBottom = kJoystick.position.y + kJoystick.size.y + 10;
inline constexpr float kChatTop = 496;
inline constexpr float kChatRightOfMiddle = kRespawn.size.x / 2 + 10;
inline constexpr float kChatRow = 96;  // units, the entry field and the send button
// Narrower than this (screens narrower than 16:9) the panel folds behind a button in the room's
// bottom-left corner and opens over the middle of the screen.
inline constexpr float kChatMinWidth = 240;

}  // namespace content::ridinglayout
