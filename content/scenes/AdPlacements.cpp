#include "content/scenes/AdPlacements.h"

#include "content/AdCatalogue.h"
#include "content/MinimapScreen.h"
#include "content/scenes/ShellUi.h"
#include "game/ads/AdBreak.h"
#include "game/ads/Banner.h"
#include "game/ads/BannerSpot.h"
#include "game/ads/GDPRScript.h"
#include "game/ads/Interstial.h"
#include "game/ads/LoadAd.h"
#include "game/ads/RewardOffer.h"
#include "game/ads/Rewarded.h"

using namespace engine;
using namespace content::shellui;

namespace content {

void AddMenuAds(Transform* root) {
    const AdConfig& cfg = Ads();
    GameObject* go = GameObject::Create("Anuncios");
    auto* interstitial = go->AddComponent<game::Interstial>();
    interstitial->_adUnitId = cfg.interstitialUnit;
    auto* adBreak = go->AddComponent<game::AdBreak>();
    adBreak->role = game::AdBreak::Role::Menu;
    adBreak->interstitial = interstitial;
    go->AddComponent<game::LoadAd>()->_adUnitId = cfg.appOpenUnit;
    auto* rewarded = go->AddComponent<game::Rewarded>();
    rewarded->_adUnitId = cfg.rewardedUnit;
    auto* consent = go->AddComponent<game::GDPRScript>();
    consent->debugGeography = cfg.debugGeography;
    consent->testDeviceIds = cfg.testDeviceIds;

    // The offer, bottom left above the tip: shown while a rewarded ad is ready.
    ui::Button* offer =
        Btn(root, "VerAnuncio", "Ver anúncio", {0, 0}, {400, 56}, {30, 140},
            On(rewarded, [](game::Rewarded& r) { r.ShowRewardedAdVoid(); }), ui::Button::Style::Secondary);
    auto* offers = go->AddComponent<game::RewardOffer>();
    offers->offerButton = offer->gameObject();
    offers->label = offer->label();
    if (offers->label) offers->label->fontSize = 24;
    offer->gameObject()->SetActive(false);
}

void AddPlayAds() {
    const AdConfig& cfg = Ads();
    GameObject* go = GameObject::Create("Anuncios");
    go->AddComponent<game::AdBreak>()->role = game::AdBreak::Role::Ride;
    auto* spot = go->AddComponent<game::BannerSpot>();
    auto* banner = go->AddComponent<game::Banner>();
    banner->bannerId = cfg.bannerUnit;
    banner->bannerPosition = ads::AdPosition::Top;
    spot->banner = banner;
    spot->avoidCanvases = {"RidingControls", minimapparts::kCanvas};
    go->AddComponent<game::LoadAd>()->_adUnitId = cfg.appOpenUnit;
}

}  // namespace content
