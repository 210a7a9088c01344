/*
 * Runs one banner from request to click. The constructor registers the view with MobileAds; LoadAd
 * stores the ad when the answer comes and then raises its events, and Destroy takes the view off
 * the list again. Load callbacks hold a weak reference to alive_, which Destroy resets, so an
 * answer that comes later finds it expired and is dropped.
 */
#include "ads/BannerView.h"

namespace ads {

BannerView::BannerView(std::string unit, AdSize size, AdPosition position)
    : unitId_(std::move(unit)), size_(size), position_(position) {
    MobileAds::BannerCreated(this);
}

BannerView::BannerView(std::string unit, AdSize size, float x, float y)
    : unitId_(std::move(unit)), size_(size), position_(AdPosition::Custom), x_(x), y_(y) {
    MobileAds::BannerCreated(this);
}

BannerView::~BannerView() {
    Destroy();
}

void BannerView::LoadAd(const AdRequest& request) {
    if (destroyed_) return;
    std::weak_ptr<bool> alive = alive_;
    MobileAds::Request(AdFormat::Banner, unitId_, request, [this, alive](const MobileAds::Served& s) {
        if (alive.expired()) return;
        if (!s.filled) {
            // The error is copied because a queued event can run after s is gone. loaded_ and
            // creative_ stay as they were, so an ad already there remains.
            AdError e = s.error;
            MobileAds::Raise([this, alive, e] {
                if (!alive.expired()) OnBannerAdLoadFailed.Invoke(e);
            });
            return;
        }
        // A new ad replaces the one shown; the banner appears at once.
        loaded_ = true;
        creative_ = s.creative;
        info_ = s.info;
        const AdValue value{AdValue::Precision::Estimated, creative_.valueMicros, "BRL"};
        MobileAds::Raise([this, alive, value] {
            if (alive.expired()) return;
            OnBannerAdLoaded.Invoke();
            // A handler may hide or destroy the banner, so this is tested again between events;
            // expired() comes first because visible() reads the object. A hidden banner reports
            // neither impression nor payment here.
            if (alive.expired() || !visible()) return;
            OnAdImpressionRecorded.Invoke();
            if (!alive.expired()) OnAdPaid.Invoke(value);
        });
    });
}

void BannerView::Show() {
    shown_ = true;
}
void BannerView::Hide() {
    shown_ = false;
}

void BannerView::SetPosition(float x, float y) {
    position_ = AdPosition::Custom;
    x_ = x;
    y_ = y;
}

void BannerView::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    alive_.reset();
    MobileAds::BannerGone(this);
}

RectDp BannerView::Rect(float sw, float sh) const {
    return PlaceBanner(position_, size_, sw, sh, x_, y_);
}

void BannerView::UserClick() {
    if (!visible()) return;
    std::weak_ptr<bool> alive = alive_;
    MobileAds::Raise([this, alive] {
        if (!alive.expired()) OnAdClicked.Invoke();
    });
    MobileAds::Clicked(creative_);
}

}  // namespace ads
