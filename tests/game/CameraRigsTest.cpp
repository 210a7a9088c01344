// Cameras on a riding bike (ragdoll follow, bike camera switch) and the menu rigs.
#include "BikeFixture.h"
#include "content/BikeCamera.h"
#include "engine/render/Camera.h"
#include "engine/ui/FreeLookCamera.h"
#include "game/camera/CameraPresetSwitch.h"
#include "game/camera/CameraSwitcher.h"
#include "game/camera/DragCamera.h"
#include "game/camera/MotoCamera.h"
#include "game/camera/MotoTPSCamSwitch.h"
#include "game/camera/TrocarCamera.h"
#include "game/rider/MotoStatus.h"

using namespace engine;
using namespace biketest;

namespace {

// Hosts one bike in a world whose main camera already carries the chase camera and the camera
// switch. The raw pointers are filled in by SetUp and point into that world, so they are good only
// until TearDown clears the worlds. Tests cause a crash by writing the dislodged value, not by
// riding into something.
struct BikeCameras : BikeFixture {
    World* w = nullptr;
    game::MotoController* m = nullptr;
    game::MotoStatus* s = nullptr;
    game::MotoCamera* chase = nullptr;
    GameObject* mainCam = nullptr;
    void SetUp() override {
        BikeFixture::SetUp();
        // Set before NewWorld, which builds the bike template from data.
        data.safeTime = 0;
        // The main camera exists before the bike spawns, as in the riding scenes.
        w = &NewWorld(true);
        w->In([&] {
            // The controls object is there only because NewWorld was called with host true.
            content::BuildCameraButton(GameObject::Find("RidingControls")->transform());
            mainCam = GameObject::Create("Main Camera");
            mainCam->tag = "MainCamera";
            mainCam->AddComponent<Camera>();
            mainCam->AddComponent<game::MotoTPSCamSwitch>();
            chase = mainCam->AddComponent<game::MotoCamera>();
            chase->distance = 4;
            chase->height = 1.5f;
            chase->lookAtHeight = 1;
            // The host is started here and not through Host(), which creates the world and spawns
            // the bike in one go and leaves no moment to add the camera first.
            EXPECT_TRUE(w->manager->StartHost());
        });
        Step(3);
        m = w->Bike();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use m
        // without checking it.
        ASSERT_NE(m, nullptr);
        s = m->GetComponent<game::MotoStatus>();
        // Puts both thresholds far beyond what a bike standing on flat ground should reach, so
        // that SetDislodged decides when the rider is off.
        w->In([&] { s->impactThreshold = s->angularThreshold = 1e9f; });
    }
    // The true includes inactive children, so the lookup doesn't depend on which camera is
    // switched on.
    game::TrocarCamera* Switch() const { return m->GetComponentInChildren<game::TrocarCamera>(true); }
    // Writes the state directly, then runs two frames so that the ragdoll and the cameras can
    // react before the caller looks at them.
    void SetDislodged(bool v) {
        w->In([&] { s->dislodged.setValue(v); });
        Step(2);
    }
};

TEST_F(BikeCameras, ChaseFollowsTheBikeThenTheRagdollsHipsWhileThrownOffAndBackAfter) {
    EXPECT_EQ(chase->target.get(), m->transform());
    SetDislodged(true);
    ASSERT_TRUE(s->instantiatedRagdoll);
    Transform* hips = chase->target.get();
    ASSERT_NE(hips, nullptr);
    EXPECT_EQ(hips->name(), "mixamorig:Hips");
    // The bone's name alone could match another skeleton in the scene; the parent check ties the
    // target to this ragdoll.
    EXPECT_TRUE(hips->IsChildOf(s->instantiatedRagdoll->transform()));
    SetDislodged(false);
    EXPECT_EQ(chase->target.get(), m->transform());
}

TEST_F(BikeCameras, SwitchShowsOneCameraAtATimeAndIsRefusedDuringACrash) {
    game::TrocarCamera* sw = Switch();
    ASSERT_NE(sw, nullptr);
    ASSERT_TRUE(sw->camera2);
    // The switch sits under the bike while camera1 is a scene object, so the link can only be made
    // once the bike is spawned.
    EXPECT_EQ(sw->camera1.get(), mainCam->GetComponent<Camera>());
    EXPECT_TRUE(mainCam->activeSelf());
    EXPECT_FALSE(sw->camera2->gameObject()->activeSelf());
    // The screen button switches the local bike's cameras.
    ASSERT_TRUE(w->In([&] { return ui::Tap(content::bikecamera::kButton); }));
    Step(2);
    EXPECT_FALSE(sw->isCamera1Active);
    EXPECT_FALSE(mainCam->activeSelf());
    EXPECT_TRUE(sw->camera2->gameObject()->activeSelf());
    SetDislodged(true);
    // Called directly, bypassing the button, so the refusal must come from SwitchCamera itself.
    // The bike camera was showing before the crash and has to stay.
    w->In([&] { sw->SwitchCamera(); });
    EXPECT_FALSE(sw->isCamera1Active);
    EXPECT_TRUE(sw->camera2->gameObject()->activeSelf());
    SetDislodged(false);
    // The same call works once the rider is back on, which shows that the crash was what held it
    // back.
    w->In([&] { sw->SwitchCamera(); });
    EXPECT_TRUE(sw->isCamera1Active);
    EXPECT_TRUE(mainCam->activeSelf());
    EXPECT_FALSE(sw->camera2->gameObject()->activeSelf());
}

TEST_F(BikeCameras, BikeCameraRestsAtItsPitchAndTiltsWithTheWheelie) {
    game::TrocarCamera* sw = Switch();
    // 100 frames of 0.02 s give the camera two seconds to settle at its resting pitch.
    Step(100);
    EXPECT_NEAR(sw->camera2->transform()->localEulerAngles().x, sw->angle, 0.1f);
    // On a wheelie the target is the bike's pitch less 20 degrees.
    w->In([&] {
        // Kinematic, so physics can't turn the bike away from the set pitch. No frame runs inside
        // this block either, so the wheelie flag stays as the test writes it.
        m->rb->setIsKinematic(true);
        m->transform()->setRotation(Quaternion::Euler(-40, 0, 0));
        m->isOnWheelie = true;
        // Euler(-40, 0, 0) is 40 degrees nose up, and 40 - 20 = 20.
        EXPECT_NEAR(sw->PitchTarget(), 20, 0.5f);
        m->isOnWheelie = false;
        // The bike is still pitched 40 degrees here; with the flag off its pitch no longer counts.
        EXPECT_EQ(sw->PitchTarget(), sw->angle);
    });
}

// --- Menu rigs ---

// A switcher over `n` rigs and a separate camera, in the current engine.
struct Switcher {
    std::vector<ui::FreeLookCamera*> rigs;
    GameObject* mainCam = nullptr;
    GameObject* first = nullptr;
    game::CameraSwitcher* sw = nullptr;
    // Without withMain, mainCam stays null, and Showing() must then not be called because it reads
    // mainCam while the separate camera is on.
    Switcher(int n, bool withMain) {
        if (withMain) {
            mainCam = GameObject::Create("Main Camera");
            mainCam->tag = "MainCamera";
            mainCam->AddComponent<Camera>();
        }
        first = GameObject::Create("FirstCamera");
        first->AddComponent<Camera>();
        sw = GameObject::Create("Switcher")->AddComponent<game::CameraSwitcher>();
        for (int i = 0; i < n; ++i) {
            rigs.push_back(GameObject::Create(Str("Rig", i))->AddComponent<ui::FreeLookCamera>());
            sw->cameras.push_back(rigs.back());
        }
        // The rigs and this camera are assigned after the component is added, so callers run a
        // frame only once the switcher is complete.
        sw->FirstCamera = first->GetComponent<Camera>();
    }
    // "rig i" while a rig is live on the main camera, "first" while the separate camera shows.
    std::string Showing() const {
        if (first->activeSelf() && !mainCam->activeSelf()) return "first";
        if (first->activeSelf()) return "both";
        ui::FreeLookCamera* live = ui::FreeLookCamera::Live();
        // A rig counts as showing only if it is both the live one and at priority 10. Any other
        // state ends in "?", which matches no expected string.
        for (size_t i = 0; i < rigs.size(); ++i)
            if (rigs[i] == live && rigs[i]->priority == 10) return Str("rig ", i);
        return "?";
    }
};

// The order of the members matters: the scope is entered after the engine exists and left before
// it is destroyed. Test bodies can create objects directly, without World::In.
struct Rigs : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
};

