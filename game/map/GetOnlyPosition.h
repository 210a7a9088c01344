#pragma once
// Keeps this object at another object's position without taking its rotation (a map camera or
// an icon over the bike that does not turn with it).
#include "engine/core/Engine.h"

namespace game {

class GetOnlyPosition : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> parent;

    void Update() override {
        if (parent) transform()->setPosition(parent->transform()->position());
    }
};

}  // namespace game
