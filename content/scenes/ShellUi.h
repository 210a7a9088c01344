#pragma once
// Small layout helpers shared by the launch, menu and play scene builders.
#include <functional>
#include <string>

#include "engine/ui/UiFactory.h"
#include "game/shell/ErrorNotice.h"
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

// A modal panel: a shade over the whole screen that dims what is behind and takes every touch
// outside the panel, and the opaque panel in its middle. The shade carries `name` and is what
// shows and hides the pair; the panel ("<name>Caixa") holds the contents.
struct Modal {
    engine::GameObject* root;
    engine::ui::Image* panel;
};
inline constexpr engine::Color kModalShade{0.02f, 0.03f, 0.05f, 0.72f};

inline Modal ModalPanel(engine::Transform* parent, const std::string& name, Vector2 box, Vector2 at = {}) {
    auto* shade = engine::ui::CreateImage(parent, name, kModalShade);
    shade->rectTransform()->Stretch();
    shade->raycastTarget = true;
    auto* panel = engine::ui::CreatePanel(shade->transform(), name + "Caixa");
    panel->rectTransform()->Place({0.5f, 0.5f}, box, at);
    return {shade->gameObject(), panel};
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

// The error notice of a screen: a modal ("AvisoErro") with the message ("AvisoErroTexto") and a
// button that closes it ("FecharAviso"). Build it last, so it covers the rest of the screen.
inline game::ErrorNotice* ErrorNoticePanel(engine::Transform* root) {
    Modal m = ModalPanel(root, "AvisoErro", {760, 340});
    auto* title =
        Label(m.panel->transform(), "AvisoErroTitulo", "Algo deu errado", 36, {0.5f, 1}, {700, 52}, {0, -20});
    title->bold = true;
    title->color = {1, 0.62f, 0.5f, 1};
    auto* text = Label(m.panel->transform(), "AvisoErroTexto", "", 26, {0.5f, 1}, {700, 150}, {0, -76});
    text->wrap = true;
    // The notice cannot live on the shade it hides (a hidden object gets no frames): it watches
    // from an object of its own.
    engine::GameObject* watcher = engine::GameObject::Create("AvisoErroLogica", root);
    auto* notice = watcher->AddComponent<game::ErrorNotice>();
    notice->panel = m.root;
    notice->text = text;
    notice->title = title;
    Btn(m.panel->transform(), "FecharAviso", "Entendi", {0.5f, 0}, {260, 96}, {0, 20},
        On(notice, [](game::ErrorNotice& n) { n.Close(); }));
    return notice;
}

// A box that shows while progress cannot be stored, placed where the screen has room for it.
inline void SaveWarningStrip(engine::Transform* parent, Vector2 anchor, Vector2 box, Vector2 at,
                             float fontSize = 20) {
    engine::ui::Image* strip = Panel(parent, "AvisoSalvar", anchor, box, at);
    auto* text = Label(strip->transform(), "AvisoSalvarTexto", game::SaveWarning::kText, fontSize,
                       {0.5f, 0.5f}, {box.x - 16, box.y - 8});
    text->wrap = true;
    // On the parent, which stays active while the strip is hidden.
    auto* warning = parent->gameObject()->AddComponent<game::SaveWarning>();
    warning->notice = strip->gameObject();
    strip->gameObject()->SetActive(game::SaveWarning::SavingFails());
}

}  // namespace content::shellui
