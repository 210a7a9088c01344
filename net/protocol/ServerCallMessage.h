#pragma once
// Owner -> server: a server-bound call of one networked component, by its numeric id, with its
// parameters in order in their full form.
#include <span>

#include "net/wire/ByteReader.h"
#include "net/wire/ByteWriter.h"

namespace net {

struct ServerCallMessage {
    uint64_t objectId = 0;
    uint32_t behaviourIndex = 0;
    uint32_t callId = 0;
    std::span<const uint8_t> parameters;  // read by the call's own signature

    void WriteHeader(ByteWriter& w) const {
        w.VarU64(objectId);
        w.VarU32(behaviourIndex);
        w.U32(callId);
    }
    bool Read(ByteReader& r) {
        if (!r.VarU64(objectId) || !r.VarU32(behaviourIndex) || !r.U32(callId)) return false;
        parameters = r.Rest();
        return r.ok();
    }
};

}  // namespace net
