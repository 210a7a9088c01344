/*
 * Runs whole engine frames to check two things: the JSON that DumpUiJson and DumpUi produce for a
 * tree of widgets, and the pose that CameraBrain takes from FreeLookCamera rigs. Each test builds
 * objects or changes their fields, calls Frame() so the engine picks the change up, and only then
 * reads the result. FindNode looks up dump nodes by name, and RigTest extends the UiTest fixture
 * with a bike that its rigs follow.
 */
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/ui/CameraBrain.h"
#include "engine/ui/FreeLookCamera.h"
#include "engine/ui/UiDump.h"
#include "tests/engine/ui/UiFixture.h"

namespace uitest {
namespace {

using nlohmann::json;

// Searches depth first, a node before its children, so the first match wins when a name occurs
// twice. The result points into n, so the parsed dump must outlive it. It is null when nothing
// matches.
const json* FindNode(const json& n, const std::string& name) {
    if (n.value("name", "") == name) return &n;
    if (auto it = n.find("children"); it != n.end())
        for (const json& c : *it)
            if (const json* f = FindNode(c, name)) return f;
    return nullptr;
}

TEST_F(UiTest, DumpListsShownWidgetsWithTheirState) {
    Image* menu = CreatePanel(root, "Menu");
    menu->rectTransform()->Place({0.5f, 0.5f}, {600, 500});
    Button* play = CreateButton(menu->transform(), "Jogar", "Jogar");
    play->rectTransform()->Place({0.5f, 1}, {320, 96}, {0, -80});
    Slider* vol = CreateSlider(menu->transform(), "Volume", -80, 0, -12);
    Dropdown* slot = CreateDropdown(menu->transform(), "Slot", {"Primary", "Secondary"});
    slot->setValue(1);
    InputField* name = CreateInputField(menu->transform(), "Nome");
    name->setText("Zé");
    Button* locked = CreateButton(menu->transform(), "Selecionar", "Selecionar");
    locked->interactable = false;
    CreatePanel(root, "Oculto")->gameObject()->SetActive(false);
    Frame();

    json dump = json::parse(DumpUiJson());
    EXPECT_EQ(dump["screen"]["width"], 1280);
    ASSERT_EQ(dump["canvases"].size(), 1u);
    const json& top = dump["canvases"].at(0);
    EXPECT_EQ(top["kind"], "Canvas");
    EXPECT_EQ(FindNode(top, "Oculto"), nullptr);

    const json* p = FindNode(top, "Jogar");
    ASSERT_TRUE(p);
    EXPECT_EQ((*p)["kind"], "Button");
    EXPECT_EQ((*p)["text"], "Jogar");
    EXPECT_EQ((*p)["interactable"], true);
    Rect r = play->screenRect();
    EXPECT_FLOAT_EQ((*p)["rect"]["x"].get<float>(), r.x);
    EXPECT_FLOAT_EQ((*p)["rect"]["height"].get<float>(), 96);
    EXPECT_EQ((*FindNode(top, "Menu"))["kind"], "Image");
    EXPECT_FLOAT_EQ((*FindNode(top, "Volume"))["value"].get<float>(), -12);
    const json* d = FindNode(top, "Slot");
    EXPECT_EQ((*d)["text"], "Secondary");
    EXPECT_EQ((*d)["value"], 1);
    EXPECT_EQ((*d)["options"], json::array({"Primary", "Secondary"}));
    EXPECT_EQ((*FindNode(top, "Nome"))["text"], "Zé");
    // The field reports the plain text, while its text child carries an extra zero-width space at
    // the end.
    EXPECT_EQ((*FindNode(top, "NomeText"))["text"], "Zé\u200B");
    EXPECT_EQ((*FindNode(top, "Selecionar"))["interactable"], false);

    std::string path = ::testing::TempDir() + "ui_dump.json";
    ASSERT_TRUE(DumpUi(path));
    std::ifstream in(path);
    json back = json::parse(in);
    EXPECT_EQ(back["canvases"].at(0)["name"], "Canvas");
    // The capture starts before the failing call, so the error logged by that call is caught.
    LogCapture log;
    EXPECT_FALSE(DumpUi("/nonexistent-dir/x.json"));
    EXPECT_TRUE(log.HasError("cannot write"));
}

struct RigTest : UiTest {
    GameObject* bike = GameObject::Create("Bike");
    FreeLookCamera* Rig(const std::string& name, int priority) {
        auto* rig = GameObject::Create(name)->AddComponent<FreeLookCamera>();
        rig->follow = bike->transform();
        rig->priority = priority;
        return rig;
    }
};

TEST_F(RigTest, OrbitsBlendAndTheHighestPriorityIsLive) {
    auto* camera = GameObject::Create("Main Camera")->AddComponent<CameraBrain>();
    FreeLookCamera* a = Rig("Garagem", 10);
    a->xAxis.Value = 90;  // a quarter turn clockwise seen from above: the camera sits at −x
    Frame();
    EXPECT_EQ(camera->liveRig(), a);
    Vector3 p = camera->transform()->position();
    EXPECT_NEAR(p.x, -3.0f, 1e-4);  // middle orbit: radius 3, height 2.5
    EXPECT_NEAR(p.y, 2.5f, 1e-4);
    EXPECT_NEAR(p.z, 0.0f, 1e-4);
    Vector3 f = camera->transform()->forward();
    EXPECT_GT(Vector3::Dot(f, (Vector3::zero() - p).normalized()), 0.999f);

    a->yAxis.Value = 1;  // the top orbit
    a->orbits[0] = {6, 2};
    Frame();
    EXPECT_NEAR(camera->transform()->position().y, 6, 1e-4);
    a->yAxis.Value = 0.25f;  // halfway between bottom (0.4, 1.3) and middle (2.5, 3)
    Frame();
    // The height is (0.4 + 2.5) / 2 = 1.45, so 0.25 on this axis is half of the way from 0 at the
    // bottom to 0.5 at the middle.
    EXPECT_NEAR(camera->transform()->position().y, 1.45f, 1e-4);

    FreeLookCamera* b = Rig("Oficina", 20);
    bike->transform()->setPosition({10, 0, 0});
    Frame();
    EXPECT_EQ(camera->liveRig(), b);
    // The new rig keeps its default angle and sits 3 behind the bike. Rig a, still turned by 90,
    // would give a z near 0, so −3 shows that the pose follows the change of live rig.
    EXPECT_NEAR(camera->transform()->position().z, -3, 1e-4);
    b->priority = 0;
    Frame();
    EXPECT_EQ(camera->liveRig(), a);
    // With both rigs off there is no live rig, and the camera stays where the last one left it.
    b->setEnabled(false);
    a->setEnabled(false);
    Vector3 held = camera->transform()->position();
    Frame();
    EXPECT_EQ(camera->liveRig(), nullptr);
    EXPECT_EQ(camera->transform()->position(), held);
}

TEST_F(RigTest, AxisInputTurnsAtItsSpeedAndWraps) {
    FreeLookCamera* rig = Rig("Menu", 10);
    rig->xAxis.maxSpeed = 120;
    rig->xAxis.inputAxisValue = 1;
    for (int i = 0; i < 60; ++i) Frame();  // one second
    EXPECT_NEAR(rig->xAxis.Value, 120, 0.01);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_NEAR(rig->xAxis.Value, -120, 0.01);  // 240° wraps into −180..180
    rig->yAxis.inputAxisValue = -1;
    for (int i = 0; i < 60; ++i) Frame();
    // The vertical axis stops at its lower end instead of wrapping like the horizontal one.
    EXPECT_FLOAT_EQ(rig->yAxis.Value, 0);
}

}  // namespace
}  // namespace uitest
