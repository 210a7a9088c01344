#pragma once
// Below the bike: the replicated trick selection and the bike's tricks. Only the selected trick's
// object is active; a change of selection (from the owner, arriving on every other peer)
// deactivates the previous trick, which puts the rider back in the normal pose, and activates
// the new one, which then fades in with the bike's pitch by itself.
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "game/rider/Trick.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class TricksController : public net::NetworkBehaviour {
public:
    // Index into `tricks`, -1 for none. Written by the owner.
    net::NetworkVariable<int32_t> Active{this, "Active", -1};
    std::vector<engine::Ref<Trick>> tricks;

    void Start() override;
    void OnDestroy() override;
    void OnChange(int32_t last, int32_t curr);

private:
    Trick* At(int32_t i) const;
    uint64_t listener_ = 0;
    bool subscribed_ = false;
};

}  // namespace game
