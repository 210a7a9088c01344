/*
 * Turns anchors, pivot and offsets into rectangles by walking up the object tree. canvasRect asks
 * parentRect for the enclosing rectangle, which in turn asks the parent's canvasRect, until a
 * canvas ends the chain; screenRect then scales the result to pixels. Nothing is cached, so a
 * changed field shows in the next call.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

Vector2 RectTransform::offsetMin() const {
    // Offsets are relative to the anchor box, so they do not depend on the parent's size.
    return anchoredPosition - Vector2(sizeDelta.x * pivot.x, sizeDelta.y * pivot.y);
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition + Vector2(sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y));
}

// Keeps the top-right corner fixed, so it is read before sizeDelta changes. With corners at -50
// and 50 and a centred pivot, a new minimum of -20 gives size 70 and position 15.
void RectTransform::setOffsetMin(Vector2 v) {
    Vector2 max = offsetMax();
    sizeDelta = max - v;
    anchoredPosition = v + Vector2(sizeDelta.x * pivot.x, sizeDelta.y * pivot.y);
}

void RectTransform::setOffsetMax(Vector2 v) {
    Vector2 min = offsetMin();
    sizeDelta = v - min;
    anchoredPosition = min + Vector2(sizeDelta.x * pivot.x, sizeDelta.y * pivot.y);
}

// Insets count inwards, hence the negated right and top. In a parent 200 wide, left 10 and right
// 30 give sizeDelta.x -40, so the width is 160.
void RectTransform::Stretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
    setOffsetMin({left, bottom});
    setOffsetMax({-right, -top});
}

void RectTransform::Place(Vector2 anchor, Vector2 size, Vector2 position) {
    anchorMin = anchorMax = pivot = anchor;
    sizeDelta = size;
    anchoredPosition = position;
}

RectTransform* RectTransform::parentRectTransform() const {
    if (gameObject()->GetComponent<Canvas>()) return nullptr;
    for (Transform* t = transform()->parent(); t; t = t->parent()) {
        // The rectangle is tested before the canvas, so a canvas object that has both is returned
        // as the parent.
        if (auto* r = t->gameObject()->GetComponent<RectTransform>()) return r;
        if (t->gameObject()->GetComponent<Canvas>()) return nullptr;
    }
    return nullptr;
}

Canvas* RectTransform::canvas() const {
    for (const Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) return c;
    return nullptr;
}

Rect RectTransform::parentRect() const {
    if (RectTransform* p = parentRectTransform()) return p->canvasRect();
    if (Canvas* c = canvas()) return c->rect();
    return {0, 0, 1280, 720};
}

// A canvas on the object wins, then the safe area, then the anchors. For the Stretch example, the
// pivot lands at 100 - 10 = 90 and the left edge at 90 - 80 = 10.
Rect RectTransform::canvasRect() const {
    if (Canvas* c = gameObject()->GetComponent<Canvas>()) return c->rect();
    if (fitsSafeArea)
        if (Canvas* c = canvas()) return c->safeRect();
    Rect p = parentRect();
    Vector2 aMin(p.x + p.width * anchorMin.x, p.y + p.height * anchorMin.y);
    Vector2 aMax(p.x + p.width * anchorMax.x, p.y + p.height * anchorMax.y);
    Vector2 size(aMax.x - aMin.x + sizeDelta.x, aMax.y - aMin.y + sizeDelta.y);
    Vector2 anchorPivot(aMin.x + (aMax.x - aMin.x) * pivot.x, aMin.y + (aMax.y - aMin.y) * pivot.y);
    Vector2 pivotPos = anchorPivot + anchoredPosition;
    return {pivotPos.x - size.x * pivot.x, pivotPos.y - size.y * pivot.y, size.x, size.y};
}

Rect RectTransform::screenRect() const {
    Canvas* c = canvas();
    return canvasRect().Scaled(c ? c->scaleFactor() : 1.0f);
}

}  // namespace engine::ui
