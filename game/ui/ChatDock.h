#pragma once
// Where the chat panel sits on the riding screen. The panel has a room of its own between the
// left column of controls and the middle of the screen, which grows with the screen's width.
// When the room is at least `minWidth` wide the panel is docked there, always shown, covering
// no control. On narrower screens (tablets) the room cannot hold it: the panel folds away behind
// the `toggle` button (placed in the room's corner) and opens beside it, reaching towards the
// middle of the screen, only while the player wants to read or write; the same button closes it.
#include "engine/core/Engine.h"
#include "engine/core/Vector.h"

namespace engine::ui {
class Text;
}

namespace game {

class ChatDock : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> panel;      // the chat panel (its parent spans the safe area)
    engine::Ref<engine::GameObject> toggle;     // the button that opens and closes a folded panel
    engine::Ref<engine::ui::Text> toggleLabel;  // its label: "CHAT" or "FECHAR"
    // The room, in canvas units: from `roomLeft` off the left edge to `roomRightOfMiddle` short
    // of the middle, from `roomBottom` to `roomTop` above the bottom edge.
    float roomLeft = 0, roomRightOfMiddle = 0, roomBottom = 0, roomTop = 0;
    float minWidth = 300;    // units: below this the panel folds
    float openWidth = 470;   // units: the folded panel when opened
    float toggleWidth = 96;  // units: the opened panel starts right of the button

    void Start() override;
    void Update() override;
    void Toggle();

    bool docked() const { return docked_; }
    bool open() const { return open_; }

private:
    void Apply(bool docked);
    bool docked_ = false;
    bool applied_ = false;
    bool open_ = false;
};

}  // namespace game
