#pragma once
// The ad layer on a clock the test moves: a small catalogue (one creative per kind, instant
// settings unless a test changes them), an engine whose frames advance the clock, an in-memory
// preference store.
#include <gtest/gtest.h>

#include "ads/Consent.h"
#include "ads/MobileAds.h"
#include "ads/view/AdOverlay.h"
#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/ads/AdBreak.h"
#include "game/ads/AdsStart.h"
#include "game/ads/Interstial.h"
#include "game/ads/LoadAd.h"
#include "game/ads/Rewarded.h"

namespace adstest {

using namespace engine;

inline ads::Catalogue TestCatalogue() {
    ads::Catalogue c;
    c.settings.loadDelaySeconds = 1;
    c.settings.fillRate = 1;
    c.settings.fullScreenCapSeconds = 180;
    c.settings.appOpenGapSeconds = 30;
    c.settings.closeDelaySeconds = 2;
    c.settings.rewardSeconds = 5;
    c.units = {{"b", ads::AdFormat::Banner, {}},
               {"i", ads::AdFormat::Interstitial, {}},
               {"o", ads::AdFormat::AppOpen, {}},
               {"r", ads::AdFormat::Rewarded, {"Reais", 250}}};
    ads::Creative cr;
    cr.id = "house";
    cr.formats = {ads::AdFormat::Banner, ads::AdFormat::Interstitial, ads::AdFormat::AppOpen,
                  ads::AdFormat::Rewarded};
    cr.title = "Moto";
    cr.valueMicros = 1000;
    c.creatives = {cr};
    return c;
}

struct AdsFixture : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    double clock = 1000;  // s, the layer's monotonic clock
    LogCapture log;

    void SetUp() override {
        PlayerPrefs::Open(":memory:");
        Application::SetFocus(true);
        ads::ConsentInformation::SetStore(nullptr, nullptr);
        ads::MobileAds::Reset();
        ads::MobileAds::Configure(TestCatalogue());
        ads::MobileAds::SetClock([this] { return clock; });
        game::adsstart::NewRun();
        game::Interstial::ResetShared();
        game::LoadAd::ResetShared();
        game::Rewarded::ResetShared();
        game::Interstial::retryBaseSeconds = game::LoadAd::retryBaseSeconds = 5;
        game::Interstial::retryMaxSeconds = game::LoadAd::retryMaxSeconds = 40;
        game::AdBreak::rideSinceBreak = false;
        engine.module<ads::view::AdOverlay>();  // pumps the layer every frame
    }
    void TearDown() override {
        ads::ConsentInformation::SetStore(nullptr, nullptr);
        ads::MobileAds::Reset();
        ads::MobileAds::SetClock(nullptr);
        Application::SetFocus(true);
        PlayerPrefs::Close();
    }
    ads::HouseAdSettings& settings() { return ads::MobileAds::settings(); }

    // Frames of 0.1 s, each moving the clock on first.
    void Run(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 10 + 0.5); i < n; ++i) {
            clock += 0.1;
            engine.Frame(0.1f);
        }
    }
    // Jumps the clock (the app away, or a long wait) and runs one frame.
    void Jump(double seconds) {
        clock += seconds;
        engine.Frame(0.1f);
    }
    template <class T>
    T* Add(const char* unit) {
        GameObject* go = GameObject::Create("Ads");
        T* t = go->AddComponent<T>();
        t->_adUnitId = unit;
        return t;
    }
    int Requests(ads::AdFormat f) const {
        int n = 0;
        for (const auto& r : ads::MobileAds::requestLog()) n += r.format == f;
        return n;
    }
    static std::shared_ptr<ads::FullScreenAd> OnScreen() { return ads::MobileAds::fullScreenAd(); }
    // The player closes the full-screen ad once it may be closed.
    void CloseAd() {
        Run(settings().closeDelaySeconds + 0.1);
        ASSERT_TRUE(OnScreen());
        OnScreen()->UserClose();
        Run(0.1);
    }
};

}  // namespace adstest
