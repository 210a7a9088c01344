/*
 * Fits the chat panel to the width of its parent area: docked open where the left half has room,
 * otherwise closed behind a toggle button. Update measures every frame and calls Apply only when
 * the layout changes, then brings the visibility of panel and button into line.
 */
#include "game/ui/ChatDock.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

using namespace engine;

namespace game {

void ChatDock::Start() {
    if (!panel || !panel->transform()->parent())
        Debug::LogError(
            Str("ChatDock on ", gameObject()->name, " needs the chat panel, placed in the safe area"));
    if (!toggle)
        Debug::LogError(Str("ChatDock on ", gameObject()->name, " needs the button that opens the chat"));
    Update();
}

void ChatDock::Update() {
    if (!panel) return;
    auto* area = panel->transform()->parent()
                     ? panel->transform()->parent()->gameObject()->GetComponent<ui::RectTransform>()
                     : nullptr;
    if (!area) return;
    // A canvas 1000 wide with margins of 20 and 80 leaves 500 - 20 - 80 = 400.
    const float room = area->canvasRect().width * 0.5f - roomLeft - roomRightOfMiddle;
    const bool docked = room >= minWidth;
    // applied_ forces the first layout, when docked_ does not yet describe the panel.
    if (!applied_ || docked != docked_) Apply(docked);
    const bool shown = docked_ || open_;
    if (panel->activeSelf() != shown) panel->SetActive(shown);
    // The button belongs on screen exactly when undocked, so equal values mean it needs switching.
    if (toggle && toggle->activeSelf() == docked_) toggle->SetActive(!docked_);
}

void ChatDock::Apply(bool docked) {
    applied_ = true;
    docked_ = docked;
    // Every layout change closes the undocked chat, matching the label reset below.
    open_ = false;
    auto* r = panel->GetComponent<ui::RectTransform>();
    if (!r) return;
    if (docked) {
        r->anchorMin = {0, 0};
        r->anchorMax = {0.5f, 0};
        r->pivot = {0, 0};
        r->setOffsetMin({roomLeft, roomBottom});
        r->setOffsetMax({-roomRightOfMiddle, roomTop});
    } else {
        r->Place({0, 0}, {openWidth, roomTop - roomBottom}, {roomLeft + toggleWidth + 10, roomBottom});
    }
    if (toggleLabel) toggleLabel->text = "CHAT";
}

void ChatDock::Toggle() {
    if (docked_) return;
    open_ = !open_;
    if (toggleLabel) toggleLabel->text = open_ ? "FECHAR" : "CHAT";
    Update();
}

}  // namespace game
