// The house-ad layer itself: requests, fill, the main-thread queue, the frequency cap, the
// app-open gap, rewards and the consent service.
#include "ads/BannerView.h"
#include "ads/Consent.h"
#include "ads/FullScreenAd.h"
#include "tests/ads/AdsFixture.h"

namespace adstest {
namespace {

using ads::AdFormat;

// Both helpers load an ad and run frames until 0.1 s past the load delay, so the answer arrives
// while the local `got` that the callback captures by reference still exists. They return null
// when the answer carries no ad or has not come.
struct LayerTest : AdsFixture {
    std::shared_ptr<ads::InterstitialAd> LoadInterstitial() {
        std::shared_ptr<ads::InterstitialAd> got;
        ads::InterstitialAd::Load("i", {}, [&](auto ad, auto) { got = ad; });
        Run(settings().loadDelaySeconds + 0.1);
        return got;
    }
    std::shared_ptr<ads::AppOpenAd> LoadAppOpen() {
        std::shared_ptr<ads::AppOpenAd> got;
        ads::AppOpenAd::Load("o", {}, [&](auto ad, auto) { got = ad; });
        Run(settings().loadDelaySeconds + 0.1);
        return got;
    }
};

// Separates the two conditions for an answer: the delay must have passed, and a pump must run.
// After 1.9 s of the 2 s delay the answer is not due yet.
TEST_F(LayerTest, AnswersComeAfterTheLoadDelayAndOnlyFromTheMainThreadPump) {
    ads::MobileAds::SetRaiseAdEventsOnMainThread(true);
    settings().loadDelaySeconds = 2;
    bool answered = false;
    ads::InterstitialAd::Load("i", {}, [&](auto ad, auto err) { answered = ad && !err; });
    Run(1.9);
    EXPECT_FALSE(answered);
    // Moves the clock to 2.1 s without a frame. The answer is now due, but the overlay that pumps
    // the layer has not run, so the explicit Pump below is what delivers it.
    clock += 0.2;
    EXPECT_FALSE(answered) << "nothing is delivered between pumps";
    ads::MobileAds::Pump();
    EXPECT_TRUE(answered);
}

// Each row has one cause of failure: a known unit with no fill, an unknown unit at full fill, and
// a banner unit requested as an interstitial at full fill.
TEST_F(LayerTest, FillRateUnknownUnitsAndWrongKindsAnswerWithErrors) {
    struct Row {
        const char* unit;
        double fill;
        int code;
    } rows[] = {{"i", 0, ads::kErrorNoFill},
                {"nope", 1, ads::kErrorInvalidRequest},
                {"b", 1, ads::kErrorInvalidRequest}};
    for (const Row& r : rows) {
        settings().fillRate = r.fill;
        std::optional<ads::AdError> error;
        // Starts as true so that a callback that never runs fails the test instead of looking like
        // a refused request.
        bool gotAd = true;
        ads::InterstitialAd::Load(r.unit, {}, [&](auto ad, auto e) {
            gotAd = ad != nullptr;
            error = e;
        });
        Run(1.1);
        EXPECT_FALSE(gotAd) << r.unit;
        ASSERT_TRUE(error) << r.unit;
        EXPECT_EQ(error->code, r.code) << r.unit;
    }
}

// At a rate of 0.5, 200 requests should fill about 100 times with a standard deviation near 7. The
// bounds of 70 and 130 lie about four deviations out, so they tolerate chance but catch a rate
// that is ignored.
TEST_F(LayerTest, FillRateIsTheShareOfRequestsFilled) {
    settings().fillRate = 0.5;
    ads::MobileAds::Configure(ads::MobileAds::catalogue());  // reseeds the draws
    int filled = 0;
    for (int i = 0; i < 200; ++i)
        ads::InterstitialAd::Load("i", {}, [&](auto ad, auto) { filled += ad != nullptr; });
    Run(1.1);
    EXPECT_GT(filled, 70);
    EXPECT_LT(filled, 130);
}

// No frame runs between the loads and the checks, so a request must be logged when Load is called,
// not when it is answered. The null callbacks show that a caller need not listen for the answer.
TEST_F(LayerTest, TheRequestLogShowsNonPersonalisedRequests) {
    ads::AdRequest npa;
    npa.extras["npa"] = "1";
    ads::InterstitialAd::Load("i", {}, nullptr);
    ads::InterstitialAd::Load("i", npa, nullptr);
    const auto& requests = ads::MobileAds::requestLog();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].nonPersonalised);
    EXPECT_TRUE(requests[1].nonPersonalised);
    EXPECT_EQ(log.Count(LogLevel::Info, "non-personalised (npa=1)"), 1);
}

