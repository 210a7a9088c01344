#pragma once
// Small layout helpers shared by the launch, menu and play scene builders.
#include <functional>
#include <string>

#include "engine/ui/UiFactory.h"
#include "game/shell/SaveWarning.h"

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
    engine::Ref<T> ref = component;
    return [ref, fn] {
        if (ref) fn(*ref);
    };
}

// A strip at the bottom of the screen that shows while progress cannot be stored.
inline void SaveWarningStrip(engine::Transform* parent) {
    engine::ui::Image* strip = Panel(parent, "AvisoSalvar", {0.5f, 0}, {900, 44}, {0, 8});
    auto* text = Label(strip->transform(), "AvisoSalvarTexto", game::SaveWarning::kText, 20, {0.5f, 0.5f}, {880, 40});
    text->wrap = true;
    // On the parent, which stays active while the strip is hidden.
    auto* warning = parent->gameObject()->AddComponent<game::SaveWarning>();
    warning->notice = strip->gameObject();
    strip->gameObject()->SetActive(game::SaveWarning::SavingFails());
}

}  // namespace content::shellui
