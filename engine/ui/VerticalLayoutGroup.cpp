/*
 * Writes anchors, position and width into each active child's RectTransform while a running y
 * collects heights, spacing and padding. With default settings, rows of 40 and 30 sit at 0 and
 * -48, for a total of 78.
 */
#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

void VerticalLayoutGroup::Apply() {
    float y = paddingTop;
    bool first = true;
    for (Transform* child : transform()->children()) {
        GameObject* go = child->gameObject();
        if (!go->activeSelf()) continue;
        auto* r = go->GetComponent<RectTransform>();
        if (!r) continue;
        if (!first) y += spacing;
        first = false;
        float h = r->sizeDelta.y;
        r->anchorMin = {0, 1};
        r->anchorMax = {1, 1};
        r->pivot = {0.5f, 1};
        r->sizeDelta.x = -(paddingLeft + paddingRight);
        r->anchoredPosition = {(paddingLeft - paddingRight) * 0.5f, -y};
        y += h;
    }
    y += paddingBottom;
    if (fitHeight) {
        if (auto* self = GetComponent<RectTransform>()) {
            float anchorSpan = self->anchorMax.y - self->anchorMin.y;
            // sizeDelta.y is the full height only when the vertical anchors coincide; a stretched
            // object keeps its size.
            if (anchorSpan == 0) self->sizeDelta.y = y;
        }
    }
}

}  // namespace engine::ui
