#pragma once
// Toggles an object from a control, keeping its own state flag `open`.
#include "engine/core/Engine.h"

namespace game {

class buttonChange : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> objetoAlvo;
    bool open = false;

    void changeStatusObject() {
        open = !open;
        if (objetoAlvo) objetoAlvo->SetActive(open);
    }
};

}  // namespace game
