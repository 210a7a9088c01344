#pragma once
// Framing of control-channel messages: kind byte, body length, body.
#include <cstdint>
#include <span>
#include <vector>

#include "net/protocol/Protocol.h"
#include "net/wire/ByteReader.h"
#include "net/wire/ByteWriter.h"

namespace net {

// Appends one framed message whose body is `body`.
inline void AppendFramed(std::vector<uint8_t>& out, MessageKind kind, std::span<const uint8_t> body) {
    ByteWriter w(out);
    w.U8(static_cast<uint8_t>(kind));
    w.VarU32(static_cast<uint32_t>(body.size()));
    w.Bytes(body);
}

// Reads the next framed message of a packet. Returns false at the end of the packet, or when the
// framing is broken (then `packet.ok()` is false and the rest of the packet cannot be read).
inline bool NextFramed(ByteReader& packet, uint8_t& kind, std::span<const uint8_t>& body) {
    if (!packet.ok() || packet.atEnd()) return false;
    uint32_t length;
    if (!packet.U8(kind) || !packet.VarU32(length)) return false;
    if (length > packet.remaining()) return packet.Fail("a message is longer than its packet");
    return packet.Bytes(length, body);
}

}  // namespace net
