// The rideable wheelie: controls that pull it in both layouts, the meter and its stored best, and
// the world's edge.
#include "BikeFixture.h"
#include "content/RidingScene.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "game/map/WorldBounds.h"
#include "game/player/PrefKeys.h"
#include "game/rider/MotoStatus.h"
#include "game/ui/WheelieMeter.h"

using namespace engine;
using namespace biketest;

namespace {

// Keeps the hosted bike and its controller at hand for tests that ride it by keys, joystick or
// gamepad. Input is injected inside the host's world, and the tests step before they read the
// controls.
struct Riding : BikeFixture {
    World* w = nullptr;
    game::MotoController* m = nullptr;
    game::MobileController0* mc = nullptr;
    void SetUp() override {
        BikeFixture::SetUp();
        w = &Host();
        m = w->Bike();
        ASSERT_NE(m, nullptr);
        mc = m->GetComponent<game::MobileController0>();
    }
    void Keys(std::initializer_list<KeyCode> keys, bool down) {
        w->In([&] {
            for (KeyCode k : keys) down ? Input::module().InjectKeyDown(k) : Input::module().InjectKeyUp(k);
        });
    }
    // Releases everything and lets the axes settle.
    void Settle() { StepSeconds(3.0f); }
};

}  // namespace

// Pulling the stick back is negative y, and the wheelie begins below the bike's own threshold. Two
// cases sit 0.05 on either side of it: a threshold of -0.5 would pull at -0.55 and not at -0.45.
TEST_F(Riding, EveryBikePullsWheeliesWithTheStickBackPastItsThreshold) {
    for (const content::BikeData& d : content::Bikes()) {
        SCOPED_TRACE(d.id);
        EXPECT_GT(d.joystickYSensitivity, -1.0f);  // -1 could never be passed
        EXPECT_LT(d.joystickYSensitivity, 0.0f);
    }
    EXPECT_FLOAT_EQ(mc->joystickYSensitivity, data.joystickYSensitivity);
    ASSERT_TRUE(mc->isJoystick);
    struct Case {
        float y;
        bool wheelie;
    } cases[] = {{-0.9f, true},
                 {data.joystickYSensitivity - 0.05f, true},
                 {data.joystickYSensitivity + 0.05f, false},
                 {0.8f, false}};
    for (const Case& c : cases) {
        w->In([&] { ui::MoveJoystick("Joystick", 0, c.y); });
        Step();
        EXPECT_EQ(m->controls.wheelie, c.wheelie) << c.y;
    }
}

// Drive keys add up: W gives 2, Space gives 2 together with the wheelie flag, and both at once
// give 4. The whole table runs once for each layout and must give the same controls.
TEST_F(Riding, KeysRideTheSameInBothLayouts) {
    struct Case {
        std::vector<KeyCode> keys;
        float accel;
        int steer;  // sign
        bool wheelie, nose;
    } cases[] = {
        {{KeyCode::W}, 2, 0, false, false},        {{KeyCode::UpArrow}, 2, 0, false, false},
        {{KeyCode::S}, -2, 0, false, false},       {{KeyCode::DownArrow}, -2, 0, false, false},
        {{KeyCode::Space}, 2, 0, true, false},     {{KeyCode::W, KeyCode::Space}, 4, 0, true, false},
        {{KeyCode::D}, 0, 1, false, false},        {{KeyCode::RightArrow}, 0, 1, false, false},
        {{KeyCode::A}, 0, -1, false, false},       {{KeyCode::LeftArrow}, 0, -1, false, false},
        {{KeyCode::LeftShift}, 0, 0, false, true},  // at standstill the nose-wheelie key holds the bike
    };
    for (bool joystick : {false, true}) {
        w->In([&] { mc->ChangeControllerMode(joystick); });
        for (const Case& c : cases) {
            SCOPED_TRACE(Str(joystick ? "joystick" : "buttons", " layout, key ", KeyCodeName(c.keys[0])));
            w->In([&] {
                for (KeyCode k : c.keys) Input::module().InjectKeyDown(k);
            });
            Step(8);
            EXPECT_FLOAT_EQ(m->controls.throttle, c.accel);
            EXPECT_EQ(m->controls.wheelie, c.wheelie);
            EXPECT_EQ(m->controls.noseWheelie, c.nose);
            // Steering is checked by direction and a minimum, not by an exact value. Multiplying
            // by the expected sign lets one comparison serve both sides: a left turn of -0.3 times
            // -1 is 0.3, which passes 0.1.
            if (c.steer == 0)
                EXPECT_NEAR(m->controls.steer, 0, 1e-3);
            else
                EXPECT_GT(m->controls.steer * static_cast<float>(c.steer), 0.1f);
            w->In([&] {
                for (KeyCode k : c.keys) Input::module().InjectKeyUp(k);
            });
            // Waits with the case's keys up so that steering is back at zero; what is left of one
            // turn would fail the next case that expects none.
            Settle();
        }
    }
}

