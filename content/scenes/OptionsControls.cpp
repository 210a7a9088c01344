/*
 * Builds the settings controls and lays them out as rows in a modal. Each control's callback holds
 * a guarded reference to the component that applies the change, so that component has to be
 * created before its control. BuildOptionsPanel adds the components to the panel, then fills the
 * rows from the top down with a running offset, and gives the caller the offset where its own rows
 * may start. The modal is returned still active, so the caller hides it.
 */
#include "content/scenes/OptionsControls.h"

#include "content/scenes/ShellUi.h"
#include "engine/audio/AudioModule.h"
#include "engine/render/Light.h"
#include "game/shell/OptionsChoices.h"
#include "game/shell/OptionsMenu.h"
#include "game/shell/PlayerSettings.h"

using namespace engine;
using namespace content::shellui;

namespace content {

game::OptionsMenu* AddOptionsMenu(GameObject& panel) {
    auto* menu = panel.AddComponent<game::OptionsMenu>();
    menu->mixer = Engine::current().module<AudioModule>().mainMixer();
    // The light is found by object name, so the sun must be built before the panel. Without an
    // object called "Sun" the field keeps its default.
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

// The 1 by 1 size is a placeholder that the caller's Place replaces. The array order is high,
// medium, low, and BuildOptionsPanel stores the buttons under the same indices.
std::array<ui::Button*, 3> QualityButtons(Transform* panel, game::OptionsMenu* menu) {
    return {
        Btn(panel, "Alta", "Alta", {0.5f, 1}, {1, 1}, {}, On(menu, [](game::OptionsMenu& m) { m.high(); })),
        Btn(panel, "Media", "Média", {0.5f, 1}, {1, 1}, {}, On(menu, [](game::OptionsMenu& m) { m.Med(); })),
        Btn(panel, "Baixa", "Baixa", {0.5f, 1}, {1, 1}, {}, On(menu, [](game::OptionsMenu& m) { m.low(); }))};
}

ui::Slider* RenderDistanceSlider(Transform* panel) {
    auto* distance = ui::CreateSlider(panel, "DistanciaVisao", 100, 1000, 1000);
    // The settings component goes on the panel's own object and also gets the slider, so the two
    // are linked in both directions.
    auto* settings = panel->gameObject()->AddComponent<game::PlayerSettings>();
    settings->renderDistanceSlider = distance;
    distance->onValueChanged.AddListener([s = Ref<game::PlayerSettings>(settings)](float v) {
        if (s) s->OnRenderDistanceChanged(v);
    });
    return distance;
}

OptionsPanel BuildOptionsPanel(Transform* root, int extraRows, bool withLayout) {
    // The 4 are volume, quality, shadows and distance. This count must match the calls to `row`
    // below plus the caller's rows, or the box will not fit its contents.
    const int rows = 4 + (withLayout ? 1 : 0) + extraRows;
    const float titleHeight = 56, pad = 12;
    // The last row needs no gap under it, hence the final 8, which is the pitch of 104 less the
    // height of 96. With 6 rows this gives 12 + 56 + 8 + 624 + 12 - 8 = 704.
    const float height = pad + titleHeight + 8 + rows * kOptionsRowPitch + pad - 8;
    Modal modal = ModalPanel(root, "PainelOpcoes", {kOptionsWidth, height});
    OptionsPanel out;
    out.root = modal.root;
    out.panel = modal.panel;
    Transform* op = modal.panel->transform();
    auto* title = Label(op, "OpcoesTitulo", "Opções", 40, {0, 1}, {400, titleHeight}, {30, -pad});
    title->bold = true;
    title->alignment = ui::TextAlign::Left;
    game::OptionsMenu* menu = AddOptionsMenu(*modal.panel->gameObject());
    out.menu = menu;
    auto* choices = modal.panel->gameObject()->AddComponent<game::OptionsChoices>();
    // Copied from the menu, so it must follow AddOptionsMenu, which looks the light up.
    choices->light = menu->light;

    float top = -(pad + titleHeight + 8);
    const float controlsLeft = 250, controlsWidth = kOptionsWidth - controlsLeft - 30;
    // A row: its label on the left; returns the row's top for the controls.
    auto row = [&](const char* name, const char* text) {
        auto* l = Label(op, name, text, 26, {0, 1}, {controlsLeft - 40, kOptionsRowHeight}, {30, top});
        l->alignment = ui::TextAlign::Left;
        float at = top;
        // `top` is captured by reference, so each call moves the next row down and the order of
        // calls is the order on screen.
        top -= kOptionsRowPitch;
        return at;
    };
    // `count` buttons side by side over the controls' width.
    auto place = [&](ui::Button* b, int index, int count, float at) {
        // The controls' width is 900 - 250 - 30 = 620, so three buttons are 196 wide each and two
        // are 302.
        const float gap = 16, w = (controlsWidth - gap * (count - 1)) / count;
        b->rectTransform()->Place({0, 1}, {w, kOptionsRowHeight}, {controlsLeft + index * (w + gap), at});
        return b;
    };

    float at = row("VolumeTitulo", "Volume");
    VolumeSlider(op, menu)->rectTransform()->Place({0, 1}, {controlsWidth, kOptionsRowHeight},
                                                   {controlsLeft, at});
    at = row("QualidadeTitulo", "Gráficos");
    std::array<ui::Button*, 3> quality = QualityButtons(op, menu);
    for (int i = 0; i < 3; ++i) choices->quality[i] = place(quality[static_cast<size_t>(i)], i, 3, at);
    at = row("SombrasTitulo", "Sombras");
    choices->shadowsOn = place(Btn(op, "SombrasSim", "Ligadas", {0, 1}, {1, 1}, {},
                                   On(menu, [](game::OptionsMenu& m) { m.SetShadows(true); })),
                               0, 2, at);
    choices->shadowsOff =
        place(Btn(op, "SombrasNao", "Desligadas", {0, 1}, {1, 1}, {},
                  On(menu, [](game::OptionsMenu& m) { m.SetShadows(false); }), ui::Button::Style::Secondary),
              1, 2, at);
    // Without the layout row, the joystick and arrows fields stay unassigned and the distance row
    // moves up into its place.
    if (withLayout) {
        at = row("ControlesTitulo", "Controles");
        choices->joystick = place(Btn(op, "ModoJoystick", "Joystick", {0, 1}, {1, 1}, {},
                                      On(menu, [](game::OptionsMenu& m) { m.SetMode(true); })),
                                  0, 2, at);
        choices->arrows =
            place(Btn(op, "ModoSetas", "Setas", {0, 1}, {1, 1}, {},
                      On(menu, [](game::OptionsMenu& m) { m.SetMode(false); }), ui::Button::Style::Secondary),
                  1, 2, at);
    }
    at = row("DistanciaTitulo", "Distância de visão");
    RenderDistanceSlider(op)->rectTransform()->Place({0, 1}, {controlsWidth, kOptionsRowHeight},
                                                     {controlsLeft, at});
    // With the layout row, five rows have been used: -76 - 5 * 104 = -596. One further row of 96
    // then ends at -692, leaving the 12 of padding in a 704 high box.
    out.nextRowTop = top;
    return out;
}

}  // namespace content
