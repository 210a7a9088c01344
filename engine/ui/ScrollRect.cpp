/*
 * Moves a content rectangle under a viewport by writing its anchoredPosition, where y runs from 0
 * to the hidden height and x from minus the hidden width to 0. Drags and wheel steps pass through
 * ScrollBy, which clamps at once, while the normalised setters write the position directly.
 * Listeners hear of changes only from Refresh, which compares the current position with the last
 * one it recorded. Several moves between two Refresh calls therefore give at most one
 * notification.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/DrawContext.h"
#include "engine/ui/Theme.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace engine::ui {

// Negative when the content is shorter than the viewport, so callers test the sign or raise it to
// 0 before using it as a limit.
float ScrollRect::HiddenHeight() const {
    if (!content) return 0;
    return content->size().y - rectTransform()->size().y;
}

float ScrollRect::HiddenWidth() const {
    if (!content) return 0;
    return content->size().x - rectTransform()->size().x;
}

// The content is anchored at the viewport's top-left: anchoredPosition.y = 0 shows its top and
// grows as the list scrolls towards its end.
float ScrollRect::verticalNormalizedPosition() const {
    float hidden = HiddenHeight();
    if (!content || hidden <= 0) return 0;
    // With 300 hidden units, an offset of 75 gives 1 - 0.25 = 0.75.
    return 1 - Mathf::Clamp01(content->anchoredPosition.y / hidden);
}

void ScrollRect::setVerticalNormalizedPosition(float v) {
    if (!content) return;
    float hidden = Mathf::Max(HiddenHeight(), 0.0f);
    content->anchoredPosition.y = (1 - Mathf::Clamp01(v)) * hidden;
}

float ScrollRect::horizontalNormalizedPosition() const {
    float hidden = HiddenWidth();
    if (!content || hidden <= 0) return 0;
    return Mathf::Clamp01(-content->anchoredPosition.x / hidden);
}

void ScrollRect::setHorizontalNormalizedPosition(float v) {
    if (!content) return;
    // Content moves left to reveal its right side, hence the minus: 0.5 with 200 hidden units
    // gives x = -100.
    content->anchoredPosition.x = -Mathf::Clamp01(v) * Mathf::Max(HiddenWidth(), 0.0f);
}

void ScrollRect::Clamp() {
    if (!content) return;
    content->anchoredPosition.y =
        Mathf::Clamp(content->anchoredPosition.y, 0.0f, Mathf::Max(HiddenHeight(), 0.0f));
    content->anchoredPosition.x =
        Mathf::Clamp(content->anchoredPosition.x, -Mathf::Max(HiddenWidth(), 0.0f), 0.0f);
}

void ScrollRect::ScrollBy(Vector2 units) {
    if (!content) return;
    if (vertical) content->anchoredPosition.y += units.y;
    if (horizontal) content->anchoredPosition.x -= units.x;
    Clamp();
}

void ScrollRect::Refresh() {
    if (!content) return;
    // Layout goes first so that the clamp and the normalised position work from the sizes it
    // leaves.
    if (auto* layout = content->GetComponent<VerticalLayoutGroup>()) layout->Apply();
    Clamp();
    Vector2 now = normalizedPosition();
    // The first call only records the starting position, so listeners are not told of a change
    // that never happened.
    if (!notifiedOnce_) {
        notifiedOnce_ = true;
        lastNotified_ = now;
        return;
    }
    if (now != lastNotified_) {
        // Stored before the event fires, so a listener that calls Refresh again does not set off
        // the same notification.
        lastNotified_ = now;
        onValueChanged.Invoke(now);
    }
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    if (!interactable) return;
    Canvas* c = rectTransform()->canvas();
    // Pointer movement is in pixels and the content moves in units: at a scale of 2, a 30 pixel
    // drag scrolls 15 units.
    float k = c ? c->scaleFactor() : 1.0f;
    // Dragging the finger up moves the content up, towards the end of the list.
    ScrollBy(Vector2(-e.delta.x / k, e.delta.y / k));
}

void ScrollRect::OnScroll(Vector2 steps) {
    if (interactable) ScrollBy(Vector2(steps.x, -steps.y) * scrollSensitivity);
}

void ScrollRect::Draw(DrawContext& dc) {
    // A thin bar on the right shows where the view is.
    float hidden = HiddenHeight();
    if (!content || hidden <= 0 || !vertical) return;
    Rect r = screenRect();
    float viewH = rectTransform()->size().y;
    // The sum is the content height, so a 400 unit viewport over 1000 units of content gets a bar
    // 0.4 of its height.
    float frac = viewH / (viewH + hidden);
    float barH = r.height * frac;
    float t = verticalNormalizedPosition();
    // Screen y grows upwards, so t = 1 puts the bar at the top, matching the top of the content.
    Rect bar(r.xMax() - dc.Px(8), r.y + (r.height - barH) * t, dc.Px(5), barH);
    Color c = theme::kTextDim;
    c.a = 0.5f;
    dc.FillRect(bar, c, 2.5f);
}

void ScrollRect::Describe(WidgetInfo& info) const {
    info.hasValue = true;
    info.value = verticalNormalizedPosition();
    Vector2 n = normalizedPosition();
    info.vector = {n.x, n.y};
}

}  // namespace engine::ui
