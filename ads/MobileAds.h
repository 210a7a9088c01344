#pragma once
// The advertising layer's entry point: initialising, the house catalogue and settings, the clock,
// the main-thread event queue, the app's foreground and background state, the request log and
// the frequency cap. Everything here runs on the game's main thread; Pump() delivers what is due.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "ads/HouseAds.h"
#include "engine/core/Event.h"

namespace ads {

class FullScreenAd;
class BannerView;
class ConsentForm;

struct InitializationStatus {
    std::string adapter = "house-ads";
    bool ready = true;
};

// One ad request as the layer saw it.
struct RequestRecord {
    int number = 0;  // 1, 2, ... in the order of the requests
    AdFormat format = AdFormat::Banner;
    std::string adUnitId;
    bool nonPersonalised = false;
    enum class Outcome { Pending, Filled, NoFill, Invalid } outcome = Outcome::Pending;
    std::string creativeId;  // when filled
};

class MobileAds {
public:
    // Events raised by ads are queued and delivered by Pump() when true; otherwise each is raised
    // at the moment it happens, wherever the layer is.
    static void SetRaiseAdEventsOnMainThread(bool on);
    static bool raiseAdEventsOnMainThread();
    // Starts the layer. The completion runs once the layer is ready; a second call only runs its
    // completion (the layer starts once).
    static void Initialize(std::function<void(const InitializationStatus&)> onComplete);
    static bool initialized();

    static void Configure(Catalogue catalogue);
    static const Catalogue& catalogue();
    static HouseAdSettings& settings();

    // Monotonic seconds: the layer's only clock (expiry, delays, the cap). Steady by default.
    static void SetClock(std::function<double()> monotonicSeconds);
    static double Now();
    // Seconds spent in the foreground so far: the clock of the frequency cap.
    static double PlaySeconds();

    // Runs the timers that are due and delivers queued events. Main thread, once a frame.
    static void Pump();
    // Runs `fn` from Pump once `seconds` have passed on the layer's clock.
    static void After(double seconds, std::function<void()> fn);
    // Delivers an ad event: queued for Pump or at once (SetRaiseAdEventsOnMainThread).
    static void Raise(std::function<void()> fn);

    // The platform reports the app going to the background and coming back.
    static void SetAppState(AppState s);
    static AppState appState();
    static engine::Event<AppState>& AppStateChanged();

    // Every request so far, oldest first.
    static const std::vector<RequestRecord>& requestLog();

    // What is on screen, for the view: the full-screen ad, if any, and the live banners.
    static std::shared_ptr<FullScreenAd> fullScreenAd();
    static std::vector<BannerView*> banners();
    static std::shared_ptr<ConsentForm> shownForm();

    // A click on a house ad asks the game to open the creative's `action`.
    static void SetClickHandler(std::function<void(const std::string& action)> fn);

    // Forgets everything: settings, ads, timers, queue, log, consent (tests, and a fresh start).
    static void Reset();

    // The layer's own bookkeeping, used by its ad classes.
    struct Served {
        bool filled = false;
        Creative creative;
        AdError error;
        ResponseInfo info;
        const AdUnit* unit = nullptr;
    };
    static void Request(AdFormat format, const std::string& adUnitId, const AdRequest& request,
                        std::function<void(const Served&)> answer);
    static bool FullScreenBusy();  // a full-screen ad or the consent form is on screen
    // Empty when a full-screen ad of `format` may show now, else why not.
    static std::string HeldBack(AdFormat format);
    static void FullScreenOpened(const std::shared_ptr<FullScreenAd>& ad);
    static void FullScreenClosed(const FullScreenAd* ad);
    static void FormShown(const std::shared_ptr<ConsentForm>& form);
    static void FormClosed();
    static void BannerCreated(BannerView* b);
    static void BannerGone(BannerView* b);
    static void Clicked(const Creative& c);
    static bool ConsentDeclined();  // the consent form was answered with no personalisation
};

}  // namespace ads
