/*
 * Keeps one interstitial in class-wide state, so it outlives the component that asked for it.
 * Load's completion either stores the ad and attaches handlers, or schedules another attempt after
 * a growing wait. Closing the ad, or failing to show it, leads back into Load. Handlers look up
 * their component through Target when they fire, because the one that loaded the ad may have gone
 * with its scene.
 */
#include "game/ads/Interstial.h"

#include "ads/MobileAds.h"
#include "game/ads/AdsStart.h"

using namespace engine;

namespace game {

std::shared_ptr<ads::InterstitialAd> Interstial::_interstitialAd;
bool Interstial::loaded = false;
double Interstial::retryBaseSeconds = 5;
double Interstial::retryMaxSeconds = 300;
bool Interstial::loading_ = false;
int Interstial::failures_ = 0;
uint64_t Interstial::generation_ = 0;

void Interstial::ResetShared() {
    _interstitialAd.reset();
    loaded = false;
    loading_ = false;
    failures_ = 0;
    // Callbacks already under way hold the old number, so they return without touching the state
    // just reset.
    ++generation_;
}

Interstial* Interstial::Target(const Ref<Interstial>& preferred) {
    if (preferred) return preferred.get();
    Engine* e = Engine::currentOrNull();
    return e ? e->FindObjectOfType<Interstial>() : nullptr;
}

void Interstial::Start() {
    adsstart::CommonStart();
    if (loaded) return;
    // Set when the load is requested, not when it succeeds; after a failure the scheduled retry
    // takes over, not the next component's Start.
    loaded = true;
    LoadInterstitialAd();
}

void Interstial::LoadInterstitialAd() {
    Load(_adUnitId, this);
}

void Interstial::Load(const std::string& unitId, Ref<Interstial> requester) {
    // The previous ad is released before the request, so there is nothing to show until the new
    // one arrives.
    if (_interstitialAd) {
        _interstitialAd->Destroy();
        _interstitialAd.reset();
    }
    Debug::Log("Loading the interstitial ad.");
    ads::AdRequest request = adsstart::NewRequest();
    loading_ = true;
    const uint64_t gen = generation_;
    ads::InterstitialAd::Load(
        unitId, request,
        [unitId, requester, gen](std::shared_ptr<ads::InterstitialAd> ad, std::optional<ads::AdError> error) {
            if (gen != generation_) return;
            loading_ = false;
            if (!ad || error) {
                Debug::LogError("interstitial ad failed to load an ad with error : " +
                                (error ? error->ToString() : ""));
                // Tried again later, each wait twice the one before.
                const double wait = adsstart::RetryDelay(++failures_, retryBaseSeconds, retryMaxSeconds);
                // With the default settings the first failure waits 5 s and logs attempt 2; the
                // seventh waits 300 s, where doubling alone would give 320.
                Debug::Log(Str("The interstitial ad load is tried again in ", wait, " s (attempt ",
                               failures_ + 1, ")."));
                ads::MobileAds::After(wait, [unitId, requester, gen] {
                    // Another load may have begun or finished during the wait. Going on would
                    // destroy a ready ad or run two requests at once.
                    if (gen != generation_ || _interstitialAd || loading_) return;
                    Load(unitId, requester);
                });
                return;
            }
            failures_ = 0;
            Debug::Log("Interstitial ad loaded with response : " + ad->GetResponseInfo().ToString());
            _interstitialAd = ad;
            if (Interstial* t = Target(requester)) {
                t->RegisterEventHandlers(ad);
                t->RegisterReloadHandler(ad);
            }
        });
}

void Interstial::ShowInterstitialAd() {
    if (_interstitialAd && _interstitialAd->CanShowAd())
        _interstitialAd->Show();
    else
        Debug::LogError("Interstitial ad is not ready yet.");
}

void Interstial::RegisterEventHandlers(const std::shared_ptr<ads::InterstitialAd>& ad) {
    Ref<Interstial> self = this;
    ad->OnAdPaid.AddListener([self](ads::AdValue v) {
        if (Interstial* t = Target(self)) t->OnAdPaid.Invoke(v);
    });
    ad->OnAdImpressionRecorded.AddListener([self] {
        if (Interstial* t = Target(self)) t->OnAdImpressionRecorded.Invoke();
    });
    ad->OnAdClicked.AddListener([self] {
        if (Interstial* t = Target(self)) t->OnAdClicked.Invoke();
    });
    ad->OnAdFullScreenContentOpened.AddListener([self] {
        if (Interstial* t = Target(self)) t->OnAdFullScreenContentOpened.Invoke();
    });
}

void Interstial::RegisterReloadHandler(const std::shared_ptr<ads::InterstitialAd>& ad) {
    Ref<Interstial> self = this;
    // Copied now, so the reload still has an identifier if no component is left when the ad
    // closes.
    const std::string unit = _adUnitId;
    ad->OnAdFullScreenContentClosed.AddListener([self, unit] {
        Interstial* t = Target(self);
        if (t) t->OnAdFullScreenContentClosed.Invoke();
        // The component found becomes the new requester, so the next ad's handlers attach to a
        // live one.
        Load(t ? t->_adUnitId : unit, t);
    });
    ad->OnAdFullScreenContentFailed.AddListener([self, unit](ads::AdError e) {
        Interstial* t = Target(self);
        if (t) t->OnAdFullScreenContentFailed.Invoke(e);
        Load(t ? t->_adUnitId : unit, t);
    });
}

}  // namespace game
