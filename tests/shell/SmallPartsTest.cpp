// Small components: reachability from the routing table, the turning display, the once-per-run
// panel across scene loads, and the frame-rate cap giving way to a later request for 60.
#include "game/camera/RotateInYAxis.h"
#include "game/player/LocalPlayer.h"
#include "game/shell/FrameRateLimit.h"
#include "game/shell/Internet.h"
#include "game/shell/PanelInicial.h"
#include "game/shell/TrocaDeCenaNew.h"
#include "tests/shell/ShellFixture.h"

namespace shelltest {
namespace {

// Checks four small components through results a caller can see. The route check gets literal
// routing tables as text, so the machine's own network plays no part. The other tests add a
// component to the fixture's engine, step frames, then read back transforms, the frame-rate
// target, stored preferences or the active scene.
TEST(Internet, ReachableOnlyWithADefaultRouteThatIsUpBeyondLoopback) {
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
    const std::string lan = "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\n";
    const std::string def = "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\n";
    // Differs from def only in Flags, 0002 against 0003: the up bit is clear, so a zero
    // destination alone must not count as reachable.
    const std::string defDown = "eth0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\n";
    // Also a zero destination with a zero prefix, but on lo, so it must be told apart from v6def.
    const std::string v6lo =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
    const std::string v6def =
        "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
        "fe800000000000000000000000000001 00000400 00000001 00000000 00450003     eth0\n";
    struct Case {
        std::string v4, v6;
        bool reachable;
    };
    const Case cases[] = {
        {"", "", false},
        {header, "", false},
        {header + lan, "", false},
        {header + lan + def, "", true},
        {header + defDown, "", false},
        {header, v6lo, false},
        {header, v6def, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::Internet::HasDefaultRoute(c.v4, c.v6), c.reachable) << c.v4 << c.v6;
}

struct SmallParts : ShellFixture {};

TEST_F(SmallParts, RotateInYAxisAddsTwoPiDegreesPerRotationEachSecondKeepingPitchAndRoll) {
    GameObject* go = GameObject::Create("Turntable");
    go->transform()->setRotation(Quaternion::Euler(10, 0, 5));
    auto* r = go->AddComponent<game::RotateInYAxis>();
    StepSeconds(1);
    EXPECT_NEAR(r->angle, 2 * Mathf::PI, 0.05f);
    Vector3 e = go->transform()->eulerAngles();
    EXPECT_NEAR(e.x, 10, 0.01f);
    EXPECT_NEAR(e.z, 5, 0.01f);
    // The rotation is set from the angle before the frame's own increment, so it trails by one
    // step: about 6.283 - 0.105 = 6.178 degrees.
    EXPECT_NEAR(e.y, r->angle - Time::deltaTime() * 2 * Mathf::PI, 0.01f);
}

TEST_F(SmallParts, FrameRateLimitAtCreationThenSixtyFromALaterComponentWins) {
    GameObject* go = GameObject::Create("Cap");
    // Inactive while the component is added, so limit is already set when activation applies it;
    // the check below runs without stepping a frame.
    go->SetActive(false);
    go->AddComponent<game::FrameRateLimit>()->limit = game::FrameRateLimit::limit120;
    go->SetActive(true);
    EXPECT_EQ(Application::targetFrameRate(), 120);
    PlayerPrefs::SetInt("npa", 0);
    engine.LoadSceneNow(content::kLaunchIndex);  // its Loading asks for 60 before its first frame
    Step();
    EXPECT_EQ(Application::targetFrameRate(), 60);
}

TEST_F(SmallParts, TrocarDeCenaLeavesModeTwoForTheSceneItLoads) {
    // Starts from another value, so the 2 read below must come from the switch.
    PlayerPrefs::SetInt("Mode", 0);
    GameObject* go = GameObject::Create("Switch");
    auto* s = go->AddComponent<game::TrocaDeCenaNew>();
    s->TrocarDeCena("CenaPlay");
    Step(2);
    EXPECT_EQ(Scene(), content::kPlayIndex);
    EXPECT_EQ(PlayerPrefs::GetInt("Mode", 0), 2);
    // The result is ignored because the next line reports a timeout as a failure.
    StepUntil([] { return game::LocalPlayer::Bike().get() != nullptr; }, 3);
    EXPECT_NE(game::LocalPlayer::Bike().get(), nullptr);  // a local game started
}

}  // namespace
}  // namespace shelltest
