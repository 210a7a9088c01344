#pragma once
// The settings controls the menu's and the play scene's option panels share, each wired to its
// component; the scenes place them.
#include "engine/ui/UiFactory.h"

namespace game {
class OptionsMenu;
}

namespace content {

// The options component of a panel, set to the game's mixer and the scene's sun.
game::OptionsMenu* AddOptionsMenu(engine::GameObject& panel);
// The volume slider ("Volume"), in the mixer's own scale (-80 to 0).
engine::ui::Slider* VolumeSlider(engine::Transform* panel, game::OptionsMenu* menu);
// The quality buttons "Alta", "Media" and "Baixa" in a row centred on the panel's top edge.
void QualityButtons(engine::Transform* panel, game::OptionsMenu* menu, engine::Vector2 box, float spacing, float y);
// The render-distance slider ("DistanciaVisao") with the settings component that stores it.
engine::ui::Slider* RenderDistanceSlider(engine::Transform* panel);

}  // namespace content
