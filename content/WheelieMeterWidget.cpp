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
    // under the best time and clear of the steering and camera buttons along the top edge.
    ui::Image* panel = ui::CreateImage(go->transform(), "GrauPainel", {0.05f, 0.05f, 0.07f, 0.6f});
    panel->rectTransform()->Place({0.5f, 1}, {340, 92}, {0, -150});
    panel->cornerRadius = 24;
    panel->raycastTarget = false;
    ui::Text* title = ui::CreateText(panel->transform(), "GrauTitulo", "GRAU", 20);
    title->rectTransform()->Place({0.5f, 1}, {320, 28}, {0, -6});
    title->color = {1, 0.8f, 0.3f, 1};
    title->bold = true;
    ui::Text* current = ui::CreateText(panel->transform(), "GrauAtual", "", 38);
    current->rectTransform()->Place({0.5f, 0}, {320, 56}, {0, 6});
    current->bold = true;

    // The best time, always shown, small, under the top row of buttons.
    ui::Text* best = ui::CreateText(go->transform(), "GrauRecorde", "", 22);
    best->rectTransform()->Place({0.5f, 1}, {340, 30}, {0, -114});
    best->color = {0.92f, 0.92f, 0.92f, 1};

    meter->panel = panel->gameObject();
    meter->currentText = current;
    meter->bestText = best;
}

}  // namespace content
