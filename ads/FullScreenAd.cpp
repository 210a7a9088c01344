/*
 * Takes a full-screen ad through its one showing. Load asks MobileAds for an ad and hands the
 * caller an object; ShowWith claims the screen through FullScreenOpened, and UserClose or Destroy
 * gives it back through FullScreenClosed. Events go out through MobileAds::Raise with a shared
 * pointer to the ad, which keeps it alive until they have run. The timed steps, earning the reward
 * and closing after a tap, are MobileAds timers and so advance only when Pump runs.
 */
#include "ads/FullScreenAd.h"

#include "engine/core/Log.h"

using engine::Debug;
using engine::Str;

namespace ads {

// The reward is copied because s.unit points into the catalogue; without a unit it stays empty.
FullScreenAd::FullScreenAd(AdFormat f, const MobileAdsServed& s)
    : format_(f), creative_(s.creative), info_(s.info), reward_(s.unit ? s.unit->reward : Reward{}) {}

// ShowWith does not ask HeldBack, so the frequency cap and the app-open gap hold just for callers
// that test this first.
bool FullScreenAd::CanShowAd() const {
    if (state_ != State::Ready) return false;
    std::string why = MobileAds::HeldBack(format_);
    if (why.empty()) return true;
    Debug::Log(Str("house ads: the ", FormatName(format_), " ad waits: ", why));
    return false;
}

void FullScreenAd::Destroy() {
    if (state_ == State::Destroyed) return;
    if (state_ == State::Showing) MobileAds::FullScreenClosed(this);
    state_ = State::Destroyed;
}

void FullScreenAd::ShowWith(std::function<void(Reward)> onReward) {
    auto self = shared_from_this();
    if (state_ != State::Ready) {
        AdError e{kErrorNotReady, state_ == State::Destroyed ? "The ad has been destroyed."
                                                             : "The ad has already been shown."};
        MobileAds::Raise([self, e] { self->OnAdFullScreenContentFailed.Invoke(e); });
        return;
    }
    if (MobileAds::FullScreenBusy()) {
        AdError e{kErrorAdShowing, "Another full-screen ad is on screen."};
        MobileAds::Raise([self, e] { self->OnAdFullScreenContentFailed.Invoke(e); });
        return;
    }
    // The state and the screen are claimed before the events go out, so a handler that runs at
    // once already sees the ad as showing.
    state_ = State::Showing;
    shownAt_ = MobileAds::Now();
    MobileAds::FullScreenOpened(self);
    const AdValue value{AdValue::Precision::Estimated, creative_.valueMicros, "BRL"};
    MobileAds::Raise([self] { self->OnAdFullScreenContentOpened.Invoke(); });
    MobileAds::Raise([self] { self->OnAdImpressionRecorded.Invoke(); });
    MobileAds::Raise([self, value] { self->OnAdPaid.Invoke(value); });
    if (format_ == AdFormat::Rewarded) {
        const uint64_t token = ++showToken_;
        // The timer holds the ad and checks it when due. With rewardSeconds at 5, closing after 3
        // s leaves the state at Shown, so the timer gives nothing.
        MobileAds::After(MobileAds::settings().rewardSeconds, [self, token, onReward] {
            // Only while this showing is still on screen, and once.
            if (self->state_ != State::Showing || self->showToken_ != token || self->rewardEarned_) return;
            self->rewardEarned_ = true;
            Reward r = self->reward_;
            if (onReward) MobileAds::Raise([onReward, r] { onReward(r); });
        });
    }
}

bool FullScreenAd::closable() const {
    if (state_ != State::Showing) return false;
    if (format_ == AdFormat::Rewarded) return true;  // closing early gives up the reward
    return MobileAds::Now() - shownAt_ >= MobileAds::settings().closeDelaySeconds;
}

bool FullScreenAd::closableWithoutLoss() const {
    return closable() && (format_ != AdFormat::Rewarded || rewardEarned_);
}

void FullScreenAd::UserClose() {
    if (!closable()) return;
    // FullScreenClosed lets go of the layer's reference, so self keeps the ad alive to the end of
    // the method.
    auto self = shared_from_this();
    state_ = State::Shown;
    MobileAds::FullScreenClosed(this);
    MobileAds::Raise([self] { self->OnAdFullScreenContentClosed.Invoke(); });
    // What the ad offered opens once the ad has left the screen, so the player sees it.
    if (clicked_) MobileAds::Clicked(creative_);
}

void FullScreenAd::UserClick() {
    if (state_ != State::Showing) return;
    auto self = shared_from_this();
    MobileAds::Raise([self] { self->OnAdClicked.Invoke(); });
    // Each tap raises the event, but just the first starts the chain of close checks.
    if (clicked_) return;
    clicked_ = true;
    engine::Debug::Log(Str("house ads: ", creative_.id, " clicked; it closes as soon as it may"));
    CloseAfterClick();
}

void FullScreenAd::CloseAfterClick() {
    if (state_ != State::Showing) return;
    // A tap on the offer never costs the player the reward: a rewarded ad plays on until it is
    // earned, another kind waits out its close delay.
    if (closableWithoutLoss()) {
        UserClose();
        return;
    }
    // A weak pointer lets the checks, 0.1 s apart, end by themselves once the ad is gone.
    std::weak_ptr<FullScreenAd> weak = weak_from_this();
    MobileAds::After(0.1, [weak] {
        if (auto ad = weak.lock()) ad->CloseAfterClick();
    });
}

namespace {
// The callback gets either an ad and no error, or null and the error. Without a callback the
// request is still made and logged, but no ad object is built.
template <class Ad>
void LoadFormat(AdFormat f, const std::string& unit, const AdRequest& request,
                std::function<void(std::shared_ptr<Ad>, std::optional<AdError>)> cb) {
    MobileAds::Request(f, unit, request, [cb](const MobileAds::Served& s) {
        if (!cb) return;
        if (!s.filled) {
            AdError e = s.error;
            MobileAds::Raise([cb, e] { cb(nullptr, e); });
            return;
        }
        auto ad = std::make_shared<Ad>(s);
        MobileAds::Raise([cb, ad] { cb(ad, std::nullopt); });
    });
}
}  // namespace

void InterstitialAd::Load(const std::string& unit, const AdRequest& request, LoadCallback cb) {
    LoadFormat<InterstitialAd>(AdFormat::Interstitial, unit, request, std::move(cb));
}
void AppOpenAd::Load(const std::string& unit, const AdRequest& request, LoadCallback cb) {
    LoadFormat<AppOpenAd>(AdFormat::AppOpen, unit, request, std::move(cb));
}
void RewardedAd::Load(const std::string& unit, const AdRequest& request, LoadCallback cb) {
    LoadFormat<RewardedAd>(AdFormat::Rewarded, unit, request, std::move(cb));
}

}  // namespace ads
