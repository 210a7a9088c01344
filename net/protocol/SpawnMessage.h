#pragma once
// Server -> client: build an object from a registered template and give it its network identity
// and the current state of its networked components.
#include <span>

#include "engine/core/Quaternion.h"
#include "net/protocol/Protocol.h"
#include "net/wire/ByteReader.h"
#include "net/wire/ByteWriter.h"

namespace net {

struct SpawnMessage {
    enum Flags : uint8_t { PlayerObject = 1, DestroyWithScene = 2 };

    uint64_t objectId = 0;
    uint32_t templateId = 0;
    ClientId owner = kServerClientId;
    bool playerObject = false;
    bool destroyWithScene = false;
    engine::Vector3 position;        // world position of the root (m)
    engine::Quaternion rotation;     // world rotation of the root
    std::span<const uint8_t> state;  // the components' state, read against the built object

    void Write(ByteWriter& w, std::span<const uint8_t> stateBytes) const;
    bool Read(ByteReader& r);
};

}  // namespace net
