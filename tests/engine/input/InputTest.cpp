/*
 * Exercises the input module by injecting raw events, running whole engine frames and reading the
 * result back through the static Input calls. An injected event is buffered and shows up in the
 * state of a following frame, so the tests alternate between injecting, calling Frame() and
 * checking. Several tests pin how long a state lasts: edges such as key-down or an ended touch are
 * visible for one frame and then give way. The later tests feed SDL events through the same module
 * and check the mapping between key codes and names.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"

using namespace engine;

namespace {

// Keeps the focus callbacks in the order they arrive, so a test can compare the whole sequence and
// notice an extra or repeated call.
struct FocusProbe : MonoBehaviour {
    std::vector<bool> calls;
    void OnApplicationFocus(bool f) override { calls.push_back(f); }
};

// Members are built in this order and destroyed in reverse, so the scope opens after the engine
// exists and closes before it goes. The module reference is valid only as long as the engine is.
struct InputTest : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    InputModule& in = engine.module<InputModule>();
    // The smoothed-axis tests compute their expected values from this fixed step of 1/60 s.
    void Frame() { engine.Frame(1.0f / 60); }
};

TEST_F(InputTest, KeyHeldDownAndUpAcrossFrames) {
    in.InjectKeyDown(KeyCode::Space);
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
    // With no new event in this frame, the key stays held but its down edge is over.
    Frame();
    EXPECT_TRUE(Input::GetKey(KeyCode::Space));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
    in.InjectKeyUp(KeyCode::Space);
    Frame();
    EXPECT_FALSE(Input::GetKey(KeyCode::Space));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
    Frame();
    EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
}

TEST_F(InputTest, PressAndReleaseBetweenTwoFramesIsNotLost) {
    in.InjectKeyDown(KeyCode::W);
    // Both events arrive before one frame. The press is reported first and the release waits for
    // the next frame, so code that polls once per frame still sees the key down.
    in.InjectKeyUp(KeyCode::W);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
}

TEST_F(InputTest, TouchPhasesAndDeltas) {
    in.InjectTouchBegin(0, {100, 200});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    in.InjectTouchMove(0, {110, 230});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, 30));
    // A frame without a move turns the phase to Stationary and clears the delta, rather than
    // repeating the last (10, 30).
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));
    in.InjectTouchEnd(0);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // The ended touch is listed for one frame so that its phase can be read, then it is dropped.
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, QuickTapShowsBeganThenEnded) {
    in.InjectTouchBegin(3, {5, 5});
    in.InjectTouchEnd(3);
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    // GetTouch takes a position in the list, not a finger id: finger 3 is the only touch, so it is
    // at index 0.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
}

TEST_F(InputTest, BadTouchEventsAreLoggedAndIgnored) {
    LogCapture log;
    in.InjectTouchBegin(1, {1, 1});
    // A second begin for a finger that is down is dropped whole. The position stays at (1, 1) and
    // no second touch appears.
    in.InjectTouchBegin(1, {2, 2});
    in.InjectTouchMove(7, {3, 3});
    Frame();
    EXPECT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(1, 1));
    EXPECT_TRUE(log.HasError("touch 1 began while it is already down"));
    EXPECT_TRUE(log.HasError("touch 7 is not down"));
    // An index past the end logs an error and returns a touch whose finger id is -1.
    EXPECT_EQ(Input::GetTouch(5).fingerId, -1);
    EXPECT_TRUE(log.HasError("GetTouch(5)"));
}

TEST_F(InputTest, PlatformFingersGetTheLowestFreeIds) {
    in.InjectPlatformTouch(9001, TouchPhase::Began, {10, 10});
    in.InjectPlatformTouch(9002, TouchPhase::Began, {20, 20});
    Frame();
    in.InjectPlatformTouch(9001, TouchPhase::Ended, {10, 10});
    // The first of these two frames shows the finger as Ended and the second removes it, which
    // frees id 0 for the next finger.
    Frame();
    Frame();
    in.InjectPlatformTouch(9003, TouchPhase::Began, {30, 30});
    Frame();
    ASSERT_EQ(Input::touchCount(), 2);
    // Ids are reused but the list keeps order of arrival: the older finger with id 1 moves up to
    // index 0, and the new one is added behind it with id 0.
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);  // reused
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(30, 30));
}

TEST_F(InputTest, MouseActsAsOneTouchAndDrivesMouseAxes) {
    in.InjectMouseMove({100, 100});
    // This frame settles the pointer at (100, 100), so the next move has a known starting point.
    // It then yields (30, -10) pixels, and the axes report a tenth of that: 3 and -1.
    Frame();
    in.InjectMouseButton(0, true);
    in.InjectMouseMove({130, 90});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(130, 90));
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
    in.InjectMouseButton(0, false);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    // A mouse event the platform made from a finger neither moves nor adds a touch of its own.
    Frame();
    in.InjectMouseButton(0, true, /*fromTouch=*/true);
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, KeyAxesRawAndSmoothed) {
    in.InjectKeyDown(KeyCode::D);
    for (int i = 0; i < 6; ++i) Frame();  // 0.1 s at 3 units/s
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.3f, 1e-4);
    in.InjectKeyUp(KeyCode::D);
    in.InjectKeyDown(KeyCode::LeftArrow);
    Frame();
    EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1.0f);
    // One frame at 3 units/s is 0.05, counted from 0. Without the snap the value would only have
    // dropped from 0.3 to 0.25.
    EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.05f, 1e-4);  // reversing snaps through 0
    LogCapture log;
    EXPECT_EQ(Input::GetAxis("Throttle"), 0);
    // An unknown axis reads as 0. The second call is there to show that the error is logged once
    // per name, not once per call.
    EXPECT_EQ(Input::GetAxis("Throttle"), 0);
    EXPECT_EQ(log.Count(LogLevel::Error, "\"Throttle\""), 1);
}