TEST_F(LayerTest, AnAdShowsOnceAndNothingShowsOnTopOfAnother) {
    auto first = LoadInterstitial();
    auto second = LoadInterstitial();
    ASSERT_TRUE(first && second);
    // With the cap at zero, the first ad being on screen is what holds the second one back.
    settings().fullScreenCapSeconds = 0;
    first->Show();
    EXPECT_EQ(OnScreen(), first);
    EXPECT_FALSE(second->CanShowAd());
    std::optional<ads::AdError> failed;
    second->OnAdFullScreenContentFailed.AddListener([&](ads::AdError e) { failed = e; });
    second->Show();
    // One frame delivers the failure event. It also leaves the first ad only 0.1 s into its 2 s
    // close delay, so the UserClose below has to be ignored.
    Run(0.1);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, ads::kErrorAdShowing);
    first->UserClose();  // too early: the close button waits
    EXPECT_EQ(OnScreen(), first);
    CloseAd();
    EXPECT_FALSE(OnScreen());
    EXPECT_FALSE(first->CanShowAd()) << "an ad shows once";
    // The refused Show did not use up the second ad; it can still be shown once the screen is
    // free.
    EXPECT_TRUE(second->CanShowAd());
}

// The cap is 180 s. Closing the ad and the first run take about 102 s, and the last 80 s bring
// foreground play to about 182 s. If the hour in the background counted, the check right after it
// would already find the ad available.
TEST_F(LayerTest, FrequencyCapCountsOnlyPlayInTheForeground) {
    auto a = LoadInterstitial();
    auto b = LoadInterstitial();
    a->Show();
    CloseAd();
    EXPECT_FALSE(b->CanShowAd());
    EXPECT_GT(log.Count(LogLevel::Info, "frequency cap"), 0);
    Run(100);
    ads::MobileAds::SetAppState(ads::AppState::Background);
    Jump(3600);  // an hour away is not play
    ads::MobileAds::SetAppState(ads::AppState::Foreground);
    EXPECT_FALSE(b->CanShowAd());
    Run(80);
    EXPECT_TRUE(b->CanShowAd());
}

// The rewarded ad must be available straight after an interstitial, while the cap still holds
// other interstitials back.
TEST_F(LayerTest, RewardedAdsAreNeverHeldBackButStartTheCapsWait) {
    std::shared_ptr<ads::RewardedAd> r;
    ads::RewardedAd::Load("r", {}, [&](auto ad, auto) { r = ad; });
    auto i = LoadInterstitial();
    auto i2 = LoadInterstitial();
    ASSERT_TRUE(r && i && i2);
    i->Show();
    CloseAd();
    EXPECT_TRUE(r->CanShowAd()) << "the player asked for it";
    r->Show(nullptr);
    // Past the 5 s the reward needs, so closing here does not skip it.
    Run(6);
    OnScreen()->UserClose();
    // Counted from the rewarded ad's Show, 6 + 170 = 176 s is still inside the 180 s cap; the 5 s
    // further down make it 181. Counted from its closing, that would be 175 s and the last check
    // would fail.
    Run(170);
    EXPECT_FALSE(i2->CanShowAd()) << "three minutes from the rewarded ad";
    Run(5);
    EXPECT_TRUE(i2->CanShowAd());
}

TEST_F(LayerTest, AppOpenWaitsAfterAnyFullScreenAdCloses) {
    // Turns the frequency cap off so that the 30 s app-open gap is the wait being measured.
    settings().fullScreenCapSeconds = 0;
    auto i = LoadInterstitial();
    auto o = LoadAppOpen();
    i->Show();
    EXPECT_FALSE(o->CanShowAd()) << "not on top of another";
    CloseAd();
    EXPECT_FALSE(o->CanShowAd()) << "not right after another";
    Run(settings().appOpenGapSeconds);
    EXPECT_TRUE(o->CanShowAd());
}

