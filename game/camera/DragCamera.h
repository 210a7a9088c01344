#pragma once
// Orbits the workshop's free-look rig with a finger dragged across the middle third of the
// screen. The rig's horizontal axis takes (x − previous x) × 0.3 as this step's input, so the
// orbit follows the finger and stops when it stops or lifts.
#include <optional>

#include "engine/core/Engine.h"
#include "engine/ui/FreeLookCamera.h"

namespace game {

class DragCamera : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::FreeLookCamera> rig;  // the workshop's rig
    std::optional<float> lastX;                   // px, the previous touch's horizontal position

    void FixedUpdate() override;
};

}  // namespace game
