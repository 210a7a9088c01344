/*
 * Owns one banner view through its whole life. Each load replaces the view and requests an ad for
 * the new one, while a failure flag tells the focus handler whether another load is worthwhile.
 */
#include "game/ads/Banner.h"

#include "game/ads/AdsStart.h"

using namespace engine;

namespace game {

void Banner::Start() {
    adsstart::CommonStart();
    LoadBannerAd();
}

void Banner::LoadBannerAd() {
    CreateBannerView();
    if (!bannerView) CreateBannerView();
    ads::AdRequest request = adsstart::NewRequest();
    Debug::Log("Loading Banner Ad");
    // Reset for the new request, so a focus change while it is on its way does not start a second
    // one.
    failed_ = false;
    Ref<Banner> self = this;
    // Attached before LoadAd, so a failure cannot be reported before anyone listens.
    bannerView->OnBannerAdLoadFailed.AddListener([self](ads::AdError e) {
        if (!self) return;
        self->failed_ = true;
        Debug::LogError("Banner ad failed to load an ad with error : " + e.ToString());
    });
    bannerView->LoadAd(request);
}

void Banner::CreateBannerView() {
    // The old view is destroyed first, so this component never holds two banners.
    if (bannerView) DestroyBannerAd();
    if (bannerPosition == ads::AdPosition::Custom)
        bannerView = std::make_unique<ads::BannerView>(bannerId, ads::AdSize::Banner(), customPosition.x,
                                                       customPosition.y);
    else
        bannerView = std::make_unique<ads::BannerView>(bannerId, ads::AdSize::Banner(), bannerPosition);
}

void Banner::DestroyBannerAd() {
    if (!bannerView) return;
    Debug::Log("Destroying banner ad");
    bannerView->Destroy();
    bannerView.reset();
}

void Banner::OnApplicationFocus(bool hasFocus) {
    // Coming back with no banner on screen loads one; a banner on screen (or on its way) stays.
    if (hasFocus && (!bannerView || failed_)) LoadBannerAd();
}

void Banner::OnDestroy() {
    DestroyBannerAd();
}

}  // namespace game
