#pragma once
// Changed replicated variables of one networked component: a bit per variable in registration
// order (bit 0 = first), then the changed values in that order, each in its delta form.
#include <span>

#include "net/wire/ByteReader.h"
#include "net/wire/ByteWriter.h"

namespace net {

struct VariableDeltaMessage {
    uint64_t objectId = 0;
    uint32_t behaviourIndex = 0;  // position of the component in the object's networked components
    uint64_t changedMask = 0;
    std::span<const uint8_t> values;  // read against the component's variables

    void WriteHeader(ByteWriter& w) const {
        w.VarU64(objectId);
        w.VarU32(behaviourIndex);
        w.VarU64(changedMask);
    }
    bool Read(ByteReader& r) {
        if (!r.VarU64(objectId) || !r.VarU32(behaviourIndex) || !r.VarU64(changedMask)) return false;
        if (changedMask == 0) return r.Fail("a variable delta changes nothing");
        values = r.Rest();
        return r.ok();
    }
};

}  // namespace net
