// The minimap's scale and movement, and the small show/hide behaviours of the interface.
#include <gtest/gtest.h>

#include "content/MinimapScreen.h"
#include "engine/core/Engine.h"
#include "engine/ui/UiControl.h"
#include "engine/ui/UiFactory.h"
#include "game/bike/MotoController.h"
#include "game/map/Minimap.h"
#include "game/player/LocalPlayer.h"
#include "game/ui/AbrirFechar.h"
#include "game/ui/ActivateObject.h"
#include "game/ui/DisableAndEnable.h"
#include "game/ui/TextController.h"
#include "game/ui/ToggleObject.h"
#include "game/ui/buttonChange.h"

using namespace engine;

namespace {

// A bare engine and canvas, built anew for each test. The members rely on their order: the scope
// is entered before the canvas is created, and on the way out it ends before the engine is
// destroyed.
struct Scene : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    ui::Canvas* canvas = ui::CreateCanvas();
    // A frame is 0.02 s, so 50 of them make a second at normal time scale.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02f);
    }
    // The local bike is held process-wide, so it is cleared here to keep a test from starting with
    // the bike of the one before it.
    void TearDown() override { game::LocalPlayer::SetBike(nullptr); }
    // A stand-in for the local bike: only its position is read.
    GameObject* LocalBike(Vector3 at) {
        GameObject* bike = GameObject::Create("Bike");
        bike->transform()->setPosition(at);
        game::LocalPlayer::SetBike(bike->AddComponent<game::MotoController>());
        return bike;
    }
    game::Minimap* Map(std::vector<Vector3> points, Vector2 offset) {
        ui::Image* picture = ui::CreateImage(canvas->transform(), "Map", Color::white());
        // A spot that is neither zero nor an offset used below, so a picture left alone can be
        // told from one that was moved.
        picture->rectTransform()->anchoredPosition = {7, 9};
        auto* map = picture->gameObject()->AddComponent<game::Minimap>();
        map->ReferencePoints = std::move(points);
        map->offset = offset;
        map->player = picture->rectTransform();
        return map;
    }
};

// The ratio is the first reference point over the second, axis by axis: 200 / 1000 and 100 / 500
// are both 0.2. With a zero offset the picture goes to minus the bike's x and z times that ratio,
// so (50, -100) gives (-10, 20). The height of 3 plays no part.
TEST_F(Scene, MinimapScalesFromItsReferencePointsAndMovesOppositeTheBike) {
    game::Minimap* map = Map({{200, 100, 0}, {1000, 500, 0}}, {0, 0});
    GameObject* bike = LocalBike({50, 3, -100});
    Frame();
    EXPECT_FLOAT_EQ(map->ratio.x, 0.2f);
    EXPECT_FLOAT_EQ(map->ratio.y, 0.2f);
    EXPECT_EQ(map->player->anchoredPosition, Vector2(-10, 20));
    EXPECT_EQ(game::Minimap::Instance.get(), map);
    // An object's place is its scaled world point shifted by where the picture now is: 60 * 0.2 -
    // 10 = 2 and -90 * 0.2 + 20 = 2.
    EXPECT_EQ(map->SetObject(60, -90), Vector2(2, 2));
    bike->transform()->setPosition({0, 0, 0});
    Frame();
    EXPECT_EQ(map->player->anchoredPosition, Vector2(0, 0));
}

TEST_F(Scene, MinimapWithoutALocalBikeStaysPut) {
    // The offset differs from the starting (7, 9), so a move to the offset alone would show up as
    // a failure.
    game::Minimap* map = Map({{200, 100, 0}, {1000, 500, 0}}, {5, 5});
    Frame(3);
    EXPECT_EQ(map->player->anchoredPosition, Vector2(7, 9));
}

TEST_F(Scene, MinimapWithAZeroReferencePointSaysSoAndStaysPut) {
    LogCapture log;
    // The second point's y is a divisor, and zero there would make the ratio infinite. Both axes
    // are then given up: x alone would still give -10, yet the picture is expected at the offset.
    game::Minimap* map = Map({{200, 100, 0}, {1000, 0, 0}}, {0, 0});
    LocalBike({50, 0, -100});
    Frame();
    EXPECT_TRUE(log.HasError("reference points"));
    EXPECT_EQ(map->player->anchoredPosition, Vector2(0, 0));  // the offset, never infinity
}

