// The widget gallery: every interface widget with the game's look, drawn by ImGui in a real
// window (SDL's offscreen driver when there is no display), saved and compared with the stored
// widget_gallery.png beside this file. MOTO_UPDATE_REFERENCE=1 writes the current picture over
// it (look at it before committing).
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/input/SdlInput.h"
#include "engine/render/Window.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"

using namespace engine;
using namespace engine::ui;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

Picture Load(const std::string& path) {
    Picture p;
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &n, 3);
    if (!data) return {};
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

Text* Label(Transform* parent, const std::string& name, const std::string& text, Vector2 anchor, Vector2 size,
            Vector2 pos, float fontSize, TextAlign align = TextAlign::Left, bool bold = false) {
    Text* t = CreateText(parent, name, text, fontSize);
    t->rectTransform()->Place(anchor, size, pos);
    t->alignment = align;
    t->bold = bold;
    return t;
}

// A menu screen above a strip of riding controls, 1280×720.
void BuildGallery(Transform* root, InputModule& input) {
    Image* sky = CreateImage(root, "Fundo", Color(0.13f, 0.2f, 0.34f));
    sky->gradientBottom = Color(0.03f, 0.04f, 0.08f);
    sky->rectTransform()->Stretch();

    Label(root, "Titulo", "OFICINA", {0, 1}, {500, 70}, {40, -20}, 54, TextAlign::Left, true)->rectTransform()->pivot = {0, 1};
    Image* moneyPill = CreatePanel(root, "Saldo");
    moneyPill->rectTransform()->Place({1, 1}, {230, 64}, {-40, -24});
    moneyPill->rectTransform()->pivot = {1, 1};
    moneyPill->cornerRadius = 32;
    Label(moneyPill->transform(), "SaldoTexto", "R$ 12,35", {0.5f, 0.5f}, {210, 60}, {}, 32, TextAlign::Center, true)
        ->color = theme::kAccentLight;

    // Options.
    Image* options = CreatePanel(root, "Opcoes");
    options->rectTransform()->Place({0, 1}, {400, 420}, {40, -110});
    options->rectTransform()->pivot = {0, 1};
    Transform* o = options->transform();
    Label(o, "OpcoesTitulo", "Opções", {0, 1}, {360, 50}, {200, -36}, 34, TextAlign::Left, true);
    Label(o, "VolumeTexto", "Volume", {0, 1}, {360, 36}, {200, -86}, 24)->color = theme::kTextDim;
    Slider* volume = CreateSlider(o, "Volume", -80, 0, -18);
    volume->rectTransform()->Place({0, 1}, {360, 56}, {200, -124});
    Label(o, "QualidadeTexto", "Qualidade", {0, 1}, {360, 36}, {200, -168}, 24)->color = theme::kTextDim;
    Dropdown* quality = CreateDropdown(o, "Qualidade", {"Alta", "Média", "Baixa"});
    quality->rectTransform()->Place({0, 1}, {360, 64}, {200, -212});
    quality->setValue(1);
    Label(o, "NomeTexto", "Nome do piloto", {0, 1}, {360, 36}, {200, -262}, 24)->color = theme::kTextDim;
    InputField* name = CreateInputField(o, "Nome", "Seu nome");
    name->rectTransform()->Place({0, 1}, {360, 72}, {200, -310});
    name->setText("João Conceição");
    Text* warning = Label(o, "Aviso", "Não foi possível conectar.", {0, 1}, {360, 40}, {200, -372}, 24);
    warning->color = Color(1, 0.45f, 0.4f);

    // Lobby list and actions.
    Image* lobby = CreatePanel(root, "Salas");
    lobby->rectTransform()->Place({0.5f, 1}, {380, 300}, {20, -110});
    lobby->rectTransform()->pivot = {0.5f, 1};
    Label(lobby->transform(), "SalasTitulo", "Salas abertas", {0, 1}, {340, 50}, {190, -34}, 30, TextAlign::Left, true);
    ScrollRect* list = CreateScrollList(lobby->transform(), "Lista");
    list->rectTransform()->Stretch(12, 12, 12, 64);
    const char* rooms[][2] = {{"Sala do Zé", "3/10"}, {"Ação_Total", "10/10"}, {"Estrada", "1/4"},
                              {"Corrida", "2/8"},     {"Noite", "5/6"}};
    for (auto& r : rooms) {
        Button* row = CreateButton(list->content->transform(), std::string("Sala ") + r[0], "", Button::Style::Secondary);
        row->rectTransform()->sizeDelta.y = 58;
        row->cornerRadius = 12;
        Label(row->transform(), std::string(r[0]) + "Nome", r[0], {0, 0.5f}, {220, 50}, {130, 0}, 24);
        Label(row->transform(), std::string(r[0]) + "Jogadores", r[1], {1, 0.5f}, {100, 50}, {-60, 0}, 24,
              TextAlign::Right, true);
    }
    Button* play = CreateButton(root, "Jogar", "Jogar");
    play->rectTransform()->Place({0.5f, 1}, {184, Canvas::kTouchTarget}, {-76, -440});
    Button* garage = CreateButton(root, "Garagem", "Garagem", Button::Style::Secondary);
    garage->rectTransform()->Place({0.5f, 1}, {184, Canvas::kTouchTarget}, {116, -440});

    // Colour picker.
    Image* paint = CreatePanel(root, "Pintura");
    paint->rectTransform()->Place({1, 1}, {380, 420}, {-40, -110});
    paint->rectTransform()->pivot = {1, 1};
    Label(paint->transform(), "PinturaTitulo", "Pintura", {0, 1}, {340, 50}, {190, -36}, 34, TextAlign::Left, true);
    Dropdown* slot = CreateDropdown(paint->transform(), "Parte", {"Primary", "Secondary"});
    slot->rectTransform()->Place({0, 1}, {340, 60}, {190, -96});
    ColorPicker* picker = CreateColorPicker(paint->transform(), "Cor");
    picker->rectTransform()->Place({0.5f, 0}, {340, 280}, {0, 160});
    picker->startingColor = Color(0.1f, 0.35f, 0.9f);
    picker->SetColorWithoutNotify(Color(0.95f, 0.3f, 0.1f));
    Button* locked = CreateButton(root, "Bloqueada", "Bloqueada");
    locked->rectTransform()->Place({1, 1}, {380, 72}, {-230, -560});
    locked->interactable = false;

    // Riding controls along the bottom.
    FloatingJoystick* stick = CreateJoystick(root, "Joystick");
    stick->rectTransform()->Place({0, 0}, {420, 150}, {210, 75});
    stick->backgroundSize = 130;
    stick->handleSize = 60;
    stick->restPosition = {0.5f, 0.5f};
    Button* brake = CreateButton(root, "Freio", "FREIO", Button::Style::Riding);
    brake->rectTransform()->Place({1, 0}, {120, 120}, {-230, 75});
    brake->label()->fontSize = 22;
    Button* throttle = CreateButton(root, "Acelerar", "GÁS", Button::Style::Riding);
    throttle->rectTransform()->Place({1, 0}, {120, 120}, {-90, 75});
    throttle->label()->fontSize = 24;
    Image* gauge = CreateImage(root, "Velocimetro", theme::kAccent);
    gauge->type = Image::Type::Filled;
    gauge->fillMethod = Image::FillMethod::Radial360;
    gauge->fillAmount = 0.62f;
    gauge->rectTransform()->Place({0.5f, 0}, {120, 120}, {0, 75});
    Image* hub = CreateImage(gauge->transform(), "Centro", Color(0.06f, 0.08f, 0.13f));
    hub->cornerRadius = 50;
    hub->rectTransform()->Place({0.5f, 0.5f}, {96, 96});
    Label(hub->transform(), "Velocidade", "72", {0.5f, 0.5f}, {96, 50}, {0, 8}, 34, TextAlign::Center, true);
    Label(hub->transform(), "Unidade", "km/h", {0.5f, 0.5f}, {96, 30}, {0, -24}, 18, TextAlign::Center)->color =
        theme::kTextDim;
    Image* fuel = CreateImage(root, "Gasolina", theme::kTrack);
    fuel->cornerRadius = 10;
    fuel->rectTransform()->Place({0.5f, 0}, {260, 20}, {250, 30});
    Image* fuelFill = CreateImage(fuel->transform(), "GasolinaNivel", theme::kSecondary);
    fuelFill->type = Image::Type::Filled;
    fuelFill->fillAmount = 0.7f;
    fuelFill->rectTransform()->Stretch();

    // Two thumbs: one holds the stick pushed right and down, the other the throttle.
    input.InjectTouchBegin(0, {190, 70});
    input.InjectTouchBegin(1, throttle->screenRect().center());
    quality->Show();
}

