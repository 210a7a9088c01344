// The banner in the play scene covers no control, at every phone shape and on tablets: the
// controls shown and those that show later (the respawn and siren buttons), and the minimap.
#include <optional>
#include <string>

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

// The banner's rectangle in screen pixels, when it is on screen.
std::optional<ui::Rect> BannerOnScreen(Engine& engine) {
    Vector2 min, size;
    auto* overlay = engine.findModule<ads::view::AdOverlay>();
    if (!overlay || !overlay->BannerRect(min, size)) return std::nullopt;
    ui::Canvas* adCanvas = nullptr;
    for (ui::Canvas* c : engine.FindObjectsOfType<ui::Canvas>(true))
        if (c->gameObject()->name == "AdOverlay") adCanvas = c;
    if (!adCanvas) return std::nullopt;
    const float scale = adCanvas->scaleFactor();
    return ui::Rect{min.x * scale, min.y * scale, size.x * scale, size.y * scale};
}

// The banner keeps the middle of a `screenH` px tall screen clear and covers no control: all of
// the riding screen (the chat of online play too), shown or not yet; elsewhere the controls on screen.
void ExpectCoversNoControl(Engine& engine, const ui::Rect& banner, float screenH, const std::string& what) {
    EXPECT_TRUE(banner.y >= 0.65f * screenH - 1 || banner.yMax() <= 0.35f * screenH + 1)
        << what << ": the middle of the screen stays clear";
    int checked = 0;
    for (ui::Widget* w : engine.FindObjectsOfType<ui::Widget>(true)) {
        ui::Canvas* canvas = w->GetComponentInParent<ui::Canvas>();
        if (!canvas || canvas->gameObject()->name == "AdOverlay") continue;
        const std::string& on = canvas->gameObject()->name;
        const bool control = dynamic_cast<ui::Button*>(w) || dynamic_cast<ui::FloatingJoystick*>(w);
        const bool whole = on == "MinimapCanvas" || on == "ChatCanvas";  // every part, not only controls
        const bool riding = on == "RidingControls" || whole;
        if (!(riding && (control || whole)) && !(control && w->gameObject()->activeInHierarchy())) continue;
        ++checked;
        EXPECT_FALSE(Overlap(banner, Seen(w))) << what << ": the banner covers " << w->gameObject()->name;
    }
    EXPECT_GT(checked, 10);
}

TEST_P(BannerLayoutTest, TheBannerCoversNoControl) {
    LogCapture log;
    PlayerPrefs::SetInt("Mode", 2);
    engine.LoadSceneNow(content::kPlayIndex);
    StepSeconds(3);
    const auto banner = BannerOnScreen(engine);
    if (!banner) {
        // No place clear of the controls: no banner rather than one over a control.
        EXPECT_FALSE(GetParam().mustShow) << GetParam().name << ": the banner does not show";
        EXPECT_EQ(log.Count(LogLevel::Warning, "no banner is shown"), 1);
        return;
    }
    ExpectCoversNoControl(engine, *banner, static_cast<float>(GetParam().height), GetParam().name);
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

namespace adstest {
namespace {

using namespace engine;

struct BannerResize : shelltest::ShellFixture {
    void SetUp() override {
        Screen::SetHeadlessSize(1600, 720);
        shelltest::ShellFixture::SetUp();
        engine.module<InputModule>().SetScreenSize(1600, 720);
        ads::MobileAds::settings().screenHeightDp = 390;
    }
    void TearDown() override {
        Screen::SetHeadlessSize(1280, 720);
        shelltest::ShellFixture::TearDown();
    }
};

// The screen changes size while riding (a phone turned, the browser page going full screen): the
// banner finds its place again, steps aside where there is none, and comes back.
TEST_F(BannerResize, TheBannerMovesWithTheScreenAndNeverCoversAControl) {
    struct Size {
        int width, height;
        bool shows;
    } sizes[] = {{1600, 720, true}, {2400, 1080, true}, {1100, 720, false}, {1280, 720, true}, {1560, 720, true}};
    LogCapture log;
    PlayerPrefs::SetInt("Mode", 2);
    engine.LoadSceneNow(content::kPlayIndex);
    StepSeconds(2);
    for (const Size& s : sizes) {
        Screen::SetHeadlessSize(s.width, s.height);
        engine.module<InputModule>().SetScreenSize(s.width, s.height);
        StepSeconds(1);
        const std::string what = std::to_string(s.width) + "x" + std::to_string(s.height);
        const auto banner = BannerOnScreen(engine);
        EXPECT_EQ(banner.has_value(), s.shows) << what;
        if (banner) ExpectCoversNoControl(engine, *banner, static_cast<float>(s.height), what);
    }
    EXPECT_EQ(log.Count(LogLevel::Warning, "no banner is shown"), 1);
}

}  // namespace
}  // namespace adstest
