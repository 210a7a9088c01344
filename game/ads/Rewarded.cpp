/*
 * Keeps one rewarded ad for the whole run and takes it through load, show and reload. Start
 * requests the first load; a finished load stores the ad and hooks its events, and the closed or
 * failed event of a showing starts the next load. Callbacks may outlive the component that asked
 * for the ad, so they look for a live one through Target before raising its events.
 */
#include "game/ads/Rewarded.h"

#include "ads/MobileAds.h"
#include "game/ads/AdsStart.h"
#include "game/player/Wallet.h"

using namespace engine;

namespace game {

std::shared_ptr<ads::RewardedAd> Rewarded::_rewardedAd;
bool Rewarded::loaded = false;
uint64_t Rewarded::generation_ = 0;

void Rewarded::ResetShared() {
    _rewardedAd.reset();
    loaded = false;
    // A load still under way carries the old number, so its result is dropped when it arrives.
    ++generation_;
}

Rewarded* Rewarded::Target(const Ref<Rewarded>& preferred) {
    // Falls back to another component in the running engine once the preferred one is gone; null
    // when there is no engine or no component.
    if (preferred) return preferred.get();
    Engine* e = Engine::currentOrNull();
    return e ? e->FindObjectOfType<Rewarded>() : nullptr;
}

void Rewarded::Start() {
    adsstart::CommonStart();
    if (loaded) return;
    // Set before the load finishes, so a second component starting meanwhile does not request
    // another ad.
    loaded = true;
    LoadRewardedAd();
}

void Rewarded::LoadRewardedAd() {
    Load(_adUnitId, this);
}

void Rewarded::Load(const std::string& unitId, Ref<Rewarded> requester) {
    // The old ad goes before the request is made, so Offer returns nothing until the new one
    // arrives.
    if (_rewardedAd) {
        _rewardedAd->Destroy();
        _rewardedAd.reset();
    }
    Debug::Log("Loading the rewarded ad.");
    ads::AdRequest request = adsstart::NewRequest();
    const uint64_t gen = generation_;
    ads::RewardedAd::Load(
        unitId, request,
        [requester, gen](std::shared_ptr<ads::RewardedAd> ad, std::optional<ads::AdError> error) {
            if (gen != generation_) return;
            if (!ad || error) {
                // A missing ad without an error is reported with a default AdError.
                ads::AdError e = error ? *error : ads::AdError{};
                Debug::LogError("Rewarded ad failed to load an ad with error : " + e.ToString());
                if (Rewarded* t = Target(requester)) t->OnAdFailedToLoad.Invoke(e);
                return;
            }
            Debug::Log("Rewarded ad loaded with response : " + ad->GetResponseInfo().ToString());
            _rewardedAd = ad;
            if (Rewarded* t = Target(requester)) t->RegisterEventHandlers(ad);
        });
}

bool Rewarded::ShowRewardedAd() {
    if (!_rewardedAd || !_rewardedAd->CanShowAd()) return false;
    // One reward per ad, whatever the layer reports.
    auto granted = std::make_shared<bool>(false);
    _rewardedAd->Show([granted](ads::Reward r) {
        if (*granted) return;
        *granted = true;
        Debug::Log(Str("Rewarded ad rewarded the user. Type: ", r.type, ", amount: ", r.amount, "."));
        Wallet::Add(r.amount, "rewarded ad");
    });
    return true;
}

void Rewarded::RegisterEventHandlers(const std::shared_ptr<ads::RewardedAd>& ad) {
    Ref<Rewarded> self = this;
    // Copied so that a reload still knows its unit when no component is left.
    const std::string unit = _adUnitId;
    ad->OnAdPaid.AddListener([self](ads::AdValue v) {
        if (Rewarded* t = Target(self)) t->OnAdPaid.Invoke(v);
    });
    ad->OnAdImpressionRecorded.AddListener([self] {
        if (Rewarded* t = Target(self)) t->OnAdImpressionRecorded.Invoke();
    });
    ad->OnAdClicked.AddListener([self] {
        if (Rewarded* t = Target(self)) t->OnAdClicked.Invoke();
    });
    ad->OnAdFullScreenContentOpened.AddListener([self] {
        if (Rewarded* t = Target(self)) t->OnAdFullScreenContentOpened.Invoke();
    });
    // After each showing, the next rewarded ad loads.
    ad->OnAdFullScreenContentClosed.AddListener([self, unit] {
        Rewarded* t = Target(self);
        if (t) t->OnAdFullScreenContentClosed.Invoke();
        Load(t ? t->_adUnitId : unit, t);
    });
    ad->OnAdFullScreenContentFailed.AddListener([self, unit](ads::AdError e) {
        Rewarded* t = Target(self);
        if (t) t->OnAdFullScreenContentFailed.Invoke(e);
        Load(t ? t->_adUnitId : unit, t);
    });
}

std::optional<ads::Reward> Rewarded::Offer() {
    if (!_rewardedAd || _rewardedAd->state() != ads::FullScreenAd::State::Ready) return std::nullopt;
    return _rewardedAd->GetRewardItem();
}

}  // namespace game
