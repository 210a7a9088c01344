// The banner in the play scene covers no control, at every phone shape and on tablets: the
// controls shown and those that show later (the respawn and siren buttons), and the minimap.
#include "ads/MobileAds.h"
#include "ads/view/AdOverlay.h"
#include "engine/input/InputModule.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FloatingJoystick.h"
#include "tests/shell/ShellFixture.h"

namespace adstest {
namespace {

using namespace engine;

struct Shape {
    int width, height;    // px
    float heightDp;       // dp, the screen's height held sideways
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
            r = {x0, y0, std::max(0.0f, std::min(r.xMax(), c.xMax()) - x0), std::max(0.0f, std::min(r.yMax(), c.yMax()) - y0)};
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

    int checked = 0;
    for (ui::Widget* w : engine.FindObjectsOfType<ui::Widget>(true)) {
        ui::Canvas* canvas = w->GetComponentInParent<ui::Canvas>();
        if (!canvas || canvas == adCanvas) continue;
        const std::string& on = canvas->gameObject()->name;
        const bool control = dynamic_cast<ui::Button*>(w) || dynamic_cast<ui::FloatingJoystick*>(w);
        const bool riding = on == "RidingControls" || on == "MinimapCanvas";
        // Everything of the riding screen, shown or not yet; elsewhere the controls on screen.
        if (!(riding && (control || on == "MinimapCanvas")) && !(control && w->gameObject()->activeInHierarchy()))
            continue;
        ++checked;
        EXPECT_FALSE(Overlap(banner, Seen(w))) << GetParam().name << ": the banner covers " << w->gameObject()->name;
    }
    EXPECT_GT(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BannerLayoutTest,
                         ::testing::Values(Shape{1280, 720, 360, "16x9", false}, Shape{1440, 720, 360, "18x9"},
                                           Shape{1560, 720, 390, "19_5x9"}, Shape{1600, 720, 412, "20x9"},
                                           Shape{2400, 1080, 412, "20x9_hires"}, Shape{960, 720, 768, "4x3_tablet"},
                                           Shape{1280, 800, 800, "16x10_tablet"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace adstest