// Loads two ads up front, one to be played through and one to be skipped. The reward is due at 5
// s, so it is absent at 4.9 s and present at 5.1 s, with the amount taken from the unit's 250.
TEST_F(LayerTest, TheRewardComesOnceAfterTheAdHasPlayedAndNotWhenSkipped) {
    std::vector<std::shared_ptr<ads::RewardedAd>> got;
    for (int k = 0; k < 2; ++k) ads::RewardedAd::Load("r", {}, [&](auto ad, auto) { got.push_back(ad); });
    Run(1.1);
    ASSERT_EQ(got.size(), 2u);
    int rewards = 0;
    double amount = 0;
    got[0]->Show([&](ads::Reward r) {
        ++rewards;
        amount = r.amount;
    });
    Run(4.9);
    EXPECT_EQ(rewards, 0);
    Run(0.2);
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(amount, 250);
    // Staying on the finished ad for another 20 s must not pay again, nor may the second Show of
    // the same ad.
    Run(20);
    got[0]->UserClose();
    got[0]->Show([&](ads::Reward) { ++rewards; });
    Run(10);
    EXPECT_EQ(rewards, 1) << "a shown ad does not show or reward again";

    got[1]->Show([&](ads::Reward) { ++rewards; });
    // Long enough for the close button at 2 s, but short of the 5 s reward.
    Run(2);
    got[1]->UserClose();  // skipped
    Run(10);
    EXPECT_EQ(rewards, 1);
}

// A tap on a full-screen ad closes it as soon as that gives nothing up, and hands the creative's
// target to the game only then; a banner's target goes at once.
TEST_F(LayerTest, ATappedAdOpensItsTargetOnceItHasLeftTheScreenWithoutLosingAReward) {
    // The fixture's creative has no action set, so this test gives it one and records what the
    // click handler receives.
    ads::Catalogue c = TestCatalogue();
    c.creatives[0].action = "garage";
    ads::MobileAds::Configure(c);
    std::vector<std::string> opened;
    ads::MobileAds::SetClickHandler([&](const std::string& a) { opened.push_back(a); });
    std::shared_ptr<ads::RewardedAd> r;
    std::shared_ptr<ads::InterstitialAd> i;
    ads::RewardedAd::Load("r", {}, [&](auto ad, auto) { r = ad; });
    ads::InterstitialAd::Load("i", {}, [&](auto ad, auto) { i = ad; });
    Run(1.1);
    ASSERT_TRUE(r && i);
    int rewards = 0, clicks = 0;
    r->OnAdClicked.AddListener([&] { ++clicks; });
    r->Show([&](ads::Reward) { ++rewards; });
    Run(1);
    r->UserClick();
    r->UserClick();  // a second tap changes nothing
    // The tap came at 1 s, so this reaches 4.5 s, past the close delay but before the reward. The
    // next 0.7 s passes the 5 s mark, where the reward is paid, the ad closes by itself and the
    // target opens.
    Run(3.5);
    EXPECT_EQ(OnScreen(), r) << "the rewarded ad plays on until its reward is earned";
    EXPECT_TRUE(opened.empty());
    Run(0.7);
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(OnScreen());
    EXPECT_EQ(opened, std::vector<std::string>{"garage"});
    // Both taps raise the click event, although the target was opened once.
    EXPECT_EQ(clicks, 2);

    // An ad closed by the player without a tap opens nothing.
    Run(200);  // past the frequency cap
    i->Show();
    CloseAd();
    EXPECT_EQ(opened.size(), 1u);

    ads::BannerView banner("b", ads::AdSize::Banner(), ads::AdPosition::Top);
    banner.LoadAd({});
    Run(1.1);
    banner.UserClick();
    EXPECT_EQ(opened.size(), 2u);
}

// The view exists but is not visible until its load is answered; the impression is recorded with
// its appearance.
TEST_F(LayerTest, BannersAppearWhenLoadedAndLeaveWhenDestroyed) {
    auto view = std::make_unique<ads::BannerView>("b", ads::AdSize::Banner(), ads::AdPosition::Bottom);
    int loaded = 0, impressions = 0;
    view->OnBannerAdLoaded.AddListener([&] { ++loaded; });
    view->OnAdImpressionRecorded.AddListener([&] { ++impressions; });
    view->LoadAd({});
    EXPECT_FALSE(view->visible());
    Run(1.1);
    EXPECT_TRUE(view->visible());
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(impressions, 1);
    // A 320 by 50 banner centred at the bottom of an 800 by 400 screen: x is (800 - 320) / 2 = 240
    // and y is 400 - 50 = 350.
    ads::RectDp r = view->Rect(800, 400);
    EXPECT_FLOAT_EQ(r.x, 240);
    EXPECT_FLOAT_EQ(r.y, 350);
    ASSERT_EQ(ads::MobileAds::banners().size(), 1u);
    // Starts another load so that an answer is still pending when the view is destroyed on the
    // next line.
    view->LoadAd({});
    view.reset();  // an answer after destruction is dropped
    Run(1.1);
    EXPECT_TRUE(ads::MobileAds::banners().empty());
}

