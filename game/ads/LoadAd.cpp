/*
 * Keeps one app open ad in class-wide state and shows it when the app returns to the foreground. A
 * component subscribes in Awake, and Start requests an ad if none is held or on its way. Load's
 * completion stores the ad with its expiry time, or schedules a retry. After the ad closes or
 * fails to show, the reload handler calls Load again, which starts the next round.
 */
#include "game/ads/LoadAd.h"

#include "ads/MobileAds.h"
#include "game/ads/AdsStart.h"

using namespace engine;

namespace game {

std::shared_ptr<ads::AppOpenAd> LoadAd::_appOpenAd;
double LoadAd::_expireTime = 0;
double LoadAd::retryBaseSeconds = 5;
double LoadAd::retryMaxSeconds = 300;
bool LoadAd::loading_ = false;
int LoadAd::failures_ = 0;
uint64_t LoadAd::generation_ = 0;

void LoadAd::ResetShared() {
    _appOpenAd.reset();
    _expireTime = 0;
    loading_ = false;
    failures_ = 0;
    // Invalidates the load answers and retries still under way, which compare their captured
    // number with this one.
    ++generation_;
}

LoadAd* LoadAd::Target(const Ref<LoadAd>& preferred) {
    // The preferred component wins while it lives; otherwise one from the current scene stands in,
    // or null when there is no engine or no such component.
    if (preferred) return preferred.get();
    Engine* e = Engine::currentOrNull();
    return e ? e->FindObjectOfType<LoadAd>() : nullptr;
}

void LoadAd::Awake() {
    Ref<LoadAd> self = this;
    // The handle is kept because the event belongs to the ad layer and outlasts this component;
    // OnDestroy needs it to unsubscribe.
    subscription_ = ads::MobileAds::AppStateChanged().AddListener([self](ads::AppState s) {
        if (self) self->OnAppStateChanged(s);
    });
}

void LoadAd::OnDestroy() {
    ads::MobileAds::AppStateChanged().RemoveListener(subscription_);
}

void LoadAd::Start() {
    adsstart::CommonStart();
    // Checks the current state, not a once-per-run flag, so a component starting during a retry
    // wait loads at once. The waiting retry then finds that load or its ad and drops out.
    if (!_appOpenAd && !loading_) LoadAppOpenAd();
}

bool LoadAd::IsAdAvailable() const {
    // An ad can be showable and still too old, so both are checked; at the exact expiry time it
    // already counts as expired.
    return _appOpenAd && _appOpenAd->CanShowAd() && ads::MobileAds::Now() < _expireTime;
}

void LoadAd::LoadAppOpenAd() {
    Load(_adUnitId, this);
}

void LoadAd::Load(const std::string& unitId, Ref<LoadAd> requester) {
    // From here until the answer arrives IsAdAvailable is false, so a return to the foreground
    // shows nothing.
    if (_appOpenAd) {
        _appOpenAd->Destroy();
        _appOpenAd.reset();
    }
    ads::AdRequest request = adsstart::NewRequest();
    loading_ = true;
    const uint64_t gen = generation_;
    ads::AppOpenAd::Load(
        unitId, request,
        [unitId, requester, gen](std::shared_ptr<ads::AppOpenAd> ad, std::optional<ads::AdError> error) {
            if (gen != generation_) return;
            loading_ = false;
            if (!ad || error) {
                Debug::LogError("AdLoad failed, error: " + (error ? error->ToString() : std::string()));
                // The count is raised first, so the first failure asks for attempt 1 and waits the
                // base time of 5 s, the second 10 s.
                const double wait = adsstart::RetryDelay(++failures_, retryBaseSeconds, retryMaxSeconds);
                Debug::Log(Str("The app open ad load is tried again in ", wait, " s (attempt ", failures_ + 1,
                               ")."));
                ads::MobileAds::After(wait, [unitId, requester, gen] {
                    if (gen != generation_ || _appOpenAd || loading_) return;
                    Load(unitId, requester);
                });
                return;
            }
            // A success ends the streak, so the next failure starts again from the base wait.
            failures_ = 0;
            Debug::Log("loaded ad, response: " + ad->GetResponseInfo().ToString());
            // Counted from the ad's arrival, not from the request.
            _expireTime = ads::MobileAds::Now() + kExpirySeconds;
            _appOpenAd = ad;
            if (LoadAd* t = Target(requester)) {
                t->RegisterEventHandlers(ad);
                t->RegisterReloadHandler(ad);
            }
        });
}

void LoadAd::ShowAppOpenAd() {
    // Expiry is not tested here; OnAppStateChanged does that through IsAdAvailable before calling.
    if (_appOpenAd && _appOpenAd->CanShowAd())
        _appOpenAd->Show();
    else
        Debug::LogError("App open ad is not ready yet.");
}

void LoadAd::RegisterEventHandlers(const std::shared_ptr<ads::AppOpenAd>& ad) {
    Ref<LoadAd> self = this;
    ad->OnAdPaid.AddListener([self](ads::AdValue v) {
        if (LoadAd* t = Target(self)) t->OnAdPaid.Invoke(v);
    });
    ad->OnAdImpressionRecorded.AddListener([self] {
        if (LoadAd* t = Target(self)) t->OnAdImpressionRecorded.Invoke();
    });
    ad->OnAdClicked.AddListener([self] {
        if (LoadAd* t = Target(self)) t->OnAdClicked.Invoke();
    });
    ad->OnAdFullScreenContentOpened.AddListener([self] {
        if (LoadAd* t = Target(self)) t->OnAdFullScreenContentOpened.Invoke();
    });
    ad->OnAdFullScreenContentClosed.AddListener([self] {
        if (LoadAd* t = Target(self)) t->OnAdFullScreenContentClosed.Invoke();
    });
    ad->OnAdFullScreenContentFailed.AddListener([self](ads::AdError e) {
        if (LoadAd* t = Target(self)) t->OnAdFullScreenContentFailed.Invoke(e);
    });
}

void LoadAd::RegisterReloadHandler(const std::shared_ptr<ads::AppOpenAd>& ad) {
    Ref<LoadAd> self = this;
    // Used for the reload when Target finds no component to read the identifier from.
    const std::string unit = _adUnitId;
    ad->OnAdFullScreenContentClosed.AddListener([self, unit] {
        Debug::Log("App open ad full screen content closed.");
        LoadAd* t = Target(self);
        Load(t ? t->_adUnitId : unit, t);
    });
    ad->OnAdFullScreenContentFailed.AddListener([self, unit](ads::AdError e) {
        Debug::LogError("App open ad failed to open full screen content with error: " + e.ToString());
        LoadAd* t = Target(self);
        Load(t ? t->_adUnitId : unit, t);
    });
}

void LoadAd::OnAppStateChanged(ads::AppState state) {
    Debug::Log(std::string("App State changed to : ") + ads::AppStateName(state));
    // Availability is checked first, so a return without a usable ad passes without ShowAppOpenAd
    // logging an error.
    if (state == ads::AppState::Foreground && IsAdAvailable()) ShowAppOpenAd();
}

}  // namespace game
