#pragma once
// On a rider's hand: can hold every joint below the hand flat (an open hand), as tricks ask while
// a hand is off the handlebar.
#include <vector>

#include "engine/core/Engine.h"
#include "net/NetworkBehaviour.h"

namespace game {

class HandController : public net::NetworkBehaviour {
public:
    std::vector<engine::Ref<engine::Transform>> fingers;  // every descendant, parents first
    bool isHandOpen = false;

    void Start() override;
    void LateUpdate() override;
    void OpenHands();

private:
    void GetFingers(engine::Transform* t);
};

}  // namespace game
