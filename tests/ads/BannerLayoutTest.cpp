// The banner in the play scene covers no control, at every phone shape and on tablets: the
// controls shown and those that show later (the respawn and siren buttons), and the minimap.
#include "ads/MobileAds.h"
#include "ads/view/AdOverlay.h"
#include "engine/input/InputModule.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FloatingJoystick.h"
#include "game/ads/BannerSpot.h"
#include "tests/shell/ShellFixture.h"

namespace adstest {
namespace {

using namespace engine;

struct Shape {
    int width, height;  // px
    float heightDp;     // dp, the screen's height held sideways
    const char* name;
    bool mustShow = true;  // there is room for the banner (16:9 phones only with a compact layout)
};

struct BannerLayoutTest : shelltest::ShellFixture, ::testing::WithParamInterface<Shape> {
    void SetUp() override {
        Screen::SetHeadlessSize(GetParam().width, GetParam().height);
        shelltest::ShellFixture::SetUp();
        engine.module<InputModule>().SetScreenSize(GetParam().width, GetParam().height);
        ads::MobileAds::settings().screenHeightDp = GetParam().heightDp;
    }
    void TearDown() override {
        Screen::SetHeadlessSize(1280, 720);
        shelltest::ShellFixture::TearDown();
    }
};

// Inside the frames that clip it (the minimap's picture moves under its frame).
ui::Rect Seen(ui::Widget* w) {
    ui::Rect r = w->screenRect();
    for (Transform* t = w->transform()->parent(); t; t = t->parent())
        if (auto* clip = t->gameObject()->GetComponent<ui::Widget>(); clip && clip->clipsChildren()) {
            ui::Rect c = clip->screenRect();
            float x0 = std::max(r.x, c.x), y0 = std::max(r.y, c.y);
            r = {x0, y0, std::max(0.0f, std::min(r.xMax(), c.xMax()) - x0),
                 std::max(0.0f, std::min(r.yMax(), c.yMax()) - y0)};
        }
    return r;
}

bool Overlap(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.xMax() && b.x < a.xMax() && a.y < b.yMax() && b.y < a.yMax();
}

TEST_P(BannerLayoutTest, TheBannerCoversNoControl) {
    LogCapture log;
    PlayerPrefs::SetInt("Mode", 2);
    engine.LoadSceneNow(content::kPlayIndex);
    Vector2 min, size;
    auto shown = [&] {
        auto* overlay = engine.findModule<ads::view::AdOverlay>();
        return overlay && overlay->BannerRect(min, size);
    };
    StepSeconds(3);
    if (!shown()) {
        // No place clear of the controls: no banner rather than one over a control.
        EXPECT_FALSE(GetParam().mustShow) << GetParam().name << ": the banner does not show";
        EXPECT_EQ(log.Count(LogLevel::Warning, "no banner is shown"), 1);
        return;
    }
    ui::Canvas* adCanvas = nullptr;
    for (ui::Canvas* c : engine.FindObjectsOfType<ui::Canvas>(true))
        if (c->gameObject()->name == "AdOverlay") adCanvas = c;
    ASSERT_TRUE(adCanvas);
    const float scale = adCanvas->scaleFactor();
    const ui::Rect banner{min.x * scale, min.y * scale, size.x * scale, size.y * scale};  // px

    const float screenH = static_cast<float>(GetParam().height);
    EXPECT_TRUE(banner.y >= 0.65f * screenH - 1 || banner.yMax() <= 0.35f * screenH + 1)
        << "the middle of the screen stays clear";
    int checked = 0;
    for (ui::Widget* w : engine.FindObjectsOfType<ui::Widget>(true)) {
        ui::Canvas* canvas = w->GetComponentInParent<ui::Canvas>();
        if (!canvas || canvas == adCanvas) continue;
        const std::string& on = canvas->gameObject()->name;
        const bool control = dynamic_cast<ui::Button*>(w) || dynamic_cast<ui::FloatingJoystick*>(w);
        const bool whole = on == "MinimapCanvas" || on == "ChatCanvas";  // every part, not only controls
        const bool riding = on == "RidingControls" || whole;
        // Everything of the riding screen (the chat of online play too), shown or not yet;
        // elsewhere the controls on screen.
        if (!(riding && (control || whole)) && !(control && w->gameObject()->activeInHierarchy())) continue;
        ++checked;
        EXPECT_FALSE(Overlap(banner, Seen(w)))
            << GetParam().name << ": the banner covers " << w->gameObject()->name;
    }
    EXPECT_GT(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BannerLayoutTest,
                         ::testing::Values(Shape{1280, 720, 360, "16x9", false},
                                           Shape{1440, 720, 360, "18x9"}, Shape{1560, 720, 390, "19_5x9"},
                                           Shape{1600, 720, 412, "20x9"},
                                           Shape{2400, 1080, 412, "20x9_hires"},
                                           Shape{960, 720, 768, "4x3_tablet"},
                                           Shape{1280, 800, 800, "16x10_tablet"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace adstest

namespace adstest {
namespace {

// Where the search puts a banner (640 x 100 px on a 1280 x 720 screen 360 dp tall) among a few
// controls, one row a case.
TEST(BannerSpotFind, TakesTheFirstClearPlaceAlongTheEdgesAndNeverTheMiddle) {
    using engine::ui::Rect;
    struct Case {
        const char* what;
        std::vector<Rect> controls;  // px, origin bottom-left
        bool found;
        float x, y;  // the banner's bottom-left corner when found
    } cases[] = {
        {"nothing on screen: top middle", {}, true, 320, 620},
        {"a row along the top: under it", {{0, 660, 1280, 60}}, true, 320, 552},
        {"a button near the top middle: beside it", {{200, 600, 160, 120}}, true, 368, 620},
        {"a button right in the top middle: under it", {{560, 600, 160, 120}}, true, 320, 492},
        {"top band full: the bottom middle", {{0, 470, 1280, 250}}, true, 320, 0},
        {"only the middle free: nowhere", {{0, 470, 1280, 250}, {0, 0, 1280, 250}}, false, 0, 0},
    };
    for (const Case& c : cases) {
        Rect r;
        const bool found = game::BannerSpot::Find({1280, 720}, 360, c.controls, 8, 0.35f, r);
        EXPECT_EQ(found, c.found) << c.what;
        if (!found || !c.found) continue;
        EXPECT_NEAR(r.x, c.x, 8) << c.what;
        EXPECT_NEAR(r.y, c.y, 4) << c.what;
        EXPECT_FLOAT_EQ(r.width, 640) << c.what;
        EXPECT_FLOAT_EQ(r.height, 100) << c.what;
    }
}

}  // namespace
}  // namespace adstest
