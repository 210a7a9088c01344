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

// Pixels are packed as three bytes each, row after row with no padding, so rgb holds width *
// height * 3 bytes. A width of 0 means that nothing was loaded.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

Picture Load(const std::string& path) {
    Picture p;
    int n = 0;
    // The last argument makes stb_image deliver three channels whatever the file stores, so two
    // pictures can be compared byte by byte; n only receives the file's own channel count. A file
    // that cannot be read gives an empty Picture, which the width checks in LooksAsStored turn
    // into a failure.
    unsigned char* data = stbi_load(path.c_str(), &p.width, &p.height, &n, 3);
    if (!data) return {};
    // The cast comes first so that the whole product is computed in size_t. The pixels are copied
    // because the buffer belongs to stb_image and is freed on the next line.
    p.rgb.assign(data, data + static_cast<size_t>(p.width) * p.height * 3);
    stbi_image_free(data);
    return p;
}

// The anchor serves as pivot too, and y grows upwards, so a label hung from the top takes a
// negative y. The title with anchor {0, 1}, size {500, 70} and position {40, -20} covers x 40 to
// 540 and y 630 to 700 on the 720 high screen.
Text* Label(Transform* parent, const std::string& name, const std::string& text, Vector2 anchor, Vector2 size,
            Vector2 pos, float fontSize, TextAlign align = TextAlign::Left, bool bold = false) {
    Text* t = CreateText(parent, name, text, fontSize);
    t->rectTransform()->Place(anchor, size, pos);
    t->alignment = align;
    t->bold = bold;
    return t;
}

// A menu screen above a strip of riding controls, 1280×720. Positions are of each rectangle's
// anchored corner (Place puts the pivot on the anchor).
struct Gallery {
    // The two widgets the test has to act on after building: it opens the list of one and holds a
    // finger on the other.
    Dropdown* quality = nullptr;
    Button* throttle = nullptr;
};