TEST_F(InputTest, FocusLossReleasesEverythingAndTellsComponents) {
    auto* probe = GameObject::Create("probe")->AddComponent<FocusProbe>();
    in.InjectKeyDown(KeyCode::UpArrow);
    in.InjectTouchBegin(0, {50, 50});
    Frame();
    Frame();
    in.InjectFocus(false);
    Frame();
    EXPECT_FALSE(Input::GetKey(KeyCode::UpArrow));
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::UpArrow));
    ASSERT_EQ(Input::touchCount(), 1);
    // Losing focus cancels a touch rather than ending it, so a game can tell an interruption from
    // a lifted finger. Keys get an ordinary up edge.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_FALSE(in.hasFocus());
    in.InjectFocus(true);
    Frame();
    EXPECT_EQ(probe->calls, (std::vector<bool>{false, true}));
}

TEST_F(InputTest, SdlEventsBecomeKeysTouchesTextAndFocus) {
    // SDL gives finger positions as fractions of the window, so the size must be set first: 0.25
    // of 1000 is 250, and 0.2 down from the top of 500 is 400 up from the bottom.
    in.SetScreenSize(1000, 500);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_LSHIFT;
    FeedSdlEvent(engine, e);
    // SDL_Event is a union, so it is cleared between uses to keep fields of the previous event
    // from being read as part of the next.
    e = {};
    e.type = SDL_FINGERDOWN;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = 77;
    e.tfinger.x = 0.25f;
    e.tfinger.y = 0.2f;  // from the top
    FeedSdlEvent(engine, e);
    e = {};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "ção");
    FeedSdlEvent(engine, e);
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftShift));
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(250, 400));  // y up from the bottom
    EXPECT_EQ(Input::inputString(), "ção");
    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    FeedSdlEvent(engine, e);
    Frame();
    EXPECT_FALSE(in.hasFocus());
    EXPECT_FALSE(Application::isFocused());
}

TEST(KeyCodeTest, NamesRoundTrip) {
    for (KeyCode k :
         {KeyCode::A, KeyCode::Alpha7, KeyCode::Space, KeyCode::LeftShift, KeyCode::UpArrow, KeyCode::F12})
        EXPECT_EQ(KeyCodeFromName(KeyCodeName(k)), k);
    EXPECT_EQ(KeyCodeFromName("Left Shift"), KeyCode::LeftShift);
    // A name that is not known gives None.
    EXPECT_EQ(KeyCodeFromName("nonsense"), KeyCode::None);
}

}  // namespace
