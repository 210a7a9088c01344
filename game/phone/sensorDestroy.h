#pragma once
// A zone of the slot machine that removes the cards that enter it.
#include "engine/core/Engine.h"

namespace game {

class sensorDestroy : public engine::MonoBehaviour {
public:
    bool status = true;  // the zone removes cards

    void OnTriggerEnter2D(engine::Collider2D& other) override;
};

}  // namespace game
