#pragma once
// Shows or hides the object a control passes to it.
#include "engine/core/Engine.h"

namespace game {

class AbrirFechar : public engine::MonoBehaviour {
public:
    void showIt(engine::GameObject* obj) {
        if (obj) obj->SetActive(true);
    }
    void hideIt(engine::GameObject* obj) {
        if (obj) obj->SetActive(false);
    }
};

}  // namespace game
