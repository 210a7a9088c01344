#pragma once
// A scrolling list: its own rectangle is the viewport, `content` (a child) holds the rows and
// moves under it; rows outside the viewport are clipped. The vertical position is normalised:
// 1 shows the top of the content, 0 the end of the list (also 0 when everything fits).
#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class ScrollRect final : public Widget, public PointerHandler {
public:
    Ref<RectTransform> content;
    bool vertical = true;
    bool horizontal = false;
    float scrollSensitivity = 60;  // units per wheel step
    // Fires when the normalised position changes (drag, wheel, code, or the content's size).
    Event<Vector2> onValueChanged;

    float verticalNormalizedPosition() const;
    void setVerticalNormalizedPosition(float v);
    float horizontalNormalizedPosition() const;
    void setHorizontalNormalizedPosition(float v);
    Vector2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }
    // Moves the content by `units` (positive y reveals rows further down).
    void ScrollBy(Vector2 units);

    // Lays out the content (its VerticalLayoutGroup, when it has one), keeps it inside its
    // bounds and notifies a changed position. The interface system calls it once per frame.
    void Refresh();

    const char* kind() const override { return "ScrollRect"; }
    void Draw(DrawContext& dc) override;
    void Describe(WidgetInfo& info) const override;
    void OnDrag(const PointerEventData& e) override;
    void OnScroll(Vector2 steps) override;
    bool handlesDrag() const override { return true; }
    bool clipsChildren() const override { return true; }
    bool acceptsPointer() const override { return interactable; }

private:
    float HiddenHeight() const;
    float HiddenWidth() const;
    void Clamp();
    Vector2 lastNotified_{-1, -1};
    bool notifiedOnce_ = false;
};

}  // namespace engine::ui
