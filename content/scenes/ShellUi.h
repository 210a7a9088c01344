/*
 * Creates labels, buttons and panels and places them in one call, and wraps component calls for
 * use as click handlers. The usual path is Panel first, then Label and Btn on its transform, with
 * On() making the `onClick` argument.
 */
#pragma once
// Small layout helpers shared by the launch, menu and play scene builders.
#include <functional>
#include <string>

#include "engine/ui/UiFactory.h"

namespace content::shellui {

using engine::Vector2;

inline engine::ui::Text* Label(engine::Transform* parent, const std::string& name, const std::string& text,
                               float size, Vector2 anchor, Vector2 box, Vector2 at = {}) {
    auto* t = engine::ui::CreateText(parent, name, text, size);
    t->rectTransform()->Place(anchor, box, at);
    return t;
}

inline engine::ui::Button* Btn(engine::Transform* parent, const std::string& name, const std::string& label,
                               Vector2 anchor, Vector2 box, Vector2 at, std::function<void()> onClick,
                               engine::ui::Button::Style style = engine::ui::Button::Style::Menu) {
    auto* b = engine::ui::CreateButton(parent, name, label, style);
    b->rectTransform()->Place(anchor, box, at);
    // An empty function is left out, because calling an empty std::function throws.
    if (onClick) b->onClick.AddListener(std::move(onClick));
    return b;
}

inline engine::ui::Image* Panel(engine::Transform* parent, const std::string& name, Vector2 anchor,
                                Vector2 box, Vector2 at = {}) {
    auto* p = engine::ui::CreatePanel(parent, name);
    p->rectTransform()->Place(anchor, box, at);
    return p;
}

// Calls `fn` on the component while it lives.
template <class T, class Fn>
std::function<void()> On(T* component, Fn fn) {
    // The closure keeps a Ref, not the raw pointer, and tests it at each call, so a click after
    // the component's destruction does nothing.
    engine::Ref<T> ref = component;
    return [ref, fn] {
        if (ref) fn(*ref);
    };
}

}  // namespace content::shellui
