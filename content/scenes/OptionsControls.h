#pragma once
// The settings controls the menu's and the play scene's option panels share, each wired to its
// component; the scenes place them.
#include <array>

#include "engine/ui/UiFactory.h"

namespace game {
class OptionsMenu;
}

namespace content {

// The options component of a panel, set to the game's mixer and the scene's sun.
game::OptionsMenu* AddOptionsMenu(engine::GameObject& panel);
// The volume slider ("Volume"), in the mixer's own scale (-80 to 0).
engine::ui::Slider* VolumeSlider(engine::Transform* panel, game::OptionsMenu* menu);
// The quality buttons "Alta", "Media" and "Baixa" (levels 0, 1, 2), for the caller to place.
std::array<engine::ui::Button*, 3> QualityButtons(engine::Transform* panel, game::OptionsMenu* menu);
// The render-distance slider ("DistanciaVisao") with the settings component that stores it.
engine::ui::Slider* RenderDistanceSlider(engine::Transform* panel);

// The options panel of both scenes, a modal named "PainelOpcoes" (hidden until asked for): a
// title and rows of a label and its controls, each control at least 96 units tall: volume,
// graphics quality, shadows, with `withLayout` the control layout, and the render distance. The
// active choice of each group is marked. Further rows (the play scene's actions) go below
// `nextRowTop` (units from the panel's top edge, negative).
struct OptionsPanel {
    engine::GameObject* root = nullptr;  // the modal: show and hide this
    engine::ui::Image* panel = nullptr;  // the box that holds the rows
    game::OptionsMenu* menu = nullptr;
    float nextRowTop = 0;
};
inline constexpr float kOptionsWidth = 900;     // units
inline constexpr float kOptionsRowHeight = 96;  // units
inline constexpr float kOptionsRowPitch = 104;  // units, row height and the gap under it
OptionsPanel BuildOptionsPanel(engine::Transform* root, int extraRows, bool withLayout);

}  // namespace content
