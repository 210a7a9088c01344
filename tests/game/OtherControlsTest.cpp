/*
 * Steps touch, hold and layout controls by hand in a private engine and feeds them injected
 * pointer events. Each test adds its control, runs a frame so that it is set up, then sends input
 * and reads the control's public fields. Preferences go to an in-memory store opened afresh for
 * each test, so no stored value carries over.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UiControl.h"
#include "engine/ui/UiFactory.h"
#include "game/input/ButtonController.h"
#include "game/input/ControlLayoutToggle.h"
#include "game/input/SoundAndDisableScriptButton.h"
#include "game/input/TouchField.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace {
struct Screen : ::testing::Test {
    Engine engine;
    // Members initialise in this order: the scope needs the engine, and the canvas is created
    // within that scope.
    Engine::Scope scope{engine};
    ui::Canvas* canvas = ui::CreateCanvas();
    void SetUp() override { PlayerPrefs::Open(":memory:"); }
    void TearDown() override { PlayerPrefs::Close(); }
    // A full-screen control carrying component T.
    template <class T>
    T* Control(const char* name) {
        ui::Image* img = ui::CreateImage(canvas->transform(), name, Color(1, 1, 1, 0.1f));
        img->rectTransform()->Stretch();
        return img->gameObject()->AddComponent<T>();
    }
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) engine.Frame(1.0f / 60.0f);
    }
};
}  // namespace

TEST_F(Screen, TouchFieldMeasuresTheFingerAndFallsBackToTheMouse) {
    auto* field = Control<game::TouchField>("Look");
    Frame();
    Input::module().InjectTouchBegin(0, {400, 300});
    Frame(2);
    ASSERT_TRUE(field->Pressed);
    EXPECT_EQ(field->TouchDist, Vector2::zero());  // not moved since the press
    // From (400, 300) to (430, 290) is (30, -10). The distance covers one frame's movement, so the
    // next frame without a move reads zero.
    Input::module().InjectTouchMove(0, {430, 290});
    Frame();
    EXPECT_EQ(field->TouchDist, Vector2(30, -10));
    Frame();
    EXPECT_EQ(field->TouchDist, Vector2::zero());
    // A pointer id beyond the touches reads the mouse.
    field->PointerId = 5;
    Input::module().InjectMouseMove({500, 300});
    Frame();
    EXPECT_EQ(field->PointerOld, Vector2(500, 300));
    Input::module().InjectTouchEnd(0);
    Frame(2);
    EXPECT_FALSE(field->Pressed);
    EXPECT_EQ(field->TouchDist, Vector2::zero());
}

TEST_F(Screen, HoldToHideAndItsMissingTarget) {
    auto* hide = Control<game::ButtonController>("Hide");
    GameObject* target = GameObject::Create("Target");
    hide->objectToToggle = target;
    Frame();
    ui::Press("Hide");
    EXPECT_FALSE(target->activeSelf());
    ui::Release("Hide");
    EXPECT_TRUE(target->activeSelf());
    LogCapture log;
    Control<game::ButtonController>("Unset");
    Frame();
    EXPECT_TRUE(log.HasError("O objectToToggle não foi atribuído ao ButtonController."));
}

TEST_F(Screen, SoundButtonPlaysWhileHeldAndRestartsFromTheStart) {
    auto* b = Control<game::SoundAndDisableScriptButton>("Horn");
    GameObject* speaker = GameObject::Create("Speaker");
    b->audioSource = speaker->AddComponent<AudioSource>();
    // 44100 samples at 44100 Hz last one second, so the clip cannot run out during the 30 frames
    // (0.5 s) it is held.
    b->audioClip = AudioClip::Create("horn", std::vector<float>(44100, 0.2f), 1, 44100);
    Frame();
    ui::Press("Horn");
    Frame(30);
    EXPECT_TRUE(b->audioSource->isPlaying());
    EXPECT_GT(b->audioSource->time(), 0.3f);
    ui::Release("Horn");
    Frame();
    EXPECT_FALSE(b->audioSource->isPlaying());
    ui::Press("Horn");
    Frame();
    EXPECT_TRUE(b->audioSource->isPlaying());
    // Resuming would put the time near 0.5 s; a value under 0.05 s, three frames, shows a new
    // start.
    EXPECT_LT(b->audioSource->time(), 0.05f);
}

TEST_F(Screen, LayoutNumberFollowsTheStoredRidingLayout) {
    auto* toggle = GameObject::Create("Layout")->AddComponent<game::ControlLayoutToggle>();
    Frame();
    EXPECT_EQ(toggle->idcontros, 0);  // a fresh store rides with the joystick
    toggle->setas();
    EXPECT_EQ(toggle->idcontros, 1);
    // The fallback 7 is neither layout value, so reading 0 proves that the key was written.
    EXPECT_EQ(PlayerPrefs::GetInt(game::prefkeys::kJm, 7), 0);
    auto* again = GameObject::Create("Layout2")->AddComponent<game::ControlLayoutToggle>();
    Frame();
    EXPECT_EQ(again->idcontros, 1);
    toggle->joyti();
    EXPECT_EQ(PlayerPrefs::GetInt(game::prefkeys::kJm, 7), 1);
    // The layout number is worked out from the kJm key and is not stored under its own name.
    EXPECT_FALSE(PlayerPrefs::HasKey("idcontros"));
}
