#pragma once
// Shows a slider's value on the text label of the same object.
#include <string>

#include "engine/core/Engine.h"
#include "engine/ui/Slider.h"

namespace game {

class TextController : public engine::MonoBehaviour {
public:
    engine::Ref<engine::ui::Slider> slider;

    void Update() override;
    // A float in the general numeric format: the shortest text that reads back as the same value.
    static std::string Format(float value);
};

}  // namespace game
