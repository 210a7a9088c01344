#pragma once
// The app-open ad: loaded when a component starts while none is held, shown when the app comes
// back to the foreground if it was loaded less than 4 hours ago (on the layer's monotonic clock),
// loaded again after each close and each failure to show. A failed load is tried again after a
// wait that doubles each time. The ad layer keeps it off the screen while another full-screen ad
// is there, for a while after one closes, and within the frequency cap.
#include <memory>
#include <string>

#include "ads/FullScreenAd.h"
#include "engine/core/Engine.h"

namespace game {

class LoadAd : public engine::MonoBehaviour {
public:
    std::string _adUnitId;  // ad unit identifier (setting)
    static std::shared_ptr<ads::AppOpenAd> _appOpenAd;
    // Layer clock (monotonic s) after which the held ad is not shown; kept with the shared ad, so
    // every component of the run reads the held ad's own expiry.
    static double _expireTime;
    engine::Event<ads::AdValue> OnAdPaid;
    engine::Event<> OnAdImpressionRecorded;
    engine::Event<> OnAdClicked;
    engine::Event<> OnAdFullScreenContentOpened;
    engine::Event<> OnAdFullScreenContentClosed;
    engine::Event<ads::AdError> OnAdFullScreenContentFailed;

    static constexpr double kExpirySeconds = 4 * 3600;  // s a loaded app-open ad may wait
    static double retryBaseSeconds;                     // s before the first retry of a failed load
    static double retryMaxSeconds;                      // s, the longest wait between retries

    void Awake() override;
    void OnDestroy() override;
    void Start() override;

    bool IsAdAvailable() const;
    void LoadAppOpenAd();
    void ShowAppOpenAd();
    void RegisterEventHandlers(const std::shared_ptr<ads::AppOpenAd>& ad);
    void RegisterReloadHandler(const std::shared_ptr<ads::AppOpenAd>& ad);
    void OnAppStateChanged(ads::AppState state);

    static bool loading() { return loading_; }
    static void ResetShared();  // a new run (tests)

private:
    static void Load(const std::string& unitId, engine::Ref<LoadAd> requester);
    static LoadAd* Target(const engine::Ref<LoadAd>& preferred);
    uint64_t subscription_ = 0;
    static bool loading_;
    static int failures_;
    static uint64_t generation_;
};

}  // namespace game