Gallery BuildGallery(Transform* root) {
    Gallery g;
    Image* sky = CreateImage(root, "Fundo", Color(0.13f, 0.2f, 0.34f));
    sky->gradientBottom = Color(0.03f, 0.04f, 0.08f);
    sky->rectTransform()->Stretch();

    Label(root, "Titulo", "OFICINA", {0, 1}, {500, 70}, {40, -20}, 54, TextAlign::Left, true);
    Image* moneyPill = CreatePanel(root, "Saldo");
    moneyPill->rectTransform()->Place({1, 1}, {230, 64}, {-40, -24});
    moneyPill->cornerRadius = 32;
    Label(moneyPill->transform(), "SaldoTexto", "R$ 12,35", {0.5f, 0.5f}, {210, 60}, {}, 32,
          TextAlign::Center, true)
        ->color = theme::kAccentLight;

    // Options.
    Image* options = CreatePanel(root, "Opcoes");
    options->rectTransform()->Place({0, 1}, {400, 420}, {40, -110});
    // From here on the anchors refer to the panel's rectangle and no longer to the screen, so
    // moving the panel carries its labels, slider and dropdown along.
    Transform* o = options->transform();
    Label(o, "OpcoesTitulo", "Opções", {0, 1}, {360, 50}, {20, -14}, 34, TextAlign::Left, true);
    Label(o, "VolumeTexto", "Volume", {0, 1}, {360, 32}, {20, -70}, 24)->color = theme::kTextDim;
    Slider* volume = CreateSlider(o, "Volume", -80, 0, -18);
    volume->rectTransform()->Place({0, 1}, {360, 56}, {20, -100});
    Label(o, "QualidadeTexto", "Qualidade", {0, 1}, {360, 32}, {20, -160}, 24)->color = theme::kTextDim;
    g.quality = CreateDropdown(o, "Qualidade", {"Alta", "Média", "Baixa"});
    g.quality->rectTransform()->Place({0, 1}, {360, 64}, {20, -194});
    g.quality->setValue(1);
    InputField* name = CreateInputField(root, "Nome", "Nome do piloto");
    name->rectTransform()->Place({0.5f, 1}, {380, 68}, {0, -22});
    // Accented letters here and in the labels bring glyphs outside ASCII into the compared
    // picture.
    name->setText("João Conceição");
    Text* warning = Label(root, "Aviso", "Não foi possível conectar.", {0.5f, 1}, {380, 32}, {0, -542}, 22,
                          TextAlign::Center);
    warning->color = Color(1, 0.5f, 0.45f);

    // Lobby list and actions.
    Image* lobby = CreatePanel(root, "Salas");
    lobby->rectTransform()->Place({0.5f, 1}, {380, 310}, {0, -110});
    Label(lobby->transform(), "SalasTitulo", "Salas abertas", {0, 1}, {340, 50}, {20, -12}, 30,
          TextAlign::Left, true);
    ScrollRect* list = CreateScrollList(lobby->transform(), "Lista");
    list->rectTransform()->Stretch(8, 10, 8, 66);
    // Five rows of 58 need at least 290 units, while the list keeps 234 of the panel's 310 after
    // its insets of 10 and 66. The rows therefore do not all fit, and the picture shows a list
    // that is longer than its view.
    const char* rooms[][2] = {{"Sala do Zé", "3/10"},
                              {"Ação_Total", "10/10"},
                              {"Estrada", "1/4"},
                              {"Corrida", "2/8"},
                              {"Noite", "5/6"}};
    for (auto& r : rooms) {
        Button* row = CreateButton(list->content->transform(), std::string("Sala ") + r[0], "",
                                   Button::Style::Secondary);
        row->rectTransform()->sizeDelta.y = 58;
        row->cornerRadius = 12;
        Label(row->transform(), std::string(r[0]) + "Nome", r[0], {0, 0.5f}, {220, 50}, {18, 2}, 25);
        Label(row->transform(), std::string(r[0]) + "Jogadores", r[1], {1, 0.5f}, {100, 50}, {-18, 2}, 25,
              TextAlign::Right, true);
    }
    Button* play = CreateButton(root, "Jogar", "Jogar");
    // The pivot is at the middle of the top edge, so 184 wide buttons at -96 and 96 span -188 to
    // -4 and 4 to 188 around the screen's centre. That leaves a gap of 8 and stays within the 380
    // wide lobby panel above.
    play->rectTransform()->Place({0.5f, 1}, {184, Canvas::kTouchTarget}, {-96, -440});
    Button* garage = CreateButton(root, "Garagem", "Garagem", Button::Style::Secondary);
    garage->rectTransform()->Place({0.5f, 1}, {184, Canvas::kTouchTarget}, {96, -440});

    // Paint: slot and colour.
    Image* paint = CreatePanel(root, "Pintura");
    paint->rectTransform()->Place({1, 1}, {380, 356}, {-40, -110});
    Label(paint->transform(), "PinturaTitulo", "Pintura", {0, 1}, {200, 50}, {20, -14}, 34, TextAlign::Left,
          true);
    Dropdown* slot = CreateDropdown(paint->transform(), "Parte", {"Primary", "Secondary"});
    slot->rectTransform()->Place({1, 1}, {180, 56}, {-20, -16});
    slot->captionText->fontSize = 24;
    ColorPicker* picker = CreateColorPicker(paint->transform(), "Cor");
    picker->rectTransform()->Stretch(20, 16, 20, 84);
    picker->startingColor = Color(0.1f, 0.35f, 0.9f);
    picker->SetColorWithoutNotify(Color(0.95f, 0.3f, 0.1f));
    Button* locked = CreateButton(root, "Bloqueada", "Bloqueada");
    locked->rectTransform()->Place({1, 1}, {380, 80}, {-40, -480});
    // Puts the look of a disabled button into the picture beside the enabled ones.
    locked->interactable = false;

    // Riding controls along the bottom.
    FloatingJoystick* stick = CreateJoystick(root, "Joystick");
    stick->rectTransform()->Place({0, 0}, {420, 150}, {20, 6});
    stick->backgroundSize = 136;
    stick->handleSize = 62;
    Image* gauge = CreateImage(root, "Velocimetro", theme::kAccent);
    gauge->type = Image::Type::Filled;
    gauge->fillMethod = Image::FillMethod::Radial360;
    gauge->fillAmount = 0.62f;
    gauge->rectTransform()->Place({0.5f, 0}, {128, 128}, {0, 14});
    // The hub is 104 wide on a gauge of 128, which leaves 12 units of the gauge showing on each
    // side. Its corner radius is half its size, so it is drawn as a circle.
    Image* hub = CreateImage(gauge->transform(), "Centro", Color(0.06f, 0.08f, 0.13f));
    hub->cornerRadius = 52;
    hub->rectTransform()->Place({0.5f, 0.5f}, {104, 104});
    Label(hub->transform(), "Velocidade", "72", {0.5f, 0.5f}, {104, 50}, {0, 10}, 36, TextAlign::Center,
          true);
    Label(hub->transform(), "Unidade", "km/h", {0.5f, 0.5f}, {104, 30}, {0, -24}, 18, TextAlign::Center)
        ->color = theme::kTextDim;
    Image* fuel = CreateImage(root, "Gasolina", theme::kTrack);
    fuel->cornerRadius = 8;
    fuel->rectTransform()->Place({0.5f, 0}, {220, 16}, {-250, 30});
    Image* fuelFill = CreateImage(fuel->transform(), "GasolinaNivel", theme::kSecondary);
    fuelFill->type = Image::Type::Filled;
    fuelFill->fillAmount = 0.7f;
    fuelFill->cornerRadius = 8;
    fuelFill->rectTransform()->Stretch();
    Button* brake = CreateButton(root, "Freio", "FREIO", Button::Style::Riding);
    brake->rectTransform()->Place({1, 0}, {124, 124}, {-176, 18});
    brake->label()->fontSize = 22;
    g.throttle = CreateButton(root, "Acelerar", "GÁS", Button::Style::Riding);
    // Measured from the right edge of the screen, the throttle takes 30 to 154 and the brake 176
    // to 300, so 22 units separate them.
    g.throttle->rectTransform()->Place({1, 0}, {124, 124}, {-30, 18});
    g.throttle->label()->fontSize = 24;
    return g;
}

