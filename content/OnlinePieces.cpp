/*
 * Builds the objects that online play shows: the name plate for a bike, the canvas that names are
 * drawn on, and the chat. In the chat, the send button and the end of an edit lead to the same
 * Console call, and the Console holds the template for a chat line. A ChatDock on the surrounding
 * holder gets the panel, the button that toggles it and the limits of its room from the riding
 * layout. The functions here only create and wire objects; the components they add do the work
 * afterwards.
 */
#include "content/OnlinePieces.h"

#include "content/RidingLayout.h"
#include "content/scenes/ShellUi.h"
#include "engine/ui/UiFactory.h"
#include "game/bike/NameLabel.h"
#include "game/multiplayer/ShowNames.h"
#include "game/ui/ChatDock.h"
#include "game/ui/Console.h"
#include "game/ui/NamePlateOverlay.h"
#include "game/ui/TextBox.h"

using namespace engine;
using namespace content::shellui;

namespace content {

// The label is a child of the plate, so it moves and turns with the plate and needs no placing of
// its own.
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

// The list, the send button and the entry field must be created in this order, because it fixes
// their child indexes 0, 1 and 2 under the panel.
GameObject* BuildChatPanel(Transform* canvas) {
    namespace L = ridinglayout;
    // The holder spans its parent (the safe area), so the dock measures the room from it.
    GameObject* holder = GameObject::Create("ChatDock", canvas);
    holder->AddComponent<ui::RectTransform>()->Stretch();
    ui::Image* panel = ui::CreateImage(holder->transform(), "Chat", {0.05f, 0.07f, 0.12f, 0.55f});
    panel->cornerRadius = 10;
    Transform* p = panel->transform();
    constexpr float kPad = 6;
    const float row = L::kChatRow;  // the entry row: finger-sized, as every control
    ui::ScrollRect* list = ui::CreateScrollList(p, "ChatLista");
    // Keeps the list clear of the entry row: the row's height plus 12 units stay free below it, 6
    // under the row and 6 between the row and the list.
    list->rectTransform()->Stretch(kPad, kPad + row + kPad, kPad, kPad);
    if (auto* layout = list->content->GetComponent<ui::VerticalLayoutGroup>()) layout->spacing = 2;
    auto* console = panel->gameObject()->AddComponent<game::Console>();
    console->TextBoxTemplate = ChatLineTemplate();
    ui::Button* send =
        Btn(p, "Enviar", "Enviar", {1, 0}, {row, row}, {-kPad, kPad},
            On(console, [](game::Console& c) { c.MessageSend(); }), ui::Button::Style::Secondary);
    send->label()->fontSize = 20;
    ui::InputField* field = ui::CreateInputField(p, "ChatTexto", "Mensagem");
    // From the left edge up to the send button.
    ui::RectTransform* f = field->rectTransform();
    // Anchored to both bottom corners, the field widens with the panel while its height stays one
    // row. It ends row + 12 units from the right edge, and the send button begins at row + 6,
    // which leaves a gap of 6.
    f->anchorMin = {0, 0};
    f->anchorMax = {1, 0};
    f->pivot = {0, 0};
    f->setOffsetMin({kPad, kPad});
    f->setOffsetMax({-(kPad + row + kPad), kPad + row});
    field->characterLimit = 200;
    // The field is narrowest on a 16:9 phone: a size at which the hint fits it there.
    if (field->placeholder) field->placeholder->fontSize = 22;
    if (field->textComponent) field->textComponent->fontSize = 22;
    // Both objects are held as Refs and tested first, since the callback can run after this
    // function has returned. An edit that ends with the field empty sends nothing.
    field->onEndEdit.AddListener(
        [c = Ref<game::Console>(console), f = Ref<ui::InputField>(field)](const std::string&) {
            // Return sends, as the button does.
            if (c && f && !f->text().empty()) c->MessageSend();
        });
    // Folded (narrow screens): the button that opens the panel, in the room's bottom-left corner.
    auto* dock = holder->AddComponent<game::ChatDock>();
    dock->panel = panel->gameObject();
    dock->roomLeft = L::kChatLeft;
    dock->roomRightOfMiddle = L::kChatRightOfMiddle;
    dock->roomBottom = L::kChatBottom;
    dock->roomTop = L::kChatTop;
    dock->minWidth = L::kChatMinWidth;
    // Must stay equal to the width the toggle button is created with below; both come from
    // kChatRow.
    dock->toggleWidth = L::kChatRow;
    ui::Button* toggle = Btn(holder->transform(), "AbrirChat", "CHAT", {0, 0}, {L::kChatRow, L::kChatRow},
                             {L::kChatLeft, L::kChatBottom}, On(dock, [](game::ChatDock& d) { d.Toggle(); }),
                             ui::Button::Style::Secondary);
    toggle->label()->fontSize = 20;
    // The button's click handler needs the dock, and the dock needs the button, so the dock is
    // created first and receives the button and its label afterwards.
    dock->toggle = toggle->gameObject();
    dock->toggleLabel = toggle->label();
    return panel->gameObject();
}

void BuildNamePlates() {
    ui::Canvas* plates = ui::CreateCanvas("PlacasDeNome");
    // Well below the phone canvas's order of 8, so an open phone covers the names.
    plates->sortingOrder = -10;
    plates->gameObject()->AddComponent<game::NamePlateOverlay>();
    GameObject* names = GameObject::Create("ShowNames");
    names->AddComponent<game::ShowNames>();
}

}  // namespace content
