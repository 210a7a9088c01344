#pragma once
// One band of a lobby row's fill indicator: the picture shown while the fill fraction f (players
// over maximum) lies in [min, max], both ends included.
#include <string>

#include "engine/core/Color.h"

namespace game {

struct Picture {
    std::string sprite;  // a registered picture; empty draws the colour
    engine::Color color = engine::Color::white();
};

struct PlayersIndicator {
    float min = 0;  // fill fraction, 0..1
    float max = 1;
    Picture img;

    bool Matches(float f) const { return min <= f && f <= max; }
};

}  // namespace game
