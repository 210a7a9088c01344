// The placements as the scenes wire them: the garage's offer pays into the wallet, coming back
// from a ride shows the interstitial, and the play scene's banner and app-open ad.
#include "ads/BannerView.h"
#include "ads/FullScreenAd.h"
#include "ads/MobileAds.h"
#include "engine/input/InputModule.h"
#include "engine/ui/Text.h"
#include "game/player/Wallet.h"
#include "tests/shell/ShellFixture.h"

namespace adstest {
namespace {

using namespace engine;

struct AdScenesTest : shelltest::ShellFixture {
    static std::shared_ptr<ads::FullScreenAd> OnScreen() { return ads::MobileAds::fullScreenAd(); }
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

}  // namespace
}  // namespace adstest
