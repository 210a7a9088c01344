#pragma once
// The riding readout of the local bike: its speed in km/h and its gear, written to two labels
// every frame. The money label next to them is the economy's own label component.
#include "engine/core/Engine.h"

namespace engine::ui {
class Text;
}

namespace game {

class RidingHud : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Text> speedText;  // "78": whole km/h
    engine::Ref<engine::ui::Text> gearText;   // "3", "R" while reversing, "-" with no bike

    // Whole km/h shown for a speed in m/s (rounded to the nearest; never negative).
    static int KilometresPerHour(float metresPerSecond);

    void Update() override;

private:
    int shownGear_ = 1;  // the last gear engaged: a change shows the gear being left, not 0
};

}  // namespace game