// Runs the interface with an open window, so that SDL events and injected touches both reach the
// widgets. The engine is declared before the scope and the module references because they are
// initialised from it, and members are set up in that order.
struct WindowedUi : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    Window& window = engine.module<Window>();
    InputModule& input = engine.module<InputModule>();
    Canvas* canvas = nullptr;
    void SetUp() override {
        WindowOptions wo;
        wo.width = 1280;
        wo.height = 720;
        wo.title = "widget gallery";
        wo.vsync = false;
        wo.resizable = false;
        // A fatal failure in SetUp keeps googletest from running the test body, so no test goes on
        // without a window or with a null canvas.
        ASSERT_TRUE(window.Open(wo)) << "no GL context: the interface cannot be drawn on this machine";
        // Events pushed with Push or Key enter SDL's queue and get to the input module through
        // this listener during a frame. They have no effect until Frame has run.
        window.sdlEvents().AddListener([this](const SDL_Event& e) { FeedSdlEvent(engine, e); });
        input.SetScreenSize(window.width(), window.height());
        canvas = CreateCanvas("Interface");
    }
    void Frame() { engine.Frame(1.0f / 60); }
    // Press and release are given a frame each, so the widgets see the finger down before they see
    // it lifted.
    void Tap(Vector2 p) {
        input.InjectTouchBegin(0, p);
        Frame();
        input.InjectTouchEnd(0);
        Frame();
    }
    // SDL copies the event into its queue, so handing it the address of this parameter is enough.
    static void Push(SDL_Event e) { SDL_PushEvent(&e); }
    static void Key(SDL_Scancode sc, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        Push(e);
    }
};

// With a window, text entry and the colour wheel are ImGui's: the platform's text and key events
// and the fingers reach them.
TEST_F(WindowedUi, TypingIntoAFieldAndDraggingTheColourWheel) {
    InputField* field = CreateInputField(canvas->transform(), "Nome");
    field->rectTransform()->Place({0.5f, 1}, {400, 80}, {0, -40});
    // The limit counts characters and not bytes: "Ação r" has six characters but takes eight bytes
    // in UTF-8, because ç and ã need two each.
    field->characterLimit = 6;
    std::vector<std::string> ended;
    field->onEndEdit.AddListener([&](const std::string& t) { ended.push_back(t); });
    Frame();
    Tap(field->screenRect().center());
    EXPECT_TRUE(field->isFocused());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "Ação rápida");
    Push(text);
    Frame();
    EXPECT_EQ(field->text(), "Ação r");  // cut at the limit, on a character boundary
    Key(SDL_SCANCODE_BACKSPACE, true);
    Frame();
    Key(SDL_SCANCODE_BACKSPACE, false);
    // Return ends the editing. Backspace has removed the "r" by then, so the listener must have
    // been called exactly once, with "Ação " and its trailing space.
    Key(SDL_SCANCODE_RETURN, true);
    Frame();
    Key(SDL_SCANCODE_RETURN, false);
    Frame();
    EXPECT_EQ(ended, (std::vector<std::string>{"Ação "}));
    // The displayed text carries a zero-width space after the typed text; the value handed to
    // onEndEdit above does not.
    EXPECT_EQ(field->textComponent->text, "Ação \u200B");

    ColorPicker* picker = CreateColorPicker(canvas->transform(), "Cor");
    picker->rectTransform()->Place({0.5f, 0}, {360, 380}, {0, 40});
    picker->SetColorWithoutNotify(Color(0.9f, 0.2f, 0.1f));
    int changes = 0;
    picker->onColorChanged.AddListener([&](Color) { ++changes; });
    Frame();
    // Drag along the hue ring: from its right edge up to its top.
    Rect r = picker->screenRect();
    // These sums must agree with the picker's own layout, or the finger misses the ring. For the
    // 360 by 380 picker, side is min(340, 310) = 310, the centre is (640, 255) and the ring radius
    // is 155 * 0.92 = 142.6. The drag thus goes from (782.6, 255) to (640, 397.6).
    float side = Mathf::Min(r.width - 20, r.height - 30 - 40);
    Vector2 c(r.center().x, r.yMax() - 10 - side * 0.5f);
    float ring = side * 0.5f * 0.92f;
    input.InjectTouchBegin(0, c + Vector2(ring, 0));
    Frame();
    input.InjectTouchMove(0, c + Vector2(0, ring));
    Frame();
    Frame();
    input.InjectTouchEnd(0);
    Frame();
    EXPECT_GT(changes, 0);
    EXPECT_NE(picker->color(), Color(0.9f, 0.2f, 0.1f));
}

