#pragma once
// Marks one line of the chat list; it has no data and no behaviour of its own.
#include "engine/core/Engine.h"

namespace game {

class TextBox : public engine::MonoBehaviour {
public:
    void Start() override {}
    void Update() override {}
};

}  // namespace game
