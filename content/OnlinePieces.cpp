#include "content/OnlinePieces.h"

#include "content/scenes/ShellUi.h"
#include "engine/ui/UiFactory.h"
#include "game/bike/NameLabel.h"
#include "game/multiplayer/ShowNames.h"
#include "game/ui/Console.h"
#include "game/ui/NamePlateOverlay.h"
#include "game/ui/TextBox.h"

using namespace engine;
using namespace content::shellui;

namespace content {

Template NamePlateTemplate() {
    return Template{"NamePlate", [](GameObject& root) {
                        GameObject* plate = GameObject::Create("Placa", root.transform());
                        GameObject* label = GameObject::Create("Nome", plate->transform());
                        label->AddComponent<game::NameLabel>();
                    }};
}

namespace {

Template ChatLineTemplate() {
    return Template{"LinhaDoChat", [](GameObject& root) {
                        auto* text = root.AddComponent<ui::Text>();
                        text->rectTransform()->sizeDelta = {0, 26};
                        text->fontSize = 20;
                        text->alignment = ui::TextAlign::Left;
                        root.AddComponent<game::TextBox>();
                    }};
}

}  // namespace

GameObject* BuildChatPanel(Transform* canvas) {
    ui::Image* panel = ui::CreateImage(canvas, "Chat", {0.05f, 0.07f, 0.12f, 0.55f});
    panel->cornerRadius = 10;
    panel->rectTransform()->Place({1, 0.5f}, {430, 250}, {-20, 40});
    Transform* p = panel->transform();
    ui::ScrollRect* list = ui::CreateScrollList(p, "ChatLista");
    list->rectTransform()->Stretch(6, 62, 6, 6);
    if (auto* layout = list->content->GetComponent<ui::VerticalLayoutGroup>()) layout->spacing = 2;
    auto* console = panel->gameObject()->AddComponent<game::Console>();
    console->TextBoxTemplate = ChatLineTemplate();
    Btn(p, "Enviar", "Enviar", {1, 0}, {110, 50}, {-6, 6},
        On(console, [](game::Console& c) { c.MessageSend(); }), ui::Button::Style::Secondary);
    ui::InputField* field = ui::CreateInputField(p, "ChatTexto", "Mensagem");
    field->rectTransform()->Place({0, 0}, {300, 50}, {6, 6});
    field->characterLimit = 200;
    field->onEndEdit.AddListener(
        [c = Ref<game::Console>(console), f = Ref<ui::InputField>(field)](const std::string&) {
            // Return sends, as the button does.
            if (c && f && !f->text().empty()) c->MessageSend();
        });
    return panel->gameObject();
}

void BuildNamePlates() {
    ui::Canvas* plates = ui::CreateCanvas("PlacasDeNome");
    plates->sortingOrder = -10;
    plates->gameObject()->AddComponent<game::NamePlateOverlay>();
    GameObject* names = GameObject::Create("ShowNames");
    names->AddComponent<game::ShowNames>();
}

}  // namespace content