// The separate camera is one more stop after the last rig, so three rigs need four presses to come
// round to rig 0, and the fifth press shows rig 1. A single rig just alternates with it.
TEST(CameraSwitcher, CyclesThroughTheRigsThenTheSeparateCamera) {
    struct Case {
        int rigs;
        std::vector<std::string> order;  // what shows after each press, starting from rig 0
    };
    const Case cases[] = {
        {1, {"first", "rig 0", "first", "rig 0"}},
        {3, {"rig 1", "rig 2", "first", "rig 0", "rig 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rigs);
        Engine e;
        Engine::Scope scope(e);
        Switcher s(c.rigs, true);
        // Gives the switcher a frame to start up and settle on rig 0 before the first press.
        e.Frame(0.02f);
        EXPECT_EQ(s.Showing(), "rig 0");
        for (const std::string& want : c.order) {
            s.sw->SwitchCameras();
            // No frame runs between the press and this check, so the switch has to take effect at
            // once.
            EXPECT_EQ(s.Showing(), want);
        }
    }
}

TEST_F(Rigs, SwitcherWithoutAMainCameraSaysSoAndDoesNothing) {
    // Opened before the frame in which the switcher looks for the camera, or the message would be
    // missed.
    LogCapture log;
    Switcher s(2, false);
    engine.Frame(0.02f);
    EXPECT_TRUE(log.HasError(
        "MainCamera não encontrada. Certifique-se de que a câmera principal tenha a tag 'MainCamera'."));
    EXPECT_TRUE(s.first->activeSelf());
    EXPECT_EQ(s.rigs[0]->priority, 10);  // untouched defaults
    EXPECT_EQ(s.rigs[1]->priority, 10);
}

TEST_F(Rigs, DragTurnsTheRigOnlyInTheMiddleThirdOfTheScreen) {
    auto* rig = GameObject::Create("Workshop rig")->AddComponent<ui::FreeLookCamera>();
    auto* drag = GameObject::Create("Drag")->AddComponent<game::DragCamera>();
    drag->rig = rig;
    auto& in = Input::module();
    const float w = static_cast<float>(in.screenWidth());  // 1280: the middle third is 426..852
    auto step = [&] { engine.Frame(0.02f); };
    struct Move {
        float x;
        bool hasLast;
        float lastX;
        float input;
    };
    in.InjectTouchBegin(0, {500, 300});
    step();
    // The first touch only records where the drag starts; there is no earlier position to turn
    // from.
    EXPECT_EQ(drag->lastX, 500.0f);
    EXPECT_EQ(rig->xAxis.inputAxisValue, 0);
    const Move moves[] = {
        {540, true, 540, (540 - 500) * 0.3f},  // in the middle: turns
        {100, true, 540, 0},                   // left third: no turn, lastX kept
        {w - 50, true, 540, 0},                // right third: the same
        {560, true, 560, (560 - 540) * 0.3f},  // back in the middle: from the kept lastX
    };
    // The kept lastX shows in the last row: after 540 the finger goes to 100 and 1230, and at 560
    // the input is (560 - 540) * 0.3 = 6, measured from 540 and not from 1230.
    for (const Move& mv : moves) {
        SCOPED_TRACE(mv.x);
        in.InjectTouchMove(0, {mv.x, 300});
        step();
        // Fatal, because the next line dereferences the optional.
        ASSERT_EQ(drag->lastX.has_value(), mv.hasLast);
        EXPECT_FLOAT_EQ(*drag->lastX, mv.lastX);
        EXPECT_FLOAT_EQ(rig->xAxis.inputAxisValue, mv.input);
    }
    in.InjectTouchEnd(0);
    // The last move left an input of 6 on the axis, which would keep turning the rig if the end of
    // the touch didn't clear it.
    step();
    step();
    EXPECT_FALSE(drag->lastX.has_value());
    EXPECT_EQ(rig->xAxis.inputAxisValue, 0);  // no turn left behind
    // A drag that starts outside the middle third does not start one.
    in.InjectTouchBegin(1, {50, 300});
    step();
    EXPECT_FALSE(drag->lastX.has_value());
}

TEST_F(Rigs, PresetSwitchFiresItsTriggersAndMovesTheCameraBetweenPresets) {
    GameObject* cam = GameObject::Create("PresetCamera");
    auto* animator = cam->AddComponent<Animator>();
    game::CameraPresetSwitch::SetUpPresets(*animator, {Vector3(0, 2, -5), Quaternion::identity()},
                                           {Vector3(3, 1, -2), Quaternion::Euler(0, -45, 0)}, 0.5f);
    auto* presets = GameObject::Create("Presets")->AddComponent<game::CameraPresetSwitch>();
    // Must come before the animator is assigned: it shows that a call without one does no harm.
    presets->Inicial();  // no controller: ignored
    presets->animator = animator;
    presets->Inicial();
    // Read before any frame runs, while the trigger is still waiting to be consumed.
    EXPECT_TRUE(animator->GetTrigger("Inicial"));
    // 40 frames make 0.8 s, enough for the camera to come to rest on the preset.
    for (int i = 0; i < 40; ++i) engine.Frame(0.02f);
    EXPECT_NEAR((cam->transform()->localPosition() - Vector3(0, 2, -5)).magnitude(), 0, 1e-4f);
    presets->Retorno();
    for (int i = 0; i < 40; ++i) engine.Frame(0.02f);
    EXPECT_NEAR((cam->transform()->localPosition() - Vector3(3, 1, -2)).magnitude(), 0, 1e-4f);
}

}  // namespace
