#pragma once
// The interstitial: loaded by the first component that starts in a run, shown when a button or a
// scene event calls ShowInterstitialAd, loaded again after each close and each failure to show.
// A failed load is tried again after a wait that doubles each time (retryBaseSeconds up to
// retryMaxSeconds). The loaded ad is shared by every component of the run.
#include <memory>
#include <string>

#include "ads/FullScreenAd.h"
#include "engine/core/Engine.h"

namespace game {

class Interstial : public engine::MonoBehaviour {
public:
    std::string _adUnitId;  // ad unit identifier (setting)
    static std::shared_ptr<ads::InterstitialAd> _interstitialAd;
    engine::Event<ads::AdValue> OnAdPaid;
    engine::Event<> OnAdImpressionRecorded;
    engine::Event<> OnAdClicked;
    engine::Event<> OnAdFullScreenContentOpened;
    engine::Event<> OnAdFullScreenContentClosed;
    engine::Event<ads::AdError> OnAdFullScreenContentFailed;
    static bool loaded;  // a first load was requested in this run

    static double retryBaseSeconds;  // s before the first retry of a failed load
    static double retryMaxSeconds;   // s, the longest wait between retries

    void Start() override;
    void LoadInterstitialAd();
    void ShowInterstitialAd();
    void RegisterEventHandlers(const std::shared_ptr<ads::InterstitialAd>& ad);
    void RegisterReloadHandler(const std::shared_ptr<ads::InterstitialAd>& ad);

    static bool loading() { return loading_; }
    static int failedLoads() { return failures_; }  // in a row, since the last ad loaded
    static void ResetShared();                      // a new run (tests)

private:
    static void Load(const std::string& unitId, engine::Ref<Interstial> requester);
    // The component that raises the ad's events: the one that loaded it while it lives, else any
    // live one of the current scene.
    static Interstial* Target(const engine::Ref<Interstial>& preferred);
    static bool loading_;
    static int failures_;
    static uint64_t generation_;  // a new run drops answers and retries of the old one
};

}  // namespace game
