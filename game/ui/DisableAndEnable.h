#pragma once
// A self-hiding message: every time its object is shown, it hides itself `time` seconds of game
// time later (a stopped game time keeps it shown).
#include "engine/core/Engine.h"

namespace game {

class DisableAndEnable : public engine::MonoBehaviour {
public:
    const float time = 1;  // s of game time

    void OnEnable() override;

private:
    engine::Routine HideLater();
};

}  // namespace game