TEST_F(Riding, GameControllerRidesInBothLayouts) {
    // Runs fn on the input module inside the host's world. Each call states only what changes and
    // the rest stays held: the stick is still forward when A is pressed, so throttle reads 2 + 2 =
    // 4.
    auto pad = [&](auto&& fn) { w->In([&] { fn(Input::module()); }); };
    for (bool joystick : {false, true}) {
        SCOPED_TRACE(joystick ? "joystick layout" : "buttons layout");
        w->In([&] { mc->ChangeControllerMode(joystick); });
        pad([](InputModule& in) {
            in.InjectGamepadConnected(true);
            in.InjectGamepadAxis(GamepadAxis::LeftY, 1);
            in.InjectGamepadAxis(GamepadAxis::LeftX, 0.9f);
        });
        Step(8);
        EXPECT_FLOAT_EQ(m->controls.throttle, 2);
        EXPECT_GT(m->controls.steer, 0.1f);
        EXPECT_FALSE(m->controls.wheelie);
        pad([](InputModule& in) { in.InjectGamepadButton(GamepadButton::A, true); });
        Step(2);
        EXPECT_TRUE(m->controls.wheelie);
        EXPECT_FLOAT_EQ(m->controls.throttle, 4);
        // A is let go in the same call that sets the trigger, so the wheelie that is still on
        // afterwards has to come from the trigger.
        pad([](InputModule& in) {
            in.InjectGamepadButton(GamepadButton::A, false);
            in.InjectGamepadAxis(GamepadAxis::RightTrigger, 0.8f);
        });
        Step(2);
        EXPECT_TRUE(m->controls.wheelie);
        // Unplugging lets go of everything.
        pad([](InputModule& in) { in.InjectGamepadConnected(false); });
        // The test never centres the stick or lets go of the trigger, so the zeros below have to
        // come from the disconnection. Without that, they would carry over into the second layout.
        Settle();
        EXPECT_FLOAT_EQ(m->controls.throttle, 0);
        EXPECT_FALSE(m->controls.wheelie);
        EXPECT_NEAR(m->controls.steer, 0, 1e-3);
    }
}

TEST(WheelieClock, CountsFromTheFrontLeavingTheGroundUntilItLandsOrTheRiderIsThrown) {
    // One update of the clock. onWheelie and frontGrounded are separate inputs because both can be
    // false at once, when the rear wheel is in the air as well.
    struct Frame {
        bool onWheelie, frontGrounded, thrown;
        float z;  // m travelled
    };
    struct Case {
        const char* what;
        std::vector<Frame> frames;
        bool ended;
        float time, distance;
    } cases[] = {
        {"front lands",
         {{true, false, false, 0},
          {true, false, false, 2},
          {false, false, false, 4},
          {false, true, false, 6}},
         true,
         0.2f,
         4},
        {"rider thrown",
         {{true, false, false, 0}, {true, false, false, 3}, {false, false, true, 6}},
         true,
         0.1f,
         3},
        {"still up, the rear in the air too",
         {{true, false, false, 0}, {false, false, false, 1}, {false, false, false, 2}},
         false,
         0.2f,
         2},
        {"both wheels down", {{false, true, false, 0}, {false, true, false, 5}}, false, 0, 0},
        {"thrown while the front is up does not start one",
         {{true, false, true, 0}, {true, false, true, 1}},
         false,
         0,
         0},
    };
    // In the first case the clock starts at 0 s on frame one, then reaches 0.1 s and 2 m, then 0.2
    // s and 4 m with onWheelie already false, because the front is not down yet. Frame four
    // grounds the front and ends it: the result stays 0.2 s and 4 m, without the 2 m of the
    // landing frame.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game::WheelieClock clock;
        // Holds the answer of the latest update only, so the frame that ends a wheelie has to be
        // the last one of its case.
        bool ended = false;
        for (const Frame& f : c.frames)
            ended = clock.Update(0.1f, f.onWheelie, f.frontGrounded, f.thrown, {0, 0, f.z});
        EXPECT_EQ(ended, c.ended);
        EXPECT_NEAR(c.ended ? clock.lastTime() : clock.time(), c.time, 1e-5);
        EXPECT_NEAR(c.ended ? clock.lastDistance() : clock.distance(), c.distance, 1e-5);
        EXPECT_EQ(clock.running(), !c.ended && c.time > 0);
    }
}

