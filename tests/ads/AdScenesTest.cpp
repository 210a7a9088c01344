// The placements as the scenes wire them: the garage's offer pays into the wallet, coming back
// from a ride shows the interstitial, and the play scene's banner and app-open ad.
#include "ads/BannerView.h"
#include "ads/FullScreenAd.h"
#include "ads/MobileAds.h"
#include "content/AdCatalogue.h"
#include "content/PhoneScreen.h"
#include "engine/audio/AudioModule.h"
#include "engine/input/InputModule.h"
#include "engine/ui/Text.h"
#include "game/ads/AdTargets.h"
#include "game/player/LocalPlayer.h"
#include "game/player/Wallet.h"
#include "game/workshop/OficinaController.h"
#include "tests/shell/ShellFixture.h"

namespace adstest {
namespace {

using namespace engine;

struct AdScenesTest : shelltest::ShellFixture {
    static std::shared_ptr<ads::FullScreenAd> OnScreen() { return ads::MobileAds::fullScreenAd(); }
    // Only the house ads that open `action`.
    static void OnlyAdsFor(const std::string& action) {
        ads::Catalogue c = content::Ads().catalogue;
        std::erase_if(c.creatives, [&](const ads::Creative& cr) { return cr.action != action; });
        ASSERT_FALSE(c.creatives.empty()) << action;
        ads::MobileAds::Configure(c);
    }
    // An interstitial loaded and shown now.
    std::shared_ptr<ads::InterstitialAd> ShowInterstitial() {
        std::shared_ptr<ads::InterstitialAd> ad;
        ads::InterstitialAd::Load(
            content::Ads().interstitialUnit, {},
            [&](std::shared_ptr<ads::InterstitialAd> a, std::optional<ads::AdError>) { ad = a; });
        EXPECT_GE(StepUntil([&] { return ad != nullptr; }, 5), 0);
        if (ad) ad->Show();
        Step(2);
        EXPECT_EQ(OnScreen(), ad);
        return ad;
    }
    static Vector3 BikeAt() { return game::LocalPlayer::Bike()->transform()->position(); }
    void CloseAd() {
        StepSeconds(static_cast<float>(ads::MobileAds::settings().closeDelaySeconds) + 0.2f);
        ASSERT_TRUE(ui::Tap("FecharAnuncio"));
        Step(2);
    }
};

TEST_F(AdScenesTest, TheGarageOfferSaysWhatItGivesAndPaysIt) {
    PlayerPrefs::SetInt("npa", 0);
    engine.LoadSceneNow(content::kMenuIndex);
    ASSERT_GE(StepUntil([] { return Shown("VerAnuncio"); }, 5), 0);
    auto* label = GameObject::Find("VerAnuncioLabel")->GetComponent<ui::Text>();
    EXPECT_EQ(label->text, "Ver anúncio: ganhe R$ 250");
    ui::Tap("FecharPainel");
    Step();
    ASSERT_TRUE(ui::Tap("VerAnuncio"));
    Step(2);
    ASSERT_TRUE(OnScreen());
    EXPECT_FALSE(Shown("VerAnuncio")) << "no offer while the ad plays";
    StepSeconds(static_cast<float>(ads::MobileAds::settings().rewardSeconds) + 0.5f);
    EXPECT_DOUBLE_EQ(game::Wallet::Balance(), 250);
    ASSERT_TRUE(ui::Tap("FecharAnuncio"));
    ASSERT_GE(StepUntil([] { return Shown("VerAnuncio"); }, 5), 0) << "the next offer";
    EXPECT_DOUBLE_EQ(game::Wallet::Balance(), 250);
}

TEST_F(AdScenesTest, ComingBackFromARideShowsTheInterstitialAndTheBannerGoesWithTheRide) {
    PlayerPrefs::SetInt("npa", 1);
    engine.module<InputModule>().SetScreenSize(1600, 720);  // a 20:9 phone, with room for the banner
    engine.LoadSceneNow(content::kMenuIndex);
    StepSeconds(2);
    EXPECT_FALSE(OnScreen()) << "no ad on the first visit";
    ui::Tap("FecharPainel");
    ui::Tap("Jogar");
    ASSERT_GE(StepUntil([&] { return Scene() == content::kPlayIndex; }, 5), 0);
    ASSERT_GE(
        StepUntil(
            [] { return !ads::MobileAds::banners().empty() && ads::MobileAds::banners()[0]->visible(); }, 5),
        0);
    ui::Tap("Opcoes");
    Step();
    ASSERT_TRUE(ui::Tap("Menu"));
    ASSERT_GE(StepUntil([&] { return Scene() == content::kMenuIndex; }, 5), 0);
    EXPECT_TRUE(ads::MobileAds::banners().empty()) << "the banner is destroyed with the play scene";
    ASSERT_GE(StepUntil([] { return OnScreen() != nullptr; }, 2), 0);
    EXPECT_EQ(OnScreen()->format(), ads::AdFormat::Interstitial);
    EXPECT_TRUE(OnScreen()->GetResponseInfo().nonPersonalised);
    CloseAd();
    EXPECT_FALSE(OnScreen());
    for (const auto& r : ads::MobileAds::requestLog()) EXPECT_TRUE(r.nonPersonalised) << r.number;
}

// The bike does not ride on under a full-screen ad; a tap on the ad's offer closes it as soon as
// it may, and what it offers (here the phone) opens once it is gone.
TEST_F(AdScenesTest, AFullScreenAdStopsTheRideAndATapOpensWhatItOffersWhenItCloses) {
    PlayerPrefs::SetInt("npa", 0);
    PlayerPrefs::SetInt("Mode", 2);
    OnlyAdsFor("phone");
    engine.LoadSceneNow(content::kPlayIndex);
    ASSERT_GE(StepUntil([] { return game::LocalPlayer::Bike().get() != nullptr; }, 5), 0);
    ASSERT_TRUE(ui::Press("Forward"));
    StepSeconds(2);
    auto ad = ShowInterstitial();
    ASSERT_TRUE(ad);
    EXPECT_FLOAT_EQ(engine.time.timeScale, 0);
    EXPECT_TRUE(engine.module<AudioModule>().muted());
    const Vector3 stopped = BikeAt();
    StepSeconds(0.5f);
    ASSERT_TRUE(ui::Tap("AnuncioAcao"));
    StepSeconds(0.5f);
    EXPECT_EQ(OnScreen(), ad) << "an interstitial waits out its close delay";
    EXPECT_FALSE(Shown(content::phoneparts::kApp)) << "nothing opens behind the ad";
    EXPECT_LT(Vector3::Distance(BikeAt(), stopped), 1e-3f) << "the bike rode on under the ad";
    ASSERT_GE(StepUntil([] { return OnScreen() == nullptr; }, 3), 0);
    Step(2);
    EXPECT_TRUE(Shown(content::phoneparts::kApp)) << "the phone opens once the ad has closed";
    EXPECT_FLOAT_EQ(engine.time.timeScale, 1);
    EXPECT_FALSE(engine.module<AudioModule>().muted());
    StepSeconds(0.5f);
    EXPECT_GT(Vector3::Distance(BikeAt(), stopped), 0.5f) << "the ride goes on";
}

// The banner is drawn over everything: it steps aside while a panel opens over the ride.
TEST_F(AdScenesTest, TheBannerStepsAsideWhileTheOptionsOrThePhoneAreOpen) {
    PlayerPrefs::SetInt("npa", 0);
    PlayerPrefs::SetInt("Mode", 2);
    engine.module<InputModule>().SetScreenSize(1600, 720);
    engine.LoadSceneNow(content::kPlayIndex);
    auto bannerShown = [] {
        return !ads::MobileAds::banners().empty() && ads::MobileAds::banners()[0]->visible();
    };
    ASSERT_GE(StepUntil(bannerShown, 5), 0);
    for (auto [open, close] : {std::pair{"Opcoes", "FecharOpcoes"},
                               std::pair{content::phoneparts::kOpen, content::phoneparts::kClose}}) {
        SCOPED_TRACE(open);
        ASSERT_TRUE(ui::Tap(open));
        Step(2);
        EXPECT_FALSE(bannerShown());
        ASSERT_TRUE(ui::Tap(close));
        Step(2);
        EXPECT_TRUE(bannerShown());
    }
}

// A target of another scene: a workshop ad tapped on the menu starts a ride that ends in the
// workshop, and the target is not kept for later.
TEST_F(AdScenesTest, AWorkshopAdTappedOnTheMenuRidesToTheWorkshop) {
    PlayerPrefs::SetInt("npa", 0);
    OnlyAdsFor("workshop");
    engine.LoadSceneNow(content::kMenuIndex);
    Step(2);
    ui::Tap("FecharPainel");
    auto ad = ShowInterstitial();
    ASSERT_TRUE(ad);
    ASSERT_TRUE(ui::Tap("AnuncioAcao"));
    ASSERT_GE(StepUntil([&] { return Scene() == content::kPlayIndex; }, 5), 0);
    ASSERT_GE(StepUntil(
                  [] {
                      return game::OficinaController::Owner() &&
                             game::OficinaController::Owner()->isOnShop.value();
                  },
                  5),
              0)
        << "the ride starts in the workshop";
    EXPECT_FALSE(game::AdTargets::pending);
    EXPECT_EQ(PlayerPrefs::GetInt("Mode", -1), 2);

    // The menu's targets let go when it unloads; taps now reach the ride's.
    LogCapture log;
    ads::Creative workshop;
    workshop.id = "test";
    workshop.action = "workshop";
    ads::MobileAds::Clicked(workshop);
    Step(2);
    EXPECT_FALSE(log.HasError("no scene opens ad targets"));
    EXPECT_TRUE(log.HasLog("Ad target \"workshop\" opened"));
}

}  // namespace
}  // namespace adstest
