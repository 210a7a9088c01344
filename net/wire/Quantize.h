#pragma once
// Quantised poses for transform replication.
//
// Positions: each axis as a whole number of 1/512 m (about 2 mm), written as a zigzag
// variable-length integer (3 bytes per axis within about 2 km of the origin).
// Rotations: "smallest three": the largest of the four components is dropped (its sign is made
// positive, since q and -q are the same rotation) and rebuilt from the other three, each stored in
// 10 bits over -1/sqrt(2)..1/sqrt(2); 2 bits name the dropped component. 32 bits in all, good to
// about 0.1 degree.
#include <cstdint>

#include "engine/core/Quaternion.h"
#include "engine/core/Vector.h"

namespace net {

constexpr float kPositionUnitsPerMetre = 512.0f;
// Positions beyond this distance from the origin (m) are clamped.
constexpr float kPositionLimit = 1.0e6f;

struct QuantizedPosition {
    int32_t x = 0, y = 0, z = 0;
    bool operator==(const QuantizedPosition&) const = default;
};

QuantizedPosition QuantizePosition(engine::Vector3 p);
engine::Vector3 DequantizePosition(QuantizedPosition q);

uint32_t QuantizeRotation(engine::Quaternion q);
engine::Quaternion DequantizeRotation(uint32_t packed);

}  // namespace net
