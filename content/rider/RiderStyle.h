#pragma once
// Per-bike values of the rider: where it sits along the seat, how far it leans forward, where
// its feet rest and what it wears. Keyed by bike style (street, trail, sport, police, pedal) and
// read from content/data/rider.json over built-in values, so a missing or broken file still gives
// a seated rider.
#include <map>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Vector.h"

namespace content {

// The seat values the rider's procedural pose reads.
struct RiderSeat {
    // m along the bike, measured backwards from the bike's origin: x while on a wheelie, y
    // otherwise (the rider's local z is −x or −y).
    engine::Vector2 MaxMin{0.3f, 0.05f};
    // degrees; x is the rider's base forward tilt (y and z unused).
    engine::Vector3 rotationOffset{14, 0, 0};
};

struct RiderStyle {
    RiderSeat seat;
    float chestTilt = 14;  // degrees the chest target leans forward of the rider's up
    // m, bike space, right footpeg (the left one mirrors x): where the ankle rests. Unused by
    // pedal bikes, whose feet rest on the pedals.
    engine::Vector3 footpeg{0.21f, 0.4f, -0.08f};
    engine::Color jacket{0.12f, 0.14f, 0.2f, 1};
    engine::Color trousers{0.16f, 0.17f, 0.2f, 1};
    engine::Color helmet{0.85f, 0.85f, 0.88f, 1};
};

// Style name -> values. Parses `json` (the text of `file`) over the built-in values; a style whose
// entry breaks a rule is logged as an error and keeps all its built-in values.
std::map<std::string, RiderStyle> ParseRiderStyles(const std::string& json,
                                                   const std::string& file = "rider.json");

// The values of one bike style, from the data folder's rider.json (read once); an unknown style
// logs an error and gets the street values.
const RiderStyle& RiderStyleFor(const std::string& style);

// Shorthand for the seat values of a style.
inline const RiderSeat& RiderSeatFor(const std::string& style) {
    return RiderStyleFor(style).seat;
}

}  // namespace content