// Text set from code while ImGui edits the field (a chat field cleared by its send button)
// stays set, and typing goes on from it.
TEST_F(WindowedUi, TextSetWhileTheFieldIsBeingEditedIsNotTypedBackByTheEditor) {
    InputField* field = CreateInputField(canvas->transform(), "Mensagem");
    field->rectTransform()->Place({0.5f, 1}, {400, 80}, {0, -40});
    Frame();
    Tap(field->screenRect().center());
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "olá");
    Push(text);
    Frame();
    ASSERT_EQ(field->text(), "olá");
    field->setText("");
    // If the editor wrote its own buffer back, "olá" would reappear in the field during these
    // frames.
    Frame();
    Frame();
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(field->isFocused());
    Frame();
    // The event keeps its type and only its text is replaced. An exact "oi" afterwards also shows
    // that nothing of the old text was left in the editor, which would give "oláoi".
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "oi");
    Push(text);
    Frame();
    Frame();
    EXPECT_EQ(field->text(), "oi") << "the field takes typing again after the change";
}

TEST_F(WindowedUi, LooksAsStored) {
    Gallery g = BuildGallery(canvas->transform());
    // Two thumbs: one holds the stick pushed right and down, the other the throttle.
    input.InjectTouchBegin(0, {200, 84});
    // Neither finger is lifted before the screenshot, so the picture shows both controls in use.
    // The throttle's centre works out at (1188, 80).
    input.InjectTouchBegin(1, g.throttle->screenRect().center());
    engine.Frame(1.0f / 60);
    // The stick is pulled 48 to the right and 22 down, about 53 units, which is less than the 68
    // unit radius of its background.
    input.InjectTouchMove(0, {248, 62});
    g.quality->Show();  // after the presses, which would close an open list
    engine.Frame(1.0f / 60);

    // The process id keeps runs going on at the same time from overwriting each other's picture.
    std::string out = (std::filesystem::temp_directory_path() /
                       ("moto-widget-gallery-" + std::to_string(::getpid()) + ".png"))
                          .string();
    // The request is only noted here; the picture is taken in the frame that follows, so the file
    // can be read only after it.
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
    // The loop below indexes both pictures with the size of the actual one, so width and height
    // must match before it starts.
    ASSERT_EQ(expected.height, actual.height);
    // Mesa and FreeType versions round a little differently; a changed widget moves far more.
    double sum = 0;
    size_t far = 0;
    for (size_t i = 0; i < actual.rgb.size(); i += 3) {
        // A pixel counts as far off by its worst channel, so a strong change in one colour is not
        // averaged away by the other two.
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
            int d = std::abs(int(actual.rgb[i + c]) - int(expected.rgb[i + c]));
            sum += d;
            worst = std::max(worst, d);
        }
        far += worst > 48;
    }
    // The mean is taken over 2,764,800 channel values and the share over 921,600 pixels. The two
    // limits complement each other: a slight shift of the whole picture raises the mean, while a
    // small widget that changes raises the share. 4,608 far pixels are enough to fail, and one 124
    // by 124 riding button covers 15,376.
    double mean = sum / actual.rgb.size(), farShare = double(far) / (actual.rgb.size() / 3);
    EXPECT_LT(mean, 1.5) << "this run's picture is " << out;
    EXPECT_LT(farShare, 0.005) << "this run's picture is " << out;
    // After a failure the picture stays on disk, since the messages above point to it.
    if (!HasFailure()) std::filesystem::remove(out);
}

}  // namespace
