#include "content/WheelieMeterWidget.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiFactory.h"
#include "game/ui/WheelieMeter.h"

using namespace engine;

namespace content {

void BuildWheelieMeter(Transform* root) {
    GameObject* go = GameObject::Create("WheelieMeter", root);
    auto* meter = go->AddComponent<game::WheelieMeter>();

    // The running wheelie: a dark pill with the time and the distance, shown while the front is up,
    // at the foot of `root` (the slot above the riding readout), under the best time.
    ui::Image* panel = ui::CreateImage(go->transform(), "GrauPainel", {0.05f, 0.05f, 0.07f, 0.6f});
    panel->rectTransform()->Place({0.5f, 0}, {280, 84}, {0, 0});
    panel->cornerRadius = 24;
    panel->raycastTarget = false;
    ui::Text* title = ui::CreateText(panel->transform(), "GrauTitulo", "GRAU", 20);
    title->rectTransform()->Place({0.5f, 1}, {260, 26}, {0, -4});
    title->color = {1, 0.8f, 0.3f, 1};
    title->bold = true;
    ui::Text* current = ui::CreateText(panel->transform(), "GrauAtual", "", 32);
    current->rectTransform()->Place({0.5f, 0}, {260, 50}, {0, 4});
    current->bold = true;

    // The best time, always shown, small, above the pill.
    ui::Text* best = ui::CreateText(go->transform(), "GrauRecorde", "", 22);
    best->rectTransform()->Place({0.5f, 0}, {280, 28}, {0, 88});
    best->color = {0.92f, 0.92f, 0.92f, 1};

    meter->panel = panel->gameObject();
    meter->currentText = current;
    meter->bestText = best;
}

}  // namespace content
