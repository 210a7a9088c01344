#pragma once
// The rewarded ad: loaded by the first component that starts in a run, shown on request. When
// the player has watched it, its reward goes into the wallet (once per ad), and a new rewarded
// ad loads after each one has been shown. The loaded ad is shared by every component of the run.
#include <memory>
#include <optional>
#include <string>

#include "ads/FullScreenAd.h"
#include "engine/core/Engine.h"

namespace game {

class Rewarded : public engine::MonoBehaviour {
public:
    std::string _adUnitId;  // ad unit identifier (setting)
    static std::shared_ptr<ads::RewardedAd> _rewardedAd;
    engine::Event<ads::AdValue> OnAdPaid;
    engine::Event<> OnAdImpressionRecorded;
    engine::Event<> OnAdClicked;
    engine::Event<> OnAdFullScreenContentOpened;
    engine::Event<> OnAdFullScreenContentClosed;
    engine::Event<ads::AdError> OnAdFullScreenContentFailed;
    engine::Event<ads::AdError> OnAdFailedToLoad;
    static bool loaded;  // a first load was requested in this run

    void Start() override;
    void LoadRewardedAd();
    bool ShowRewardedAd();
    void ShowRewardedAdVoid() { ShowRewardedAd(); }
    void RegisterEventHandlers(const std::shared_ptr<ads::RewardedAd>& ad);

    // What a rewarded ad ready to show would give, or nothing while none is ready.
    static std::optional<ads::Reward> Offer();
    static void ResetShared();  // a new run (tests)

private:
    static void Load(const std::string& unitId, engine::Ref<Rewarded> requester);
    static Rewarded* Target(const engine::Ref<Rewarded>& preferred);
    static uint64_t generation_;
};

}  // namespace game