TEST(WidgetGallery, LooksAsStored) {
    Engine engine;
    Engine::Scope scope(engine);
    Window& window = engine.module<Window>();
    WindowOptions wo;
    wo.width = 1280;
    wo.height = 720;
    wo.title = "widget gallery";
    wo.vsync = false;
    wo.resizable = false;
    ASSERT_TRUE(window.Open(wo)) << "no GL context: the gallery cannot be drawn on this machine";
    window.sdlEvents().AddListener([&](const SDL_Event& e) { FeedSdlEvent(engine, e); });
    auto& input = engine.module<InputModule>();
    input.SetScreenSize(window.width(), window.height());
    Canvas* canvas = CreateCanvas("Interface");
    BuildGallery(canvas->transform(), input);
    engine.Frame(1.0f / 60);
    input.InjectTouchMove(0, {240, 50});
    engine.Frame(1.0f / 60);

    std::string out = (std::filesystem::temp_directory_path() /
                       ("moto-widget-gallery-" + std::to_string(::getpid()) + ".png"))
                          .string();
    window.RequestScreenshot(out);
    engine.Frame(1.0f / 60);
    Picture actual = Load(out);
    ASSERT_EQ(actual.width, 1280) << "the frame was not saved";

    std::string stored = std::string(MOTO_SOURCE_DIR) + "/tests/engine/ui/widget_gallery.png";
    if (std::getenv("MOTO_UPDATE_REFERENCE")) {
        std::filesystem::copy_file(out, stored, std::filesystem::copy_options::overwrite_existing);
        GTEST_SKIP() << "gallery written to " << stored;
    }
    Picture expected = Load(stored);
    ASSERT_EQ(expected.width, 1280) << "missing " << stored << " (MOTO_UPDATE_REFERENCE=1 writes it)";
    ASSERT_EQ(expected.height, actual.height);
    // Mesa and FreeType versions round a little differently; a changed widget moves far more.
    double sum = 0;
    size_t far = 0;
    for (size_t i = 0; i < actual.rgb.size(); i += 3) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(int(actual.rgb[i + c]) - int(expected.rgb[i + c]));
            sum += d;
            worst = std::max(worst, d);
        }
        far += worst > 48;
    }
    double mean = sum / actual.rgb.size(), farShare = double(far) / (actual.rgb.size() / 3);
    EXPECT_LT(mean, 1.5) << "this run's picture is " << out;
    EXPECT_LT(farShare, 0.005) << "this run's picture is " << out;
    if (!HasFailure()) std::filesystem::remove(out);
}

}  // namespace
