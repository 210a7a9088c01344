#pragma once
// The rider's phone in the play scene: the button that opens it and the betting app, a slot
// machine of three columns of falling cards with its bet field, spin button, balance and win
// labels and win banner.
#include <array>
#include <string_view>

#include "engine/core/Engine.h"

namespace content {

namespace phoneparts {
inline constexpr const char* kCanvas = "CelularCanvas";
inline constexpr const char* kOpen = "Celular";    // opens the phone
inline constexpr const char* kApp = "AppCelular";  // the phone with its app
inline constexpr const char* kClose = "FecharCelular";
inline constexpr const char* kMachine = "Maquina";  // carries the controleCartas
inline constexpr const char* kReels = "Rolos";      // parent of the cards
inline constexpr const char* kBet = "Aposta";
inline constexpr const char* kSpin = "Girar";
inline constexpr const char* kSpinMark = "GirarIcone";
inline constexpr const char* kBalance = "Saldo";
inline constexpr const char* kWin = "Ganho";
inline constexpr const char* kBanner = "Vitoria";
}  // namespace phoneparts

// The tag of each card slot: the three paying tags sit on slots 4, 5 and 6.
inline constexpr std::array<std::string_view, 7> kCardTags = {"cereja",    "limao", "sino", "estrela",
                                                              "ferradura", "sete",  "boa"};

// The machine's layout, interface units inside the reels' window, origin at its centre.
struct ReelLayout {
    static constexpr float kPitch = 110;    // between cells and between cards of a column
    static constexpr float kCard = 96;      // side of a card
    static constexpr float kWindow = 330;   // side of the window that shows the cards
    static constexpr float kSpawnY = 216;   // new cards appear here, just above the window
    static constexpr float kTriggerY = 56;  // spawn triggers, between the top and middle rows
    static constexpr float kTriggerHeight = 4;
    static constexpr float kRemoveY = -370;  // the zone that removes cards, below the window
    static float Column(int c) { return (static_cast<float>(c) - 1) * kPitch; }
    static float Row(int r) { return (1 - static_cast<float>(r)) * kPitch; }  // 0 top, 2 bottom
};

// The template of the card in `slot` (0..6), tagged from kCardTags.
engine::Template CardTemplate(int slot);

// Builds the phone on its own canvas; returns the canvas object.
engine::GameObject* BuildPhone();

}  // namespace content
