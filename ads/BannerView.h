#pragma once
// A banner view: a strip of the standard size at a position on the screen. It shows itself as
// soon as an ad arrives, until it is hidden or destroyed.
#include <optional>
#include <string>

#include "ads/AdTypes.h"
#include "ads/MobileAds.h"
#include "engine/core/Event.h"

namespace ads {

class BannerView {
public:
    BannerView(std::string adUnitId, AdSize size, AdPosition position);
    // At a custom point: the banner's top-left corner `x`, `y` dp from the screen's top-left.
    BannerView(std::string adUnitId, AdSize size, float x, float y);
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void LoadAd(const AdRequest& request);
    void Show();
    void Hide();
    void Destroy();
    // Moves the banner to a custom point (its top-left corner `x`, `y` dp from the screen's).
    void SetPosition(float x, float y);

    bool loaded() const { return loaded_; }
    bool visible() const { return loaded_ && shown_ && !destroyed_; }
    bool destroyed() const { return destroyed_; }
    const std::string& adUnitId() const { return unitId_; }
    AdSize size() const { return size_; }
    AdPosition position() const { return position_; }
    RectDp Rect(float screenWidthDp, float screenHeightDp) const;
    const Creative& creative() const { return creative_; }
    ResponseInfo GetResponseInfo() const { return info_; }
    void UserClick();

    engine::Event<> OnBannerAdLoaded;
    engine::Event<AdError> OnBannerAdLoadFailed;
    engine::Event<AdValue> OnAdPaid;
    engine::Event<> OnAdImpressionRecorded;
    engine::Event<> OnAdClicked;

private:
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    float x_ = 0, y_ = 0;
    bool loaded_ = false, shown_ = true, destroyed_ = false;
    Creative creative_;
    ResponseInfo info_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // answers after destruction are dropped
};

}  // namespace ads