TEST_F(BikeFixture, BestWheelieIsStoredOnlyWhenBeaten) {
    EXPECT_FLOAT_EQ(game::WheelieMeter::StoredBest(), 0);
    EXPECT_TRUE(game::WheelieMeter::OfferBest(3.5f));
    EXPECT_FALSE(game::WheelieMeter::OfferBest(2.0f));
    EXPECT_FALSE(game::WheelieMeter::OfferBest(3.5f));
    // Ordered comparisons with NaN are false, so a NaN that got stored could never be beaten by a
    // later time.
    EXPECT_FALSE(game::WheelieMeter::OfferBest(std::nanf("")));
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(game::prefkeys::kBestWheelie, 0), 3.5f);
    EXPECT_TRUE(game::WheelieMeter::OfferBest(7.25f));
    EXPECT_FLOAT_EQ(game::WheelieMeter::StoredBest(), 7.25f);
    // One decimal after a comma: 7.25 shows as 7,2 and not 7,3, while the stored value keeps its
    // full precision.
    EXPECT_EQ(game::WheelieMeter::FormatSeconds(7.25f), "7,2 s");
    EXPECT_EQ(game::WheelieMeter::FormatSeconds(12), "12,0 s");
}

TEST_F(Riding, MeterShowsARealWheelieAndKeepsItsTimeAsTheBest) {
    auto* meter = w->In([] { return FindObjectOfType<game::WheelieMeter>(); });
    ASSERT_NE(meter, nullptr);
    w->In([&] { mc->ChangeControllerMode(false); });
    LogCapture log;
    Press(*w, "Forward");
    StepSeconds(3.5f);
    Press(*w, "Wheelie");
    // The wait is bounded: if the front never lifts, the loop gives up after 500 steps and the
    // assertion below fails instead of the test hanging.
    for (int i = 0; i < 500 && !meter->clock().running(); ++i) Step();
    ASSERT_TRUE(meter->clock().running());
    EXPECT_TRUE(meter->panel->activeSelf());
    Release(*w, "Wheelie");
    Release(*w, "Forward");
    // The front may come down by itself during this half second, which is why the checks that need
    // a running clock are guarded.
    StepSeconds(0.5f);
    // Up: the time and distance grow on the screen.
    if (meter->clock().running()) {
        EXPECT_GT(meter->clock().time(), 0.3f);
        EXPECT_NE(meter->currentText->text.find(" m"), std::string::npos);
    }
    // The brake brings the front down; the wheelie's time becomes the best.
    Press(*w, "Backward");
    for (int i = 0; i < 300 && meter->clock().running(); ++i) Step();
    Release(*w, "Backward");
    ASSERT_FALSE(meter->clock().running());
    Step();
    EXPECT_FALSE(meter->panel->activeSelf());
    const float first = meter->clock().lastTime();
    EXPECT_GT(first, 0.3f);
    EXPECT_FLOAT_EQ(game::WheelieMeter::StoredBest(), first);
    EXPECT_EQ(meter->bestText->text, "Recorde " + game::WheelieMeter::FormatSeconds(first));
    // The slow handlebar turn logs every physics step, at the debug level only.
    EXPECT_GT(log.Count(LogLevel::Debug, "value max -> "), 0);
    EXPECT_EQ(log.Count(LogLevel::Info, "value max -> "), 0);
}

