// The screens at every phone shape from 4:3 to 20:9 in landscape, with and without the insets of
// a notch: no two controls overlap, none leaves the safe area, none is smaller than a finger
// (9 mm on a phone whose screen is 67.7 mm tall, a 6.5-inch 20:9 one held sideways), every
// button's label fits its button, and the riding readout covers no control.
#include <algorithm>
#include <cmath>
#include <set>

#include "content/PhoneScreen.h"
#include "content/RidingControls.h"
#include "engine/input/InputModule.h"
#include "engine/render/Font.h"
#include "engine/ui/Button.h"
#include "engine/ui/FloatingJoystick.h"
#include "engine/ui/ImGuiLayer.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/player/LocalPlayer.h"
#include "game/ui/ChatDock.h"
#include "tests/shell/ShellFixture.h"

namespace shelltest {
namespace {

constexpr int kPhoneHeightPx = 1080;
constexpr float kPhoneHeightMm = 67.7f;
constexpr float kMinTargetMm = 9;

struct Shape {
    const char* name;
    int width;
    InputModule::Insets insets;  // px: a notch on the left, rounded corners
};
const Shape kShapes[] = {
    {"4:3", 1440, {}},
    {"16:10", 1728, {}},
    {"16:9", 1920, {}},
    {"19.5:9", 2340, {}},
    {"19.5:9 notch", 2340, {110, 0, 60, 0}},
    {"20:9", 2400, {}},
    {"20:9 notch", 2400, {60, 0, 110, 0}},
};

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
    const float tolerance = 0.5f;  // px
    return a.x + tolerance < b.xMax() && b.x + tolerance < a.xMax() && a.y + tolerance < b.yMax() &&
           b.y + tolerance < a.yMax();
}
bool Inside(const ui::Rect& inner, const ui::Rect& outer) {
    const float tolerance = 0.5f;
    return inner.x >= outer.x - tolerance && inner.y >= outer.y - tolerance &&
           inner.xMax() <= outer.xMax() + tolerance && inner.yMax() <= outer.yMax() + tolerance;
}
std::string Describe(const ui::Rect& r) {
    return Str("(", r.x, ", ", r.y, ", ", r.width, " x ", r.height, ")");
}

// Width of one line of text in canvas units, from the font the interface draws with. The
// interface sizes text as ImGui does: the size is the font's whole height (ascender to
// descender), not its em.
float LineWidth(engine::Font& font, const std::string& line, float sizeUnits) {
    float w = 0;
    char32_t previous = 0;
    for (char32_t c : engine::DecodeUtf8(line)) {
        if (previous) w += font.Kerning(previous, c);
        w += font.GetGlyph(c).advance;
        previous = c;
    }
    return w * sizeUnits / font.lineHeight();
}

// Lines of `text` wrapped at `width` units (greedy, at spaces), or the text as one line.
std::vector<std::string> Lines(engine::Font& font, const std::string& text, float sizeUnits, float width,
                               bool wrap) {
    if (!wrap) return {text};
    std::vector<std::string> lines;
    std::string line, word;
    auto push = [&](const std::string& w) {
        std::string candidate = line.empty() ? w : line + " " + w;
        if (!line.empty() && LineWidth(font, candidate, sizeUnits) > width) {
            lines.push_back(line);
            line = w;
        } else {
            line = candidate;
        }
    };
    for (char c : text) {
        if (c == ' ') {
            if (!word.empty()) push(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) push(word);
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct LayoutTest : ShellFixture {
    std::shared_ptr<engine::Font> bold = engine::Font::Load(ui::ImGuiLayer::kBoldFontPath, 64);

    void SetShape(const Shape& s) {
        auto& in = engine.module<InputModule>();
        in.SetScreenSize(s.width, kPhoneHeightPx);
        in.SetSafeInsets(s.insets);
    }
    ui::Rect Safe(const Shape& s) const {
        return {s.insets.left, s.insets.bottom, s.width - s.insets.left - s.insets.right,
                kPhoneHeightPx - s.insets.bottom - s.insets.top};
    }
    static float Millimetres(float px) { return px * kPhoneHeightMm / kPhoneHeightPx; }
    // The box that says progress is not being saved, shown as it is when the store refuses writes.
    static GameObject* ShowWarning() {
        for (auto* r : FindObjectsOfType<ui::Image>(true))
            if (r->gameObject()->name == "AvisoSalvar") {
                r->gameObject()->SetActive(true);
                return r->gameObject();
            }
        ADD_FAILURE() << "no AvisoSalvar box";
        return nullptr;
    }

    // The shown controls below `root` (buttons, sliders, text fields, joysticks), by name.
    static std::vector<ui::Widget*> Controls(GameObject* root) {
        std::vector<ui::Widget*> out;
        for (auto* w : root->GetComponentsInChildren<ui::Widget>()) {
            if (!w->shown()) continue;
            if (dynamic_cast<ui::Button*>(w) || dynamic_cast<ui::Slider*>(w) ||
                dynamic_cast<ui::InputField*>(w) || dynamic_cast<ui::FloatingJoystick*>(w))
                out.push_back(w);
        }
        return out;
    }

    // Every pair of controls apart, except the pairs `never` says never show together; each control
    // inside the safe area and at least a finger wide and tall; each label inside its button.
    void CheckControls(const Shape& s, const std::vector<ui::Widget*>& controls,
                       const std::set<std::pair<std::string, std::string>>& never = {}) {
        for (size_t i = 0; i < controls.size(); ++i) {
            ui::Widget* a = controls[i];
            const std::string& an = a->gameObject()->name;
            ui::Rect ra = a->screenRect();
            EXPECT_TRUE(Inside(ra, Safe(s))) << an << " leaves the safe area: " << Describe(ra);
            EXPECT_GE(Millimetres(std::min(ra.width, ra.height)), kMinTargetMm)
                << an << " is " << Millimetres(ra.width) << " x " << Millimetres(ra.height) << " mm";
            for (size_t j = i + 1; j < controls.size(); ++j) {
                const std::string& bn = controls[j]->gameObject()->name;
                if (never.count({an, bn}) || never.count({bn, an})) continue;
                ui::Rect rb = controls[j]->screenRect();
                EXPECT_FALSE(Overlap(ra, rb))
                    << an << " " << Describe(ra) << " overlaps " << bn << " " << Describe(rb);
            }
            if (auto* b = dynamic_cast<ui::Button*>(a)) CheckLabelFits(*b);
        }
    }

    void CheckLabelFits(ui::Button& b) {
        ui::Text* t = b.label();
        if (!t || t->text.empty() || !bold) return;
        ui::Rect box = t->rectTransform()->canvasRect();
        // A round control's label has to fit the circle's middle band.
        const float width = b.style == ui::Button::Style::Riding ? box.width * 0.92f : box.width - 12;
        auto lines = Lines(*bold, t->text, t->fontSize, width, t->wrap);
        for (const auto& line : lines)
            EXPECT_LE(LineWidth(*bold, line, t->fontSize), width)
                << "\"" << line << "\" of " << b.gameObject()->name << " spills out of its button";
        EXPECT_LE(lines.size() * t->fontSize, box.height + 1)
            << "the " << lines.size() << " lines of " << b.gameObject()->name << " do not fit its height";
    }
};

TEST_F(LayoutTest, RidingScreenKeepsEveryControlApartInsideTheSafeAreaAtEveryShape) {
    ASSERT_NE(bold, nullptr);
    PlayerPrefs::SetInt("Mode", 2);
    engine.LoadSceneNow(content::kPlayIndex);
    ASSERT_GE(StepUntil([] { return game::LocalPlayer::Bike().get() != nullptr; }, 3), 0);
    Step(2);
    // Everything that can show at some time: both control layouts, the siren, the respawn button.
    GameObject* controls = GameObject::Find("RidingControls");
    ASSERT_NE(controls, nullptr);
    for (const char* name : {"Left", "Right", "Wheelie", "Joystick", "Sirene", "Respawn"}) {
        Transform* t = controls->transform()->FindDeep(name);
        ASSERT_NE(t, nullptr) << name;
        t->gameObject()->SetActive(true);
    }
    const std::set<std::pair<std::string, std::string>> layouts = {
        {"Joystick", "Left"}, {"Joystick", "Right"}, {"Joystick", "Wheelie"}};
    GameObject* opcoes = GameObject::Find("Opcoes");
    GameObject* celular = GameObject::Find(content::phoneparts::kOpen);
    ASSERT_NE(celular, nullptr);
    GameObject* minimap = GameObject::Find("Minimap");
    GameObject* hud = GameObject::Find("Hud");
    GameObject* meter = GameObject::Find(content::kWheelieMeterSlot);
    ASSERT_TRUE(opcoes && minimap && hud && meter);
    GameObject* saveWarning = ShowWarning();
    // The chat, as online play shows it (riding alone hides it).
    auto* dock = FindObjectOfType<game::ChatDock>(true);
    ASSERT_NE(dock, nullptr);
    dock->gameObject()->SetActive(true);
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        SetShape(s);
        dock->Update();
        std::vector<ui::Widget*> all = Controls(controls);
        all.push_back(opcoes->GetComponent<ui::Button>());
        all.push_back(celular->GetComponent<ui::Button>());
        ASSERT_GE(all.size(), 20u);
        // Docked on every phone shape; folded behind its button on the narrower ones.
        const bool phone = s.width >= 1920;
        EXPECT_EQ(dock->docked(), phone);
        std::vector<ui::Widget*> chat = Controls(dock->gameObject());
        ASSERT_EQ(chat.size(), phone ? 2u : 1u);
        EXPECT_EQ(dock->panel->activeSelf(), phone);
        if (!phone) {  // the button opens the folded panel and closes it again
            ASSERT_TRUE(ui::Tap("AbrirChat"));
            EXPECT_TRUE(dock->panel->activeSelf());
            ASSERT_TRUE(ui::Tap("AbrirChat"));
            EXPECT_FALSE(dock->panel->activeSelf());
        }
        all.insert(all.end(), chat.begin(), chat.end());
        CheckControls(s, all, layouts);
        std::vector<GameObject*> panels = {hud, meter, minimap, saveWarning};
        if (phone) panels.push_back(dock->panel.get());
        // The readout, the meter's slot, the minimap and the docked chat cover no control (but
        // their own) and stay in the safe area.
        for (GameObject* shown : panels) {
            ui::Rect r = shown->GetComponent<ui::RectTransform>()->screenRect();
            EXPECT_TRUE(Inside(r, Safe(s))) << shown->name;
            for (ui::Widget* c : all)
                if (!c->transform()->IsChildOf(shown->transform()))
                    EXPECT_FALSE(Overlap(r, c->screenRect()))
                        << shown->name << " covers " << c->gameObject()->name;
        }
    }
}

TEST_F(LayoutTest, MenuScreenAndItsPanelsKeepEveryControlApartAtEveryShape) {
    ASSERT_NE(bold, nullptr);
    engine.LoadSceneNow(content::kMenuIndex);
    Step(2);
    if (Shown("PainelInicial")) ASSERT_TRUE(ui::Tap("FecharPainel"));
    Step();
    GameObject* canvas = GameObject::Find("MenuCanvas");
    ASSERT_NE(canvas, nullptr);
    // A locked bike, so its unlock panel shows beside the arrows.
    GameObject* unlock = nullptr;
    for (int i = 0; i < 8 && !unlock; ++i) {
        for (int k = 0; k < 4 && !unlock; ++k)
            if (GameObject* p = GameObject::Find(Str("Desbloqueio", k).c_str())) unlock = p;
        if (!unlock) ASSERT_TRUE(ui::Tap("Proximo"));
        Step();
    }
    ASSERT_NE(unlock, nullptr) << "no locked bike in the garage";
    ASSERT_NE(ShowWarning(), nullptr);
    // The welcome panel too, as a separate check below.
    GameObject* options = GameObject::Find("PainelOpcoes");
    EXPECT_EQ(options, nullptr);
    for (const Shape& s : kShapes) {
        SCOPED_TRACE(s.name);
        SetShape(s);
        std::vector<ui::Widget*> garage = Controls(canvas);
        ASSERT_GE(garage.size(), 8u);
        CheckControls(s, garage);
        // A panel holds its own controls and keeps clear of the others; labels cover no control.
        for (const char* panelName : {"PainelNome", unlock->name.c_str()}) {
            ui::Rect panel = GameObject::Find(panelName)->GetComponent<ui::RectTransform>()->screenRect();
            for (ui::Widget* c : garage) {
                bool mine = c->transform()->IsChildOf(GameObject::Find(panelName)->transform());
                ui::Rect r = c->screenRect();
                if (mine)
                    EXPECT_TRUE(Inside(r, panel)) << c->gameObject()->name << " sticks out of " << panelName;
                else
                    EXPECT_FALSE(Overlap(r, panel)) << panelName << " covers " << c->gameObject()->name;
            }
        }
        for (const char* label : {"Garagem", "Dinheiro", "NomeDaMoto", "EstadoDaMoto", "AvisoSalvar"}) {
            ui::Rect r = GameObject::Find(label)->GetComponent<ui::RectTransform>()->screenRect();
            for (ui::Widget* c : garage)
                EXPECT_FALSE(Overlap(r, c->screenRect())) << label << " covers " << c->gameObject()->name;
        }
    }
}

// The modal panels of both scenes, each alone over its shade.
TEST_F(LayoutTest, OptionsWelcomeAndNoticePanelsFitEveryShapeWithTheirControlsApart) {
    ASSERT_NE(bold, nullptr);
    auto checkModal = [&](const char* name) {
        GameObject* modal = GameObject::Find(name);
        ASSERT_NE(modal, nullptr) << name;
        GameObject* box = modal->transform()->Find(Str(name, "Caixa"))->gameObject();
        for (const Shape& s : kShapes) {
            SCOPED_TRACE(Str(name, " at ", s.name));
            SetShape(s);
            std::vector<ui::Widget*> controls = Controls(box);
            ASSERT_FALSE(controls.empty());
            CheckControls(s, controls);
            ui::Rect panel = box->GetComponent<ui::RectTransform>()->screenRect();
            EXPECT_TRUE(Inside(panel, Safe(s)));
            for (ui::Widget* c : controls)
                EXPECT_TRUE(Inside(c->screenRect(), panel)) << c->gameObject()->name;
        }
    };
    engine.LoadSceneNow(content::kMenuIndex);
    Step(2);
    ASSERT_TRUE(Shown("PainelInicial"));
    checkModal("PainelInicial");
    ASSERT_TRUE(ui::Tap("FecharPainel"));
    ASSERT_TRUE(ui::Tap("Opcoes"));
    Step();
    checkModal("PainelOpcoes");
    game::ErrorNotice::Post(
        "Uma mensagem de teste bem comprida para ver se o texto cabe no painel de aviso.");
    Step();
    checkModal("AvisoErro");

    PlayerPrefs::SetInt("Mode", 2);
    engine.LoadSceneNow(content::kPlayIndex);
    ASSERT_GE(StepUntil([] { return game::LocalPlayer::Bike().get() != nullptr; }, 3), 0);
    ASSERT_TRUE(ui::Tap("Opcoes"));
    Step();
    checkModal("PainelOpcoes");
}

}  // namespace
}  // namespace shelltest
