#pragma once
// Sets the target frame rate when created; components that ask for 60 later win.
#include "engine/core/Engine.h"

namespace game {

class FrameRateLimit : public engine::MonoBehaviour {
public:
    enum Limit { nolimit = 0, limit30 = 30, limit60 = 60, limit120 = 120 };
    Limit limit = nolimit;  // frames per second; nolimit leaves the platform's default

    void Awake() override;
};

}  // namespace game