TEST_F(Riding, LeavingTheWorldPutsTheBikeBackAtRestWithANotice) {
    Vector3 start = m->transform()->position();
    w->In([&] {
        Bounds box;
        // The start lies inside this box, while the pose used later is outside it on two axes: x
        // 80 is past 50, and y -20 is under -5.
        box.SetMinMax({-50, -5, -50}, {50, 50, 50});
        content::AddWorldBounds(box);
    });
    Step(2);
    auto* bounds = w->In([] { return FindObjectOfType<game::WorldBounds>(); });
    ASSERT_NE(bounds, nullptr);
    EXPECT_FALSE(bounds->notice->gameObject()->activeSelf());
    // Off the edge of the ground, falling.
    w->In([&] {
        m->rb->SetPoseCarryingJointed({80, -20, 10}, Quaternion::Euler(0, 90, 0));
        for (Rigidbody* b : m->GetComponentsInChildren<Rigidbody>(true)) b->setVelocity({0, -30, 5});
    });
    Step(2);
    // Two frames have passed but the count is 1: once put back, the bike is inside the box again
    // and does not trigger a second return.
    EXPECT_EQ(bounds->putBackCount(), 1);
    EXPECT_LT(Vector3::Distance(m->transform()->position(), start), 0.5f);
    // Moving the bike is not enough: the fall of 30 m/s given to its bodies has to be cleared too,
    // or it would hit the ground at that speed.
    EXPECT_LT(m->rb->velocity().magnitude(), 1.0f);
    EXPECT_TRUE(bounds->notice->gameObject()->activeSelf());
    EXPECT_EQ(bounds->notice->text, "Você saiu da pista! De volta ao ponto de partida.");
    StepSeconds(3.5f);
    EXPECT_FALSE(bounds->notice->gameObject()->activeSelf());
    EXPECT_EQ(bounds->putBackCount(), 1);  // and it stays on the ground
}

TEST(TestTrackScene, HasGroundBesideTheStripAndBoundsBeyondIt) {
    ::setenv("MOTO_LOCAL_PORT", "0", 1);
    PlayerPrefs::Open(":memory:");
    {
        // The inner block destroys the scope and the engine at its end, so both are gone before
        // the preferences are closed.
        Engine engine;
        Engine::Scope scope(engine);
        content::RegisterScenes(engine);
        engine.LoadSceneNow(content::kTestTrackIndex);
        for (int i = 0; i < 10; ++i) engine.Frame(0.02f);
        RaycastHit hit;
        // Each ray starts 5 m up and is 10 m long, so it finds ground between 5 and -5; the height
        // check then narrows that to 5 mm around 0.
        for (float x : {-150.0f, -60.0f, 60.0f, 150.0f}) {
            SCOPED_TRACE(x);
            ASSERT_TRUE(Physics::Raycast({x, 5, 500}, Vector3::down(), hit, 10));
            EXPECT_NEAR(hit.point.y, 0, 0.005f);
        }
        auto* bounds = FindObjectOfType<game::WorldBounds>();
        ASSERT_NE(bounds, nullptr);
        // The outermost rays, at 150 m, are still inside the bounds and 170 m is not, so at this z
        // the ground reaches at least to within 20 m of the edge on that side.
        EXPECT_TRUE(bounds->box.Contains({150, 0, 500}));
        EXPECT_FALSE(bounds->box.Contains({170, 0, 500}));
        EXPECT_FALSE(bounds->box.Contains({0, 0, -60}));
        EXPECT_FALSE(bounds->box.Contains({0, -25, 10}));
    }
    PlayerPrefs::Close();
}

TEST(LogLevels, DebugLinesAreOffUnlessAsked) {
    EXPECT_EQ(LogLevelThreshold(), LogLevel::Info);
    struct Case {
        const char* name;
        bool ok;
        LogLevel level;
    } cases[] = {{"debug", true, LogLevel::Debug},     {"info", true, LogLevel::Info},
                 {"warning", true, LogLevel::Warning}, {"error", true, LogLevel::Error},
                 {"loud", false, LogLevel::Info},      {"", false, LogLevel::Info}};
    for (const Case& c : cases) {
        // Set to Info again for each name. A refused name such as "loud" must also leave Info
        // behind, so a failed parse does not change the level here.
        LogLevel l = LogLevel::Info;
        EXPECT_EQ(ParseLogLevel(c.name, l), c.ok) << c.name;
        EXPECT_EQ(l, c.level) << c.name;
    }
}
