/*
 * Adds a missing RectTransform on first request; Awake makes that request, so the component exists
 * from then on.
 */
#include "engine/ui/Widget.h"

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

RectTransform* Widget::rectTransform() const {
    if (auto* r = GetComponent<RectTransform>()) return r;
    return gameObject()->AddComponent<RectTransform>();
}

void Widget::Awake() {
    rectTransform();
    engine().module<UiSystem>();
}

}  // namespace engine::ui
