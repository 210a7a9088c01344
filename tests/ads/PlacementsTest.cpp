// The four placements and the consent form as components: when they load, show and load again,
// what they log, the retries of failed loads, and the reward through the wallet.
#include "ads/FullScreenAd.h"
#include "game/ads/Banner.h"
#include "game/ads/GDPRScript.h"
#include "game/ads/RewardOffer.h"
#include "game/player/PrefKeys.h"
#include "game/player/Wallet.h"
#include "tests/ads/AdsFixture.h"

namespace adstest {
namespace {

using ads::AdFormat;
using PlacementsTest = AdsFixture;

TEST_F(PlacementsTest, TheLayerIsInitialisedOnceWhateverStarts) {
    Add<game::Interstial>("i");
    Add<game::LoadAd>("o");
    Add<game::Rewarded>("r");
    Run(0.5);
    Add<game::Interstial>("i");
    Run(0.5);
    EXPECT_EQ(log.Count(LogLevel::Info, "ADS INITIALIZED!!!!!"), 1);
    EXPECT_TRUE(ads::MobileAds::raiseAdEventsOnMainThread());
}

// An answer comes about 1 s after its request, so the show at 0.1 s logs an error and the ad is
// there at 1.1 s.
TEST_F(PlacementsTest, InterstitialLoadsOnceShowsOnRequestAndReloadsAfterClosing) {
    auto* a = Add<game::Interstial>("i");
    Run(0.1);
    a->ShowInterstitialAd();
    EXPECT_EQ(log.Count(LogLevel::Error, "Interstitial ad is not ready yet."), 1);
    Run(1);
    ASSERT_TRUE(game::Interstial::_interstitialAd);
    EXPECT_EQ(log.Count(LogLevel::Info, "Interstitial ad loaded with response : "), 1);
    Add<game::Interstial>("i");  // a second component in this run loads nothing
    Run(2);
    // The ad sits in a static member that the components share, so the second one finds it and the
    // count stays at one request.
    EXPECT_EQ(Requests(AdFormat::Interstitial), 1);

    int opened = 0, closed = 0;
    a->OnAdFullScreenContentOpened.AddListener([&] { ++opened; });
    a->OnAdFullScreenContentClosed.AddListener([&] { ++closed; });
    a->ShowInterstitialAd();
    Run(0.1);
    EXPECT_EQ(opened, 1);
    CloseAd();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(Requests(AdFormat::Interstitial), 2) << "the next one loads at once";
    // The second request went out at the close and its answer is still to come, so this show logs
    // the second error instead of showing anything.
    a->ShowInterstitialAd();
    EXPECT_EQ(log.Count(LogLevel::Error, "Interstitial ad is not ready yet."), 2);
}

// With a fillRate of 0 each load fails. The request at 0 s fails at 1 s and waits 5, so the next
// goes out at 6; that one fails at 7 and waits 10, giving 17; then 18 + 20 = 38, 39 + 40 = 79 and
// 80 + 40 = 120.
TEST_F(PlacementsTest, FailedLoadsAreLoggedAndRetriedWithBackoff) {
    settings().fillRate = 0;
    const double start = clock;
    Add<game::Interstial>("i");
    Add<game::LoadAd>("o");
    Run(1.1);
    EXPECT_EQ(log.Count(LogLevel::Error, "interstitial ad failed to load an ad with error : No fill."), 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "AdLoad failed, error: No fill."), 1);
    // Waits of 5, 10, 20, then 40 s (the longest), each from the failed answer (1 s after its request).
    const double requestsAt[] = {0, 6, 17, 38, 79, 120};
    // Runs up to a time counted from the start, not for a length of time, so the uneven steps add
    // up to no drift. After Run(1.1), runTo(5.5) runs 4.4 s.
    auto runTo = [&](double at) { Run(start + at - clock); };
    for (int k = 1; k < 6; ++k) {
        runTo(requestsAt[k] - 0.5);
        EXPECT_EQ(Requests(AdFormat::Interstitial), k) << "before retry " << k;
        runTo(requestsAt[k] + 0.6);
        EXPECT_EQ(Requests(AdFormat::Interstitial), k + 1) << "retry " << k;
        EXPECT_EQ(Requests(AdFormat::AppOpen), k + 1) << "retry " << k;
    }
    settings().fillRate = 1;
    // The request of 120 s is still unanswered when the fill rate changes. Even if it fails at 121
    // s, the next goes out at 161 s and is answered at 162 s, within these 60 s, which end at
    // 180.6 s.
    Run(60);
    EXPECT_TRUE(game::Interstial::_interstitialAd);
    EXPECT_TRUE(game::LoadAd::_appOpenAd);
    const int settled = Requests(AdFormat::Interstitial);
    Run(600);
    EXPECT_EQ(Requests(AdFormat::Interstitial), settled) << "no retry once loaded";
}

// Tries an ad on each side of the age limit, five hours old and then three. Focus is lost before
// the jump and regained after it, because the return to the foreground is what brings the ad up.
TEST_F(PlacementsTest, AppOpenShowsOnReturnWithinFourHoursOnly) {
    auto* o = Add<game::LoadAd>("o");
    Run(1.1);
    ASSERT_TRUE(o->IsAdAvailable());
    Application::SetFocus(false);
    Jump(5 * 3600);
    Application::SetFocus(true);
    Run(0.1);
    EXPECT_FALSE(OnScreen()) << "loaded five hours ago";
    EXPECT_EQ(log.Count(LogLevel::Info, "App State changed to : Background"), 1);
    EXPECT_EQ(log.Count(LogLevel::Info, "App State changed to : Foreground"), 1);
    EXPECT_TRUE(game::LoadAd::_appOpenAd) << "held, not shown";

    // The old ad is still held in shared state; clearing it makes the new component load one of
    // its own.
    game::LoadAd::ResetShared();
    auto* fresh = Add<game::LoadAd>("o");
    Run(1.1);
    Application::SetFocus(false);
    Jump(3 * 3600);
    Application::SetFocus(true);
    Run(0.1);
    ASSERT_TRUE(OnScreen());
    EXPECT_EQ(OnScreen()->format(), AdFormat::AppOpen);
    CloseAd();
    EXPECT_EQ(log.Count(LogLevel::Info, "App open ad full screen content closed."), 1);
    EXPECT_TRUE(game::LoadAd::loading()) << "loads the next at once";
    (void)fresh;
}

// Both ads are loaded by 1.1 s, so the app open ad does not stay away for want of an ad. It gives
// way twice: while the interstitial is on screen, and on a return 5 s after it closed.
TEST_F(PlacementsTest, AppOpenStaysAwayRightAfterAnInterstitial) {
    auto* i = Add<game::Interstial>("i");
    Add<game::LoadAd>("o");
    Run(1.1);
    i->ShowInterstitialAd();
    // The player leaves from the interstitial (its action opens a page) and comes back.
    Application::SetFocus(false);
    Jump(10);
    Application::SetFocus(true);
    Run(0.1);
    EXPECT_EQ(OnScreen()->format(), AdFormat::Interstitial);
    CloseAd();
    Application::SetFocus(false);
    Jump(5);
    Application::SetFocus(true);
    Run(0.1);
    EXPECT_FALSE(OnScreen());
    EXPECT_EQ(log.Count(LogLevel::Error, "App open ad is not ready yet."), 0);
}

TEST_F(PlacementsTest, TheCapHoldsTheSecondInterstitialForThreeMinutesOfPlay) {
    auto* i = Add<game::Interstial>("i");
    Run(1.1);
    i->ShowInterstitialAd();
    CloseAd();
    // Leaves time for the reload to be answered, so that the cap, not a missing ad, holds back the
    // next show. After 180 s more, about 181 s have passed since the close and the show goes
    // through.
    Run(1.1);
    i->ShowInterstitialAd();
    EXPECT_FALSE(OnScreen());
    Run(180);
    i->ShowInterstitialAd();
    EXPECT_TRUE(OnScreen());
}

// Payment depends on how long the ad is watched: 6 s pays the 250, 2 s pays nothing.
TEST_F(PlacementsTest, RewardedPaysIntoTheWalletOnceAndLoadsTheNext) {
    auto* r = Add<game::Rewarded>("r");
    EXPECT_FALSE(r->ShowRewardedAd());
    Run(1.1);
    Add<game::Rewarded>("r");  // a second component, as in another scene
    Run(2);
    EXPECT_EQ(Requests(AdFormat::Rewarded), 1);
    ASSERT_TRUE(game::Rewarded::Offer());
    EXPECT_EQ(game::Rewarded::Offer()->amount, 250);

    const double before = game::Wallet::Balance();
    ASSERT_TRUE(r->ShowRewardedAd());
    EXPECT_FALSE(game::Rewarded::Offer());
    Run(6);
    // The reward is in the wallet while the ad is still on screen. Closing it adds nothing more,
    // as the last balance check shows.
    EXPECT_DOUBLE_EQ(game::Wallet::Balance(), before + 250);
    EXPECT_EQ(log.Count(LogLevel::Info, "Rewarded ad rewarded the user. Type: Reais, amount: 250."), 1);
    OnScreen()->UserClose();
    Run(0.1);
    EXPECT_EQ(Requests(AdFormat::Rewarded), 2);
    Run(1.1);
    ASSERT_TRUE(r->ShowRewardedAd());
    Run(2);
    OnScreen()->UserClose();  // skipped: no reward
    Run(10);
    EXPECT_DOUBLE_EQ(game::Wallet::Balance(), before + 250);
}

// In the same 60 s a failing interstitial would ask four times, at 0, 6, 17 and 38 s; the rewarded
// ad asks once and leaves the rest to whoever listens to the event.
TEST_F(PlacementsTest, RewardedLoadFailureRaisesItsEventAndIsNotRetried) {
    settings().fillRate = 0;
    auto* r = Add<game::Rewarded>("r");
    int failed = 0;
    r->OnAdFailedToLoad.AddListener([&](ads::AdError) { ++failed; });
    Run(60);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(log.Count(LogLevel::Error, "Rewarded ad failed to load an ad with error : No fill."), 1);
    EXPECT_EQ(Requests(AdFormat::Rewarded), 1);
}

// The button follows the rewarded ad: hidden at 0.2 s, while the load is unanswered, and shown at
// 1.2 s.
TEST_F(PlacementsTest, TheOfferButtonSaysWhatItGivesAndShowsOnlyWhenReady) {
    Add<game::Rewarded>("r");
    GameObject* button = GameObject::Create("VerAnuncio");
    auto* offer = GameObject::Create("Oferta")->AddComponent<game::RewardOffer>();
    offer->offerButton = button;
    Run(0.2);
    EXPECT_FALSE(button->activeSelf());
    Run(1);
    EXPECT_TRUE(button->activeSelf());
    EXPECT_EQ(game::RewardOffer::LabelFor(250), "Ver anúncio: ganhe R$ 250");
}

TEST_F(PlacementsTest, BannerStaysThroughFocusChangesAndReloadsOnlyWhenItHasNone) {
    auto* b = GameObject::Create("Banner")->AddComponent<game::Banner>();
    b->bannerId = "b";
    Run(1.1);
    ASSERT_TRUE(b->bannerView && b->bannerView->visible());
    Application::SetFocus(false);
    Run(0.1);
    Application::SetFocus(true);
    Run(0.1);
    EXPECT_EQ(log.Count(LogLevel::Info, "Destroying banner ad"), 0);
    EXPECT_EQ(Requests(AdFormat::Banner), 1);

    settings().fillRate = 0;
    // A load without fill leaves the component with no banner, the state in which regaining focus
    // loads again. This is request 2, so the one on coming back is request 3.
    b->LoadBannerAd();
    Run(1.1);
    EXPECT_EQ(log.Count(LogLevel::Info, "Destroying banner ad"), 1) << "each load first destroys the view";
    settings().fillRate = 1;
    Application::SetFocus(false);
    Application::SetFocus(true);
    Run(1.1);
    EXPECT_EQ(Requests(AdFormat::Banner), 3) << "coming back without a banner loads one";
    EXPECT_TRUE(b->bannerView->visible());
    engine::Destroy(b->gameObject());
    Run(0.1);
    // Three in all: the load by hand, the load on coming back and the end of the object. The very
    // first load logged none, having no view to destroy.
    EXPECT_EQ(log.Count(LogLevel::Info, "Destroying banner ad"), 3);
    EXPECT_TRUE(ads::MobileAds::banners().empty());
}

// The choice is read for each request, not once at the start: the three made with kNpa at 1 are
// marked, the one made after it went to 0 is not.
TEST_F(PlacementsTest, DeclinedConsentMarksEveryRequestNonPersonalised) {
    PlayerPrefs::SetInt(game::prefkeys::kNpa, 1);
    Add<game::Interstial>("i");
    Add<game::Rewarded>("r");
    GameObject::Create("Banner")->AddComponent<game::Banner>()->bannerId = "b";
    Run(0.1);
    PlayerPrefs::SetInt(game::prefkeys::kNpa, 0);
    Add<game::LoadAd>("o");
    Run(0.1);
    const auto& requests = ads::MobileAds::requestLog();
    ASSERT_EQ(requests.size(), 4u);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(requests[k].nonPersonalised) << k;
    EXPECT_FALSE(requests[3].nonPersonalised);
}

TEST_F(PlacementsTest, ConsentFormShowsWhereRequiredAndAFreshOneIsLoadedAfterwards) {
    auto* outside = GameObject::Create("Consent")->AddComponent<game::GDPRScript>();
    Run(3);
    EXPECT_FALSE(ads::MobileAds::shownForm()) << "outside the EEA, with debug settings off by default";
    EXPECT_EQ(outside->debugGeography, ads::DebugGeography::Disabled);
    EXPECT_TRUE(outside->testDeviceIds.empty());

    settings().region = "EEA";
    auto* g = GameObject::Create("Consent")->AddComponent<game::GDPRScript>();
    Run(2.2);
    auto form = ads::MobileAds::shownForm();
    ASSERT_TRUE(form);
    form->Answer(true);
    Run(1.2);
    EXPECT_TRUE(g->_consentForm);
    // Compared with the answered form, since a pointer that is merely set could still be the old
    // one.
    EXPECT_NE(g->_consentForm, form) << "a fresh form is loaded";
    EXPECT_FALSE(ads::MobileAds::shownForm()) << "and not shown, consent being obtained";
    EXPECT_EQ(PlayerPrefs::GetString(game::prefkeys::kAdsConsent, ""), "personalised");
}

// The note that a ride took place must outlast the component that made it, because the menu that
// comes up afterwards has a new AdBreak.
TEST_F(PlacementsTest, TheMenuShowsTheInterstitialOnComingBackFromARide) {
    auto* i = Add<game::Interstial>("i");
    auto* menu = GameObject::Create("Break")->AddComponent<game::AdBreak>();
    menu->interstitial = i;
    // Long enough for the interstitial to load, so the empty screen is the break's own choice.
    Run(2);
    EXPECT_FALSE(OnScreen()) << "no ride yet";
    GameObject::Create("Ride")->AddComponent<game::AdBreak>()->role = game::AdBreak::Role::Ride;
    Run(0.1);
    auto* back = GameObject::Create("Break")->AddComponent<game::AdBreak>();
    back->interstitial = i;
    Run(1);
    ASSERT_TRUE(OnScreen());
    EXPECT_EQ(OnScreen()->format(), AdFormat::Interstitial);
}

}  // namespace
}  // namespace adstest
