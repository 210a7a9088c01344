#pragma once
// Full-screen ads: interstitial, app-open and rewarded. Each is loaded once, shown at most once,
// and raises its events (on the main thread when the layer is set so). The player's taps on the
// view reach an ad through UserClose and UserClick.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdTypes.h"
#include "ads/HouseAds.h"
#include "ads/MobileAds.h"
#include "engine/core/Event.h"

namespace ads {

using MobileAdsServed = MobileAds::Served;

class FullScreenAd : public std::enable_shared_from_this<FullScreenAd> {
public:
    enum class State { Ready, Showing, Shown, Destroyed };
    virtual ~FullScreenAd() = default;

    AdFormat format() const { return format_; }
    State state() const { return state_; }
    // Loaded, not shown yet, not destroyed, nothing else on screen, and not held back by the
    // frequency cap or the app-open gap (the layer logs which rule held it back).
    bool CanShowAd() const;
    void Destroy();
    ResponseInfo GetResponseInfo() const { return info_; }
    const Creative& creative() const { return creative_; }

    engine::Event<AdValue> OnAdPaid;
    engine::Event<> OnAdImpressionRecorded;
    engine::Event<> OnAdClicked;
    engine::Event<> OnAdFullScreenContentOpened;
    engine::Event<> OnAdFullScreenContentClosed;
    engine::Event<AdError> OnAdFullScreenContentFailed;

    // The player's taps. Closing works once the ad may be closed (closable()). A tap on the ad
    // raises OnAdClicked and closes it as soon as that gives nothing up (a rewarded ad once its
    // reward is earned); when a clicked ad closes, the layer opens what the creative offers.
    bool closable() const;
    bool closableWithoutLoss() const;
    void UserClose();
    void UserClick();
    bool clicked() const { return clicked_; }
    double shownAt() const { return shownAt_; }  // layer clock

    // Rewarded ads.
    const Reward& reward() const { return reward_; }
    bool rewardEarned() const { return rewardEarned_; }

protected:
    FullScreenAd(AdFormat f, const MobileAdsServed& s);
    void ShowWith(std::function<void(Reward)> onReward);

private:
    void CloseAfterClick();
    AdFormat format_;
    State state_ = State::Ready;
    Creative creative_;
    ResponseInfo info_;
    Reward reward_;
    bool rewardEarned_ = false;
    bool clicked_ = false;
    double shownAt_ = 0;
    uint64_t showToken_ = 0;
};

class InterstitialAd final : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<InterstitialAd>, std::optional<AdError>)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback cb);
    void Show() { ShowWith(nullptr); }
    explicit InterstitialAd(const MobileAdsServed& s) : FullScreenAd(AdFormat::Interstitial, s) {}
};

class AppOpenAd final : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<AppOpenAd>, std::optional<AdError>)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback cb);
    void Show() { ShowWith(nullptr); }
    explicit AppOpenAd(const MobileAdsServed& s) : FullScreenAd(AdFormat::AppOpen, s) {}
};

class RewardedAd final : public FullScreenAd {
public:
    using LoadCallback = std::function<void(std::shared_ptr<RewardedAd>, std::optional<AdError>)>;
    static void Load(const std::string& adUnitId, const AdRequest& request, LoadCallback cb);
    // The reward callback runs once, when the ad has played for the settings' rewardSeconds.
    void Show(std::function<void(Reward)> onReward) { ShowWith(std::move(onReward)); }
    Reward GetRewardItem() const { return reward(); }
    explicit RewardedAd(const MobileAdsServed& s) : FullScreenAd(AdFormat::Rewarded, s) {}
};

}  // namespace ads
