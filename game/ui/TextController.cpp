/*
 * Copies the slider's value to the label every frame, spelling out NaN and the infinities here and
 * leaving finite numbers to FloatChars; without a slider the text stays.
 */
#include "game/ui/TextController.h"

#include <charconv>
#include <cmath>

#include "engine/core/FloatChars.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace game {

std::string TextController::Format(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return FloatChars(value);
}

void TextController::Update() {
    if (!slider) return;
    if (auto* label = GetComponent<ui::Text>()) label->text = Format(slider->value());
}

}  // namespace game
