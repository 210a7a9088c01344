#pragma once
// One quantised pose of a networked object's replicated transform, on the motion channel.
//
// Layout: object id (variable-length), one byte of kind (low 3 bits) and sender tick modulo 32
// (high 5 bits), then the position (3 zigzag integers) when the kind carries one, then the
// packed rotation (4 bytes) when the kind carries one.
#include <cstdint>

#include "net/wire/ByteReader.h"
#include "net/wire/ByteWriter.h"
#include "net/wire/Quantize.h"

namespace net {

struct TransformSample {
    enum class Kind : uint8_t {
        Position = 1,  // position changed
        Rotation = 2,  // rotation changed
        Pose = 3,      // both changed
        Rest = 4,      // the object is at rest here (repeated while it rests)
        Teleport = 5,  // jumped: show without interpolating (repeated for a few ticks)
    };

    uint64_t objectId = 0;
    Kind kind = Kind::Pose;
    uint8_t tick = 0;  // sender tick modulo 32
    QuantizedPosition position;
    uint32_t rotation = 0;

    bool hasPosition() const { return kind != Kind::Rotation; }
    bool hasRotation() const { return kind != Kind::Position; }

    void Write(ByteWriter& w) const {
        w.VarU64(objectId);
        w.U8(static_cast<uint8_t>(static_cast<uint8_t>(kind) | (tick & 31) << 3));
        if (hasPosition()) {
            w.VarI32(position.x);
            w.VarI32(position.y);
            w.VarI32(position.z);
        }
        if (hasRotation()) w.U32(rotation);
    }
    bool Read(ByteReader& r) {
        uint8_t b;
        if (!r.VarU64(objectId) || !r.U8(b)) return false;
        uint8_t k = b & 7;
        if (k < 1 || k > 5) return r.Fail("unknown transform sample kind");
        kind = static_cast<Kind>(k);
        tick = b >> 3;
        if (hasPosition() && (!r.VarI32(position.x) || !r.VarI32(position.y) || !r.VarI32(position.z)))
            return false;
        constexpr int64_t kLimit = static_cast<int64_t>(kPositionLimit * kPositionUnitsPerMetre);
        for (int32_t v : {position.x, position.y, position.z})
            if (v > kLimit || v < -kLimit) return r.Fail("transform position out of range");
        if (hasRotation() && !r.U32(rotation)) return false;
        return true;
    }
};

}  // namespace net