// Update runs past the 1 s delay and returns the resulting status, or nothing when no answer came.
// The error passed to the callback is ignored, so tests judge by the status alone.
struct ConsentTest : AdsFixture {
    std::optional<ads::ConsentStatus> Update(const ads::ConsentRequestParameters& p) {
        bool done = false;
        ads::ConsentInformation::Update(p, [&](auto) { done = true; });
        Run(1.1);
        if (!done) return std::nullopt;
        return ads::ConsentInformation::consentStatus();
    }
};

TEST_F(ConsentTest, GeographyDecidesAndDebugSettingsApplyOnlyToTestDevices) {
    ads::ConsentRequestParameters plain;
    EXPECT_EQ(Update(plain), ads::ConsentStatus::NotRequired);
    EXPECT_FALSE(ads::ConsentInformation::IsConsentFormAvailable());

    ads::ConsentRequestParameters debug;
    debug.consentDebugSettings = ads::ConsentDebugSettings{ads::DebugGeography::EEA, {""}};
    EXPECT_EQ(Update(debug), ads::ConsentStatus::NotRequired)
        << "an empty test-device entry is not this device";
    EXPECT_GT(log.Count(LogLevel::Warning, "not one of them"), 0);

    // Listing this device's own id makes the debug geography count, which turns the same request
    // from NotRequired to Required.
    debug.consentDebugSettings->testDeviceHashedIds = {settings().deviceId};
    EXPECT_EQ(Update(debug), ads::ConsentStatus::Required);

    // The plain parameters carry no debug settings, so here the region alone makes consent
    // required.
    settings().region = "EEA";
    EXPECT_EQ(Update(plain), ads::ConsentStatus::Required);
}

TEST_F(ConsentTest, TheFormsAnswerIsKeptAndDecliningMakesRequestsNonPersonalised) {
    std::string stored;
    // These lambdas refer to the local `stored`, which is gone when TearDown runs; the fixture
    // clears the store there before it resets the layer.
    ads::ConsentInformation::SetStore([&] { return stored; }, [&](const std::string& v) { stored = v; });
    settings().region = "EEA";
    // The form can be loaded only after an update, and the region has to be set before it for
    // consent to be required.
    Update({});
    std::shared_ptr<ads::ConsentForm> form;
    ads::ConsentForm::Load([&](auto f, auto) { form = f; });
    Run(1.1);
    ASSERT_TRUE(form);
    bool closed = false;
    form->Show([&](auto e) { closed = !e; });
    EXPECT_EQ(ads::MobileAds::shownForm(), form);
    form->Answer(false);
    Run(0.1);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(ads::MobileAds::shownForm());
    EXPECT_EQ(stored, "non-personalised");
    EXPECT_EQ(ads::ConsentInformation::consentStatus(), ads::ConsentStatus::Obtained);

    ads::InterstitialAd::Load("i", {}, nullptr);
    EXPECT_TRUE(ads::MobileAds::requestLog().back().nonPersonalised);

    // The status now has to come back from `stored`: the region is still EEA, so without the kept
    // answer the update would give Required.
    ads::ConsentInformation::Reset();  // the next run
    EXPECT_EQ(Update({}), ads::ConsentStatus::Obtained);
}

// Covers both misuses: loading a form before any update, and showing one again after it was
// answered.
TEST_F(ConsentTest, TheFormLoadsOnlyAfterAnUpdateAndShowsOnce) {
    std::optional<ads::FormError> error;
    ads::ConsentForm::Load([&](auto, auto e) { error = e; });
    Run(0.1);
    ASSERT_TRUE(error);
    settings().region = "EEA";
    Update({});
    std::shared_ptr<ads::ConsentForm> form;
    ads::ConsentForm::Load([&](auto f, auto) { form = f; });
    Run(1.1);
    ASSERT_TRUE(form);
    form->Show(nullptr);
    form->Answer(true);
    // Clears the error left by the early Load, so the last check can pass only through the second
    // Show.
    error.reset();
    form->Show([&](auto e) { error = e; });
    Run(0.1);
    EXPECT_TRUE(error);
}

}  // namespace
}  // namespace adstest
