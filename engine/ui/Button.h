#pragma once
// A push button. Each finger that presses it counts; it is pressed while any of them holds it.
// A release over the button is a click. Not interactable: greyed and deaf to every pointer.
// A button hidden while held stays pressed until its finger lifts (the release still reaches it).
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/Theme.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Text;

class Button final : public Widget, public PointerHandler {
public:
    // Menu: a solid rounded button. Riding: a round glass control drawn over the scene.
    enum class Style { Menu, Secondary, Riding };
    Style style = Style::Menu;
    Color color = theme::kAccent;  // face colour of the Menu style
    float cornerRadius = theme::kCornerRadius;
    // The active choice of a group (a setting's current value): drawn with a white rim and a
    // radio mark; reported by the interface dump as its value 2.
    bool selected = false;

    Event<> onClick;
    Event<const PointerEventData&> onPointerDown;
    Event<const PointerEventData&> onPointerUp;

    bool isPressed() const { return !pointers_.empty(); }
    // The first text label below the button, or nullptr.
    Text* label() const;

    const char* kind() const override { return "Button"; }
    void Draw(DrawContext& dc) override;
    void Describe(WidgetInfo& info) const override;

    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;
    void OnPointerClick(const PointerEventData& e) override;
    bool acceptsPointer() const override { return interactable; }

private:
    std::vector<int> pointers_;
};

}  // namespace engine::ui
