#pragma once
// Client -> server, first message of a session: the protocol version again and the client's
// connection data (a proof of lobby membership when the host asks for one). The server admits
// nobody before this message and drops connections that do not send it in time.
#include <vector>

#include "net/protocol/Protocol.h"
#include "net/wire/ByteReader.h"
#include "net/wire/ByteWriter.h"

namespace net {

// Upper bound of the connection data a client may send (bytes).
constexpr uint32_t kMaxConnectionDataBytes = 1024;

struct HelloMessage {
    uint32_t protocolVersion = kProtocolVersion;
    std::vector<uint8_t> connectionData;

    void Write(ByteWriter& w) const {
        w.VarU32(protocolVersion);
        w.VarU32(static_cast<uint32_t>(connectionData.size()));
        w.Bytes(connectionData);
    }
    bool Read(ByteReader& r) {
        uint32_t length = 0;
        std::span<const uint8_t> data;
        if (!r.VarU32(protocolVersion) || !r.VarU32(length)) return false;
        if (length > kMaxConnectionDataBytes) return r.Fail("connection data too long");
        if (!r.Bytes(length, data)) return false;
        connectionData.assign(data.begin(), data.end());
        if (!r.atEnd()) return r.Fail("unexpected bytes after the message");
        return true;
    }
};

}  // namespace net
