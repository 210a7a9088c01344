#pragma once
// Server -> client: the object is gone; the client destroys its copy.
#include "net/wire/ByteReader.h"
#include "net/wire/ByteWriter.h"

namespace net {

struct DespawnMessage {
    uint64_t objectId = 0;

    void Write(ByteWriter& w) const { w.VarU64(objectId); }
    bool Read(ByteReader& r) {
        if (!r.VarU64(objectId)) return false;
        if (!r.atEnd()) return r.Fail("unexpected bytes after the message");
        return true;
    }
};

}  // namespace net
