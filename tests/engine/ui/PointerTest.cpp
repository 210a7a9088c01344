// Fingers on widgets: presses, clicks, several touches at once, sticks, drag areas, lists.
#include "engine/ui/UiControl.h"
#include "tests/engine/ui/UiFixture.h"

namespace uitest {
namespace {

// Counts the events of one button. The listeners keep a pointer to this object, so after Watch it
// must stay at the same address for as long as the button can raise events.
struct ButtonLog {
    int down = 0, up = 0, clicks = 0;
    void Watch(Button* b) {
        b->onPointerDown.AddListener([this](const PointerEventData&) { ++down; });
        b->onPointerUp.AddListener([this](const PointerEventData&) { ++up; });
        b->onClick.AddListener([this] { ++clicks; });
    }
};

struct RidingControls : UiTest {
    Button* throttle = CreateButton(root, "Acelerar", "", Button::Style::Riding);
    Button* left = CreateButton(root, "Esquerda", "", Button::Style::Riding);
    ButtonLog t, l;
    // The base fixture and the button members are built before this body runs, so the canvas
    // already exists when the buttons are created. With one unit per pixel the throttle covers x
    // 980 to 1140 and the left button x 140 to 300, far enough apart for two separate fingers.
    RidingControls() {
        throttle->rectTransform()->Place({1, 0}, {160, 160}, {-140, 140});
        left->rectTransform()->Place({0, 0}, {160, 160}, {140, 140});
        t.Watch(throttle);
        l.Watch(left);
    }
};

TEST_F(RidingControls, TwoThumbsHoldTwoButtonsAtOnce) {
    Touch(0, At(throttle));
    Touch(1, At(left));
    EXPECT_TRUE(throttle->isPressed());
    EXPECT_TRUE(left->isPressed());
    Move(1, At(left) + Vector2(20, 10));  // a wobbling thumb keeps holding
    Lift(0);
    EXPECT_FALSE(throttle->isPressed());
    EXPECT_TRUE(left->isPressed());
    Lift(1);
    EXPECT_FALSE(left->isPressed());
    EXPECT_EQ(t.down, 1);
    EXPECT_EQ(t.up, 1);
    EXPECT_EQ(t.clicks, 1);
    EXPECT_EQ(l.down, 1);
    EXPECT_EQ(l.clicks, 1);
}

TEST_F(RidingControls, ReleasingAwayFromTheButtonIsNoClick) {
    Touch(0, At(throttle));
    Move(0, {640, 360});
    EXPECT_TRUE(throttle->isPressed());  // the finger that pressed keeps it until it lifts
    // The up event goes to the button that was pressed although the finger is elsewhere. The click
    // is left out because the finger lifts outside the button.
    Lift(0);
    EXPECT_EQ(t.up, 1);
    EXPECT_EQ(t.clicks, 0);
}

TEST_F(RidingControls, HiddenWhileHeldStillLetsGo) {
    Touch(0, At(throttle));
    // Hiding a held button must not lose its up event, or code that pairs down with up would keep
    // the control on. It must not come back pressed either.
    throttle->gameObject()->SetActive(false);
    Lift(0);
    EXPECT_EQ(t.up, 1);
    throttle->gameObject()->SetActive(true);
    EXPECT_FALSE(throttle->isPressed());
}

TEST_F(RidingControls, DisabledHiddenAndCoveredButtonsTakeNoTouch) {
    throttle->interactable = false;
    TapAt(At(throttle));
    left->gameObject()->SetActive(false);
    TapAt(At(left));
    EXPECT_EQ(t.down + t.clicks + l.down + l.clicks, 0);
    throttle->interactable = true;
    left->gameObject()->SetActive(true);
    // A panel on top blocks the control under it; a label on top does not.
    Image* panel = CreatePanel(root, "Pause");
    panel->rectTransform()->Stretch();
    TapAt(At(throttle));
    EXPECT_EQ(t.down, 0);
    // With raycastTarget off the panel is still shown but lets touches through to the button.
    panel->raycastTarget = false;
    CreateText(root, "Hint", "Segure para acelerar")->rectTransform()->Stretch();
    TapAt(At(throttle));
    EXPECT_EQ(t.clicks, 1);
}

TEST_F(RidingControls, ControlsWorkByNameFromCode) {
    // Press holds the control until Release is called with the same name. That release over the
    // button counts as a click, just as a lifted finger does.
    EXPECT_TRUE(Press("Acelerar"));
    Frame();
    EXPECT_TRUE(throttle->isPressed());
    EXPECT_TRUE(Tap("Esquerda"));  // while the throttle stays held
    EXPECT_TRUE(throttle->isPressed());
    EXPECT_TRUE(Release("Acelerar"));
    EXPECT_FALSE(throttle->isPressed());
    EXPECT_EQ(t.clicks, 1);
    EXPECT_EQ(l.clicks, 1);
    LogCapture log;
    // Three ways to fail: a name that is not shown, a control that was already released, and a
    // text, which takes no presses. Each returns false and logs its own message.
    EXPECT_FALSE(Press("Freio"));
    EXPECT_FALSE(Release("Acelerar"));
    CreateText(root, "Titulo", "Oficina");
    EXPECT_FALSE(Tap("Titulo"));
    EXPECT_TRUE(log.HasError("no shown object \"Freio\""));
    EXPECT_TRUE(log.HasError("\"Acelerar\" is not pressed"));
    EXPECT_TRUE(log.HasError("\"Titulo\" has no control that takes presses"));
}

TEST_F(UiTest, CanvasScalesToTouchTargetsOfAboutNineMillimetres) {
    // A phone held sideways: 2400×1080 pixels on a screen about 67.7 mm tall.
    input.SetScreenSize(2400, 1080);
    Button* b = CreateButton(root, "Play", "Jogar");
    b->rectTransform()->Place({1, 1}, {Canvas::kTouchTarget, Canvas::kTouchTarget}, {-100, -100});
    // The scale follows the height here: 1080 / 720 = 1.5, whereas the width would give 2400 /
    // 1280 = 1.875. The 96-unit target becomes 144 px, and 144 × 67.7 / 1080 is about 9.03 mm.
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
    Rect r = b->screenRect();
    float mm = r.height * 67.7f / 1080;
    EXPECT_NEAR(mm, 9, 0.5);
    // Anchored to the top-right corner, 100 units (150 px) in, 144 px wide.
    EXPECT_FLOAT_EQ(r.x, 2400 - 150 - 144);
    EXPECT_FLOAT_EQ(r.y, 1080 - 150 - 144);
    // A stretched child with insets follows its parent.
    Image* inner = CreateImage(b->transform(), "Inner", Color::white());
    inner->rectTransform()->Stretch(8, 8, 8, 8);
    // screenRect is in pixels, (96 − 16) × 1.5 = 120, while offsetMin on the next line stays in
    // canvas units.
    EXPECT_FLOAT_EQ(inner->screenRect().width, (96 - 16) * 1.5f);
    EXPECT_FLOAT_EQ(inner->rectTransform()->offsetMin().x, 8);
}

struct StickTest : UiTest {
    FloatingJoystick* stick = CreateJoystick(root, "Joystick");
    StickTest() {
        stick->rectTransform()->Place({0, 0}, {640, 720});  // the left half
        stick->backgroundSize = 200;                        // radius 100 px
    }
};

TEST_F(StickTest, AppearsUnderTheThumbAndReadsItsDeflection) {
    EXPECT_FALSE(stick->isHeld());
    Touch(0, {300, 200});
    EXPECT_TRUE(stick->isHeld());
    EXPECT_EQ(stick->center(), Vector2(300, 200));
    EXPECT_EQ(stick->Direction(), Vector2(0, 0));
    struct Case {
        Vector2 thumb, expected;
    };
    // Deflection is the thumb's offset from the first touch divided by the radius of 100 px: 350 −
    // 300 = 50 gives 0.5. In the last case the offset (100, 100) is longer than the radius, so it
    // is shortened to length 1, about 0.7071 on each axis. The centre has to stay at (300, 200)
    // throughout for these numbers to hold.
    const Case cases[] = {
        {{350, 200}, {0.5f, 0}},
        {{300, 125}, {0, -0.75f}},
        {{600, 200}, {1, 0}},  // beyond the ring: limited to the unit circle
        {{400, 300}, {0.7071f, 0.7071f}},
    };
    for (const Case& c : cases) {
        Move(0, c.thumb);
        EXPECT_NEAR(stick->Horizontal(), c.expected.x, 1e-3) << c.thumb.x << "," << c.thumb.y;
        EXPECT_NEAR(stick->Vertical(), c.expected.y, 1e-3) << c.thumb.x << "," << c.thumb.y;
    }
    Touch(1, {100, 600});  // a second finger on the area does not take the stick
    EXPECT_EQ(stick->center(), Vector2(300, 200));
    // Finger 1 is still down at this point, yet the stick lets go, because only the finger that
    // took it counts.
    Lift(0);
    EXPECT_FALSE(stick->isHeld());
    EXPECT_EQ(stick->Direction(), Vector2(0, 0));
}

TEST_F(StickTest, DeadZoneAndCodeControl) {
    stick->deadZone = 0.2f;
    Touch(0, {300, 300});
    // An offset of 15 px is 0.15, inside the dead zone of 0.2, and reads as 0. At 30 px the value
    // is 0.3 unchanged: the range beyond the dead zone is not stretched to start from 0.
    Move(0, {315, 300});
    EXPECT_EQ(stick->Horizontal(), 0);
    Move(0, {330, 300});
    EXPECT_NEAR(stick->Horizontal(), 0.3f, 1e-4);
    Lift(0);
    // Values from code are limited like those of a thumb, so −2 becomes −1. The deflection lasts
    // until Release.
    EXPECT_TRUE(MoveJoystick("Joystick", 0, -2));
    EXPECT_FLOAT_EQ(stick->Vertical(), -1);
    EXPECT_TRUE(Release("Joystick"));
    EXPECT_EQ(stick->Direction(), Vector2(0, 0));
}

TEST_F(UiTest, DragAreaReportsMovementPerFrame) {
    TouchDragArea* area = CreateDragArea(root, "TouchField");
    area->rectTransform()->Stretch();
    Touch(0, {600, 300});
    EXPECT_TRUE(area->isPressed());
    EXPECT_EQ(area->dragDelta(), Vector2(0, 0));
    Move(0, {615, 290});
    EXPECT_EQ(area->dragDelta(), Vector2(15, -10));
    // A frame without movement brings the delta back to 0, so a reader can add it up frame by
    // frame without counting a move twice.
    Frame();
    EXPECT_EQ(area->dragDelta(), Vector2(0, 0));
    Lift(0);
    EXPECT_FALSE(area->isPressed());
}

struct ListTest : UiTest {
    ScrollRect* list = CreateScrollList(root, "Lobbies");
    std::vector<Button*> rows;
    std::vector<float> positions;
    // Names continue from the rows already present, so repeated calls do not produce duplicates.
    // Only the height is set on each row.
    void AddRows(int n) {
        for (int i = 0; i < n; ++i) {
            Button* row =
                CreateButton(list->content->transform(), "Row" + std::to_string(rows.size()), "Sala");
            row->rectTransform()->sizeDelta.y = 80;
            rows.push_back(row);
        }
    }
    ListTest() {
        list->rectTransform()->Place({0.5f, 0.5f}, {520, 400});
        list->onValueChanged.AddListener([this](Vector2 p) { positions.push_back(p.y); });
    }
};

TEST_F(ListTest, PositionRunsFromOneAtTheTopToZeroAtTheEnd) {
    Frame();
    EXPECT_EQ(list->verticalNormalizedPosition(), 0);  // empty: the end is in view
    AddRows(10);  // 12 + 10×80 + 9×8 + 12 = 896 units of content in a 400-unit view
    // The content size and the position are checked after a frame has laid out the new rows.
    Frame();
    EXPECT_FLOAT_EQ(list->content->size().y, 896);
    EXPECT_FLOAT_EQ(list->verticalNormalizedPosition(), 1);
    Vector2 c = At(list);
    Touch(0, c);
    // Moving the finger up pulls the content up and lowers the position from 1: 248 / 496 = 0.5.
    Move(0, c + Vector2(0, 248));  // half of the 496 hidden units
    EXPECT_NEAR(list->verticalNormalizedPosition(), 0.5f, 1e-4);
    Move(0, c + Vector2(0, 900));  // past the end: held at the end
    Lift(0);
    EXPECT_EQ(list->verticalNormalizedPosition(), 0);
    // Stops the test before front() and back() could be called on an empty vector.
    ASSERT_GE(positions.size(), 3u);
    EXPECT_FLOAT_EQ(positions.front(), 1);
    EXPECT_FLOAT_EQ(positions.back(), 0);
    list->setVerticalNormalizedPosition(1);
    Frame();
    EXPECT_FLOAT_EQ(positions.back(), 1);
}

TEST_F(ListTest, DraggingARowScrollsInsteadOfClickingIt) {
    AddRows(10);
    Frame();
    ButtonLog log;
    log.Watch(rows[1]);
    Vector2 p = At(rows[1]);
    Touch(0, p);
    Move(0, p + Vector2(0, 100));
    Lift(0);
    EXPECT_EQ(log.down, 1);
    EXPECT_EQ(log.clicks, 0);
    EXPECT_LT(list->verticalNormalizedPosition(), 1);
    // A row scrolled out of the view cannot be tapped through the clip.
    list->setVerticalNormalizedPosition(0);
    Frame();
    ButtonLog first;
    first.Watch(rows[0]);
    TapAt(At(rows[0]));
    EXPECT_EQ(first.down, 0);
    TapAt(At(rows[9]));
    EXPECT_EQ(rows[9]->isPressed(), false);
}

}  // namespace
}  // namespace uitest
