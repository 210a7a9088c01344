/*
 * Writes and reads the body of a spawn message in one field order that both methods must keep in
 * step, with the component state last because it has no length of its own.
 */
#include "net/protocol/SpawnMessage.h"

#include <cmath>

#include "net/wire/ValueCodec.h"

namespace net {

void SpawnMessage::Write(ByteWriter& w, std::span<const uint8_t> stateBytes) const {
    w.VarU64(objectId);
    w.VarU32(templateId);
    w.VarU64(owner);
    w.U8((playerObject ? PlayerObject : 0) | (destroyWithScene ? DestroyWithScene : 0));
    ValueCodec<engine::Vector3>::Write(w, position);
    ValueCodec<engine::Quaternion>::Write(w, rotation);
    w.Bytes(stateBytes);
}

bool SpawnMessage::Read(ByteReader& r) {
    uint8_t flags;
    if (!r.VarU64(objectId) || !r.VarU32(templateId) || !r.VarU64(owner) || !r.U8(flags)) return false;
    if (objectId == 0) return r.Fail("object id 0 is not valid");
    // The known bits add up to 3, so a byte of 5 leaves 4 and is refused.
    if (flags & ~(PlayerObject | DestroyWithScene)) return r.Fail("unknown spawn flags");
    playerObject = flags & PlayerObject;
    destroyWithScene = flags & DestroyWithScene;
    if (!ValueCodec<engine::Vector3>::Read(r, position) || !ValueCodec<engine::Quaternion>::Read(r, rotation))
        return false;
    // A slightly wrong length is scaled away: (0, 0, 0, 1.2) becomes (0, 0, 0, 1).
    float len = std::sqrt(engine::Quaternion::Dot(rotation, rotation));
    if (len < 0.5f || len > 1.5f) return r.Fail("spawn rotation is not a unit quaternion");
    rotation = {rotation.x / len, rotation.y / len, rotation.z / len, rotation.w / len};
    state = r.Rest();
    return r.ok();
}

}  // namespace net