TEST_F(Scene, BuiltMinimapPutsTheBikesSpotOnThePictureUnderTheMarker) {
    // A small town picture, off-centre, so that the offset matters.
    content::TownMap town;
    town.width = 40;
    town.height = 20;
    town.rgba.assign(40 * 20 * 4, 255);
    // Least x, least z, greatest x, greatest z: 400 m by 200 m, the same two-to-one shape as the
    // picture.
    town.world = {100, -50, 500, 150};
    GameObject* frame = content::BuildMinimap(town);
    auto* map = frame->GetComponent<game::Minimap>();
    GameObject* bike = LocalBike({420, 0, 10});
    Frame();
    // Where the bike's world point is drawn on the picture, relative to the frame's centre.
    ui::Rect pic = map->player->canvasRect();
    ui::Rect box = frame->GetComponent<ui::RectTransform>()->canvasRect();
    // The bike is 320 of 400 m along x and 60 of 200 m along z, so its spot lies at 0.8 of the
    // picture's width and 0.3 of its height. The picture must have slid until that spot is at the
    // frame's centre.
    Vector2 spot(pic.x + (420 - 100) / 400.0f * pic.width, pic.y + (10 + 50) / 200.0f * pic.height);
    EXPECT_NEAR(spot.x, box.center().x, 1e-2f);
    EXPECT_NEAR(spot.y, box.center().y, 1e-2f);
    EXPECT_NEAR(map->ratio.x, content::kMinimapUnitsPerMetre, 1e-5f);
    (void)bike;
}

// --- Show, hide and toggle ---

TEST_F(Scene, TogglesKeepTheirOwnStateWhateverElseShowsOrHidesTheObject) {
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B");
    GameObject* c = GameObject::Create("C");
    ui::Button* button = ui::CreateButton(canvas->transform(), "Open", "ABRIR");
    auto* activate = GameObject::Create("Activate")->AddComponent<game::ActivateObject>();
    activate->objectToActivate = a;
    activate->button = button;
    auto* change = GameObject::Create("Change")->AddComponent<game::buttonChange>();
    change->objetoAlvo = b;
    change->open = true;
    auto* toggle = GameObject::Create("Toggle")->AddComponent<game::ToggleObject>();
    toggle->Object2Toggle = c;
    toggle->StartActive = false;
    Frame();
    EXPECT_FALSE(c->activeSelf());  // started as the scene said
    // First click on a shown object shows it; the second hides it.
    ASSERT_TRUE(ui::Tap("Open"));
    Frame(2);
    EXPECT_TRUE(activate->isObjectActive);
    EXPECT_TRUE(a->activeSelf());
    ASSERT_TRUE(ui::Tap("Open"));
    Frame(2);
    EXPECT_FALSE(a->activeSelf());
    // `open` set in the scene: the first call hides.
    change->changeStatusObject();
    EXPECT_FALSE(b->activeSelf());
    // Shown from elsewhere: the toggle still inverts its own flag.
    toggle->Toggle();
    EXPECT_TRUE(c->activeSelf());
    // Hiding C from outside leaves the toggle's flag true, so the next call turns the flag false
    // and hides what is already hidden. A toggle that read the object's own state would show it
    // here.
    c->SetActive(false);
    toggle->Toggle();
    EXPECT_FALSE(toggle->toggle);
    EXPECT_FALSE(c->activeSelf());
    game::AbrirFechar af;
    af.showIt(c);
    EXPECT_TRUE(c->activeSelf());
    af.hideIt(c);
    EXPECT_FALSE(c->activeSelf());
    // A null target must be accepted without a crash.
    af.hideIt(nullptr);
}

TEST_F(Scene, MessageHidesItselfASecondOfGameTimeAfterEachShowingAndWaitsWhileTimeStands) {
    GameObject* msg = GameObject::Create("Message");
    msg->AddComponent<game::DisableAndEnable>();
    Frame(45);  // 0.9 s
    EXPECT_TRUE(msg->activeSelf());
    // Ten more frames make 1.1 s in all, past the one-second mark.
    Frame(10);
    EXPECT_FALSE(msg->activeSelf());
    msg->SetActive(true);
    // At scale 0 the 200 frames add no game time, so the message outlasts 4 s of frames. Once the
    // scale is 1 again, 55 frames are enough to hide it.
    Time::setTimeScale(0);
    Frame(200);
    EXPECT_TRUE(msg->activeSelf());
    Time::setTimeScale(1);
    Frame(55);
    EXPECT_FALSE(msg->activeSelf());
}

TEST_F(Scene, TextShowsTheSlidersValue) {
    ui::Slider* slider = ui::CreateSlider(canvas->transform(), "Volume", 0, 1, 0.5f);
    ui::Text* label = ui::CreateText(canvas->transform(), "VolumeValue", "");
    label->gameObject()->AddComponent<game::TextController>()->slider = slider;
    Frame();
    EXPECT_EQ(label->text, "0.5");
    slider->setValue(1);
    Frame();
    EXPECT_EQ(label->text, "1");
    // The text is the short form, not the digits of the stored float, which is slightly more than
    // 0.1.
    EXPECT_EQ(game::TextController::Format(0.1f), "0.1");
}

}  // namespace
