#pragma once
// On a networked object's template: copies that this app does not own lose the listed components
// and objects (touch controls, the rider's own camera, what only the owning app needs). The
// owner's copy keeps them all.
#include <vector>

#include "engine/core/Engine.h"
#include "net/NetworkBehaviour.h"

namespace game {

class RemoveComponents : public net::NetworkBehaviour {
public:
    std::vector<engine::Ref<engine::Component>> components;
    std::vector<engine::Ref<engine::GameObject>> objects;

    void Start() override;
};

}  // namespace game
