#pragma once
// Changed replicated variables of one networked object: the object id, then one group for each
// component with changes, in ascending component order. A group is the component's index, a bit
// per variable in registration order (bit 0 = first), then the changed values in that order,
// each in its delta form.
#include <span>

#include "net/wire/ByteReader.h"
#include "net/wire/ByteWriter.h"

namespace net {

struct VariableDeltaMessage {
    uint64_t objectId = 0;
    std::span<const uint8_t> groups;  // read against the object's components

    static void WriteGroupHeader(ByteWriter& w, uint32_t behaviourIndex, uint64_t changedMask) {
        w.VarU32(behaviourIndex);
        w.VarU64(changedMask);
    }
    static bool ReadGroupHeader(ByteReader& r, uint32_t& behaviourIndex, uint64_t& changedMask) {
        if (!r.VarU32(behaviourIndex) || !r.VarU64(changedMask)) return false;
        if (changedMask == 0) return r.Fail("a variable group changes nothing");
        return true;
    }

    void WriteHeader(ByteWriter& w) const { w.VarU64(objectId); }
    bool Read(ByteReader& r) {
        if (!r.VarU64(objectId)) return false;
        groups = r.Rest();
        if (groups.empty()) return r.Fail("a variable delta changes nothing");
        return r.ok();
    }
};

}  // namespace net
