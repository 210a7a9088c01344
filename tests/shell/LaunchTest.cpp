// The launch scene: the consent prompt at 1 s on a first launch, game time stopped until it is
// answered, the menu loadingDelay - 1 s after the answer; no prompt once answered; Escape quits.
#include "engine/input/Input.h"
#include "game/shell/Loading.h"
#include "tests/shell/ShellFixture.h"

namespace shelltest {
namespace {

struct LaunchTest : ShellFixture {};

TEST_F(LaunchTest, FirstLaunchAsksAtOneSecondAndLoadsTheMenuDelayMinusOneAfterTheAnswer) {
    struct Case {
        const char* answer;
        int stored;
    };
    for (Case c : {Case{"Aceitar", 0}, Case{"Recusar", 1}}) {
        SCOPED_TRACE(c.answer);
        // Clearing the store makes each pass a first launch; otherwise the answer from the first
        // pass would suppress the second prompt.
        PlayerPrefs::DeleteAll();
        engine.LoadSceneNow(content::kLaunchIndex);
        auto* loading = FindObjectOfType<game::Loading>();
        ASSERT_NE(loading, nullptr);
        // The delay is copied now because the component belongs to the launch scene, which is gone
        // once the menu has loaded.
        const float d = loading->loadingDelay;
        // StepUntil measures unscaled time, so it keeps counting when the prompt sets the time
        // scale to 0.
        double shownAfter = StepUntil([] { return Shown("Consentimento"); });
        EXPECT_NEAR(shownAfter, 1.0, 2 * kDt);
        EXPECT_EQ(Time::timeScale(), 0);

        // Game time stands still while the prompt waits, however long the player takes.
        StepSeconds(5);
        EXPECT_EQ(Scene(), content::kLaunchIndex);
        EXPECT_TRUE(Shown("Consentimento"));
        ASSERT_TRUE(ui::Tap(c.answer));
        EXPECT_EQ(PlayerPrefs::GetInt("npa", -1), c.stored);
        EXPECT_FALSE(Shown("Consentimento"));
        EXPECT_EQ(Time::timeScale(), 1);
        // The second that passed before the prompt already counts towards the delay, so d - 1
        // seconds remain. The five seconds of waiting add nothing, because game time was stopped.
        double menuAfter = StepUntil([&] { return Scene() == content::kMenuIndex; });
        // The asynchronous load takes a few frames once the timer fires.
        EXPECT_GE(menuAfter, d - 1 - kDt);
        EXPECT_LE(menuAfter, d - 1 + 6 * kDt);
    }
}

TEST_F(LaunchTest, AnsweredBeforeNoPromptAndTheMenuAtTheFullDelay) {
    PlayerPrefs::SetInt("npa", 1);
    engine.LoadSceneNow(content::kLaunchIndex);
    const float d = FindObjectOfType<game::Loading>()->loadingDelay;
    bool prompted = false;
    // The predicate runs before every frame, so a prompt that appeared only briefly would still be
    // recorded.
    double menuAfter = StepUntil([&] {
        prompted = prompted || Shown("Consentimento");
        return Scene() == content::kMenuIndex;
    });
    EXPECT_FALSE(prompted);
    EXPECT_EQ(PlayerPrefs::GetInt("npa", -1), 1);
    // If the menu never loads, StepUntil returns -1, which this lower bound rejects for a positive
    // delay.
    EXPECT_GE(menuAfter, d - kDt);
    EXPECT_LE(menuAfter, d + 6 * kDt);
}

TEST_F(LaunchTest, TheLaunchSceneAsksForSixtyFramesAndEscapeQuits) {
    PlayerPrefs::SetInt("npa", 0);
    engine.LoadSceneNow(content::kLaunchIndex);
    Step();
    EXPECT_EQ(Application::targetFrameRate(), 60);
    // The capture starts after the scene's first frame, and the injected key is handled in the
    // following Step, so the message must come from that frame.
    LogCapture log;
    Input::module().InjectKeyDown(KeyCode::Escape);
    Step();
    EXPECT_TRUE(log.HasLog("Saiu do jogo"));
    EXPECT_TRUE(Application::quitRequested());
    // The quit request is cleared here so that it doesn't outlast the test.
    Application::ResetQuit();
}

TEST_F(LaunchTest, PrivacyPolicyGoesThroughTheSettingAndRefusesAnAddressThatIsNotWeb) {
    engine.LoadSceneNow(content::kLaunchIndex);
    // The variable is set while nothing is stored and removed before the preference is read, so
    // each source is checked alone. The test doesn't establish which of them wins when both are
    // present.
    auto* loading = FindObjectOfType<game::Loading>();
    ::setenv("MOTO_PRIVACY_POLICY_URL", "https://example.org/privacy", 1);
    EXPECT_EQ(game::Loading::PrivacyPolicyUrl(), "https://example.org/privacy");
    ::unsetenv("MOTO_PRIVACY_POLICY_URL");
    PlayerPrefs::SetString("privacyPolicyUrl", "https://example.net/p");
    EXPECT_EQ(game::Loading::PrivacyPolicyUrl(), "https://example.net/p");
    PlayerPrefs::SetString("privacyPolicyUrl", "file:///etc/passwd");
    LogCapture log;
    // The click must log a refusal, since the stored value has a file scheme.
    loading->OnUserClickPrivacyPolicy();
    EXPECT_TRUE(log.HasError("OpenURL refused"));
}

}  // namespace
}  // namespace shelltest
