#pragma once
// Server -> client, first message of a session: the id the server gave the client.
#include "net/protocol/Protocol.h"
#include "net/wire/ByteReader.h"
#include "net/wire/ByteWriter.h"

namespace net {

struct WelcomeMessage {
    ClientId clientId = 0;
    uint32_t tickRate = 30;  // network ticks per second

    void Write(ByteWriter& w) const {
        w.VarU64(clientId);
        w.VarU32(tickRate);
    }
    bool Read(ByteReader& r) {
        if (!r.VarU64(clientId) || !r.VarU32(tickRate)) return false;
        if (clientId == kServerClientId) return r.Fail("a client cannot be given the server's id");
        if (tickRate < 1 || tickRate > 1000) return r.Fail("tick rate out of range");
        if (!r.atEnd()) return r.Fail("unexpected bytes after the message");
        return true;
    }
};

}  // namespace net
