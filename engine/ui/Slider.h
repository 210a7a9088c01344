#pragma once
// A value between minValue and maxValue, set by dragging along the track or from code. The
// change notification fires only when the value actually changes.
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Slider final : public Widget, public PointerHandler {
public:
    enum class Direction { LeftToRight, BottomToTop };
    Direction direction = Direction::LeftToRight;
    Event<float> onValueChanged;

    float value() const { return value_; }
    // Clamps to the range (and rounds with wholeNumbers); notifies when the result differs.
    void setValue(float v);
    void SetValueWithoutNotify(float v);
    float normalizedValue() const;
    void setNormalizedValue(float t);

    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    // Changing the range or rounding re-clamps the value, notifying when that moves it.
    void setMinValue(float v);
    void setMaxValue(float v);
    void setWholeNumbers(bool on);

    const char* kind() const override { return "Slider"; }
    void Draw(DrawContext& dc) override;
    void Describe(WidgetInfo& info) const override;
    void OnPointerDown(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    bool handlesDrag() const override { return true; }
    bool acceptsPointer() const override { return interactable; }

private:
    float Constrain(float v) const;
    void Set(float v, bool notify);
    void SetFromPointer(Vector2 px);
    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
    int pointer_ = INT32_MIN;
};

}  // namespace engine::ui
