/*
 * Creates an ad object called "Anuncios" in the menu and another in the play scene, gives their
 * components the unit ids from Ads(), and links those components to each other and to the UI. Each
 * scene also fills an AdTargets table, with places it can show itself under `open` and places that
 * need the other scene under `travel`. The keys therefore swap sides: "workshop" and "phone"
 * travel from the menu but open during a ride, and "garage" does the reverse.
 */
#include "content/scenes/AdPlacements.h"

#include "content/AdCatalogue.h"
#include "content/MinimapScreen.h"
#include "content/OnlinePieces.h"
#include "content/PhoneScreen.h"
#include "content/WorkshopScreen.h"
#include "content/scenes/ShellUi.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/ads/AdBreak.h"
#include "game/ads/AdTargets.h"
#include "game/ads/Banner.h"
#include "game/ads/BannerSpot.h"
#include "game/ads/GDPRScript.h"
#include "game/ads/Interstial.h"
#include "game/ads/LoadAd.h"
#include "game/ads/RewardOffer.h"
#include "game/ads/Rewarded.h"
#include "game/bike/MotoController.h"
#include "game/economy/CarregarMoto.h"
#include "game/economy/SelectMoto.h"
#include "game/phone/phoneController.h"
#include "game/player/LocalPlayer.h"
#include "game/player/PrefKeys.h"
#include "game/workshop/OficinaSystem.h"

using namespace engine;
using namespace content::shellui;

namespace content {
namespace {

// A ride alone, as the garage's Jogar starts it.
void RideAlone() {
    // A garage in the scene starts the ride itself, so an ad tap and the Jogar button share one
    // path; the lines after this block serve only when there is none.
    if (auto* garage = FindObjectOfType<game::SelectMoto>(true)) {
        garage->PlayGame();
        return;
    }
    // Stored before the load, so the mode is already in the preferences when the play scene
    // starts.
    PlayerPrefs::SetInt(game::prefkeys::kMode, 2);
    SceneManager::LoadScene(game::SelectMoto::kPlayScene);
}

// The local bike taken to the workshop's spot, at rest, and into the workshop.
void EnterWorkshop() {
    game::OficinaSystem* workshop = game::OficinaSystem::Instance();
    game::MotoController* bike = game::LocalPlayer::Bike().get();
    if (!workshop || !workshop->oficinaPlace || !bike) {
        Debug::LogError("Ad target \"workshop\": this town has no workshop or there is no local bike");
        return;
    }
    Transform* spot = workshop->oficinaPlace->transform();
    if (Rigidbody* rb = bike->GetComponent<Rigidbody>()) {
        // The 0.1 m is added along the world's up axis, whatever the spot's rotation: a spot at
        // height 2 puts the bike at 2.1.
        rb->SetPoseCarryingJointed(spot->position() + Vector3{0, 0.1f, 0}, spot->rotation());
        // Clears the riding speed and spin, which could otherwise carry the bike off the spot.
        rb->setVelocity({});
        rb->setAngularVelocity({});
    }
    workshop->EnterOficina(true);
}

}  // namespace

void AddMenuAds(Transform* root) {
    const AdConfig& cfg = Ads();
    GameObject* go = GameObject::Create("Anuncios");
    auto* interstitial = go->AddComponent<game::Interstial>();
    interstitial->_adUnitId = cfg.interstitialUnit;
    auto* adBreak = go->AddComponent<game::AdBreak>();
    // Only the menu's break is given an interstitial; the one in the play scene gets just its
    // role.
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
    // RewardOffer sits on the ad object, not on the button, so hiding the button leaves that
    // component active.
    offer->gameObject()->SetActive(false);

    // A tapped ad: the menu is the garage; the workshop and the phone are reached by riding.
    auto* targets = go->AddComponent<game::AdTargets>();
    // An empty function keeps "garage" in the table as a place already reached.
    targets->open["garage"] = [] {};
    targets->travel["workshop"] = RideAlone;
    targets->travel["phone"] = RideAlone;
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
    // Canvases are matched by name: renaming one written here as plain text means changing it here
    // too.
    spot->avoidCanvases = {"RidingControls", minimapparts::kCanvas, kChatCanvas};
    spot->hideUnder = {"PainelOpcoes", phoneparts::kApp, workshopui::kCanvas, "AvisoErro"};
    go->AddComponent<game::LoadAd>()->_adUnitId = cfg.appOpenUnit;

    // A tapped ad opens the phone or the workshop once the local bike is there; the garage is
    // on the menu.
    auto* targets = go->AddComponent<game::AdTargets>();
    // Asked afresh at each call, because the bike may not exist yet when the scene is built.
    targets->ready = [] { return game::LocalPlayer::Bike().get() != nullptr; };
    targets->open["phone"] = [] {
        // Without a phone in the scene the tap does nothing, while EnterWorkshop logs an error
        // when something it needs is absent.
        if (auto* phone = FindObjectOfType<game::phoneController>(true)) phone->openHorseApp();
    };
    targets->open["workshop"] = EnterWorkshop;
    targets->travel["garage"] = [] { SceneManager::LoadScene(game::CarregarMoto::kMenuScene); };
}

}  // namespace content
