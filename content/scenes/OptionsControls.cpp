/*
 * Builds the option controls and ties each one to a component method through its event.
 * AddOptionsMenu comes first, since the other helpers take its result as `menu`;
 * RenderDistanceSlider instead adds a settings component of its own to the panel. The slider
 * listeners hold a Ref and test it, so a slider moved after its component is gone does nothing.
 */
#include "content/scenes/OptionsControls.h"

#include "content/scenes/ShellUi.h"
#include "engine/audio/AudioModule.h"
#include "engine/render/Light.h"
#include "game/shell/OptionsMenu.h"
#include "game/shell/PlayerSettings.h"

using namespace engine;
using namespace content::shellui;

namespace content {

game::OptionsMenu* AddOptionsMenu(GameObject& panel) {
    auto* menu = panel.AddComponent<game::OptionsMenu>();
    menu->mixer = Engine::current().module<AudioModule>().mainMixer();
    // Without an object named "Sun" `light` keeps its default, so the sun has to be built before
    // the panel.
    if (GameObject* sun = GameObject::Find("Sun")) menu->light = sun->GetComponent<Light>();
    return menu;
}

ui::Slider* VolumeSlider(Transform* panel, game::OptionsMenu* menu) {
    auto* volume = ui::CreateSlider(panel, "Volume", -80, 0, 0);
    volume->onValueChanged.AddListener([m = Ref<game::OptionsMenu>(menu)](float v) {
        if (m) m->SetVolume(v);
    });
    return volume;
}

void QualityButtons(Transform* panel, game::OptionsMenu* menu, Vector2 box, float spacing, float y) {
    // `spacing` runs from button to button: a box 160 wide with a spacing of 180 leaves gaps of
    // 20.
    Btn(panel, "Alta", "Alta", {0.5f, 1}, box, {-spacing, y}, On(menu, [](game::OptionsMenu& m) { m.high(); }));
    Btn(panel, "Media", "Média", {0.5f, 1}, box, {0, y}, On(menu, [](game::OptionsMenu& m) { m.Med(); }));
    Btn(panel, "Baixa", "Baixa", {0.5f, 1}, box, {spacing, y}, On(menu, [](game::OptionsMenu& m) { m.low(); }));
}

ui::Slider* RenderDistanceSlider(Transform* panel) {
    auto* distance = ui::CreateSlider(panel, "DistanciaVisao", 100, 1000, 1000);
    auto* settings = panel->gameObject()->AddComponent<game::PlayerSettings>();
    settings->renderDistanceSlider = distance;
    distance->onValueChanged.AddListener([s = Ref<game::PlayerSettings>(settings)](float v) {
        if (s) s->OnRenderDistanceChanged(v);
    });
    return distance;
}

}  // namespace content
