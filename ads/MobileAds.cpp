/*
 * Keeps the advertising layer's state in one static LayerState and plays the part of the network.
 * Request logs a record and sets a timer; when Pump finds it due, a creative is drawn and the
 * answer goes to the banner or full-screen loader, which reports to the game through Raise. The
 * game must therefore keep calling Pump, or no load, reward or initialisation completes. The same
 * state decides who has the screen and how long others wait, on two clocks: the layer clock, and
 * play time, which stops in the background.
 */
#include "ads/MobileAds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>

#include "ads/BannerView.h"
#include "ads/Consent.h"
#include "ads/FullScreenAd.h"
#include "engine/core/Log.h"

using engine::Debug;
using engine::Str;

namespace ads {
namespace {

double SteadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Timer {
    double due;
    uint64_t order;
    std::function<void()> fn;
};

struct LayerState {
    bool mainThread = false;
    bool initialized = false;
    bool initializing = false;
    std::vector<std::function<void(const InitializationStatus&)>> initWaiting;
    Catalogue catalogue;
    std::function<double()> clock = SteadyNow;
    std::vector<Timer> timers;
    uint64_t timerOrder = 0;
    std::vector<std::function<void()>> queue;
    AppState appState = AppState::Foreground;
    double playBanked = 0;        // s in the foreground before the latest foreground start
    double foregroundSince = -1;  // layer clock when the app last came to the foreground; -1 unset
    std::vector<RequestRecord> log;
    std::mt19937 fill{1};
    std::shared_ptr<FullScreenAd> fullScreen;
    std::shared_ptr<ConsentForm> form;
    // Not owned: each view adds itself when built and takes itself out in Destroy.
    std::vector<BannerView*> banners;
    // Rewarded ads set this too; -1 means none has shown, so the cap holds nothing back yet.
    double lastCappedShownPlay = -1;  // PlaySeconds() when an interstitial or app-open ad last showed
    double lastClosedAt = -1;         // layer clock when a full-screen ad last closed
    std::function<void(const std::string&)> clickHandler;
    engine::Event<AppState> appStateChanged;
};

LayerState& L() {
    static LayerState s;
    return s;
}

}  // namespace

void MobileAds::SetRaiseAdEventsOnMainThread(bool on) {
    L().mainThread = on;
}
bool MobileAds::raiseAdEventsOnMainThread() {
    return L().mainThread;
}

void MobileAds::Initialize(std::function<void(const InitializationStatus&)> onComplete) {
    LayerState& s = L();
    if (s.initialized) {
        if (onComplete) Raise([onComplete] { onComplete(InitializationStatus{}); });
        return;
    }
    if (onComplete) s.initWaiting.push_back(std::move(onComplete));
    if (s.initializing) return;
    s.initializing = true;
    // Starting takes a moment, as a network's SDK does; the completion arrives from Pump.
    After(0, [] {
        LayerState& st = L();
        st.initialized = true;
        st.initializing = false;
        auto waiting = std::move(st.initWaiting);
        st.initWaiting.clear();
        for (auto& fn : waiting) Raise([fn] { fn(InitializationStatus{}); });
    });
}
bool MobileAds::initialized() {
    return L().initialized;
}

void MobileAds::Configure(Catalogue catalogue) {
    L().catalogue = std::move(catalogue);
    // Seeding here makes a run repeatable: the same catalogue and seed with the same requests give
    // the same fills and creatives.
    L().fill.seed(L().catalogue.settings.seed);
}
const Catalogue& MobileAds::catalogue() {
    return L().catalogue;
}
HouseAdSettings& MobileAds::settings() {
    return L().catalogue.settings;
}

void MobileAds::SetClock(std::function<double()> fn) {
    LayerState& s = L();
    // Play time must be read before the clock changes. If it stands at 40 s and the new clock
    // starts at 0, 40 is banked and counting goes on from there.
    double play = PlaySeconds();
    s.clock = fn ? std::move(fn) : SteadyNow;
    // The play clock goes on from where it was on the new clock.
    s.playBanked = play;
    s.foregroundSince = s.appState == AppState::Foreground ? s.clock() : -1;
}
double MobileAds::Now() {
    return L().clock();
}

double MobileAds::PlaySeconds() {
    LayerState& s = L();
    if (s.appState == AppState::Foreground && s.foregroundSince < 0) s.foregroundSince = Now();
    // With 100 s banked, the foreground entered at 50 and the clock at 80, this gives 130; in the
    // background it stays at the banked value.
    return s.playBanked + (s.appState == AppState::Foreground ? Now() - s.foregroundSince : 0);
}

void MobileAds::After(double seconds, std::function<void()> fn) {
    LayerState& s = L();
    s.timers.push_back({Now() + std::max(0.0, seconds), ++s.timerOrder, std::move(fn)});
}

// Without the main-thread setting fn runs before Raise returns, so callers must expect handlers to
// have changed things by their next line.
void MobileAds::Raise(std::function<void()> fn) {
    if (L().mainThread)
        L().queue.push_back(std::move(fn));
    else
        fn();
}

void MobileAds::Pump() {
    LayerState& s = L();
    // Timers first (in due order; one added while running waits for the next pump), then events.
    const double now = Now();
    // Due timers are moved out before any runs, because a callback may add timers and so
    // reallocate the vector.
    std::vector<Timer> due;
    for (auto it = s.timers.begin(); it != s.timers.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = s.timers.erase(it);
        } else {
            ++it;
        }
    }
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& t : due) t.fn();
    // Events raised by the timers above still go out in this pump; those raised by the events
    // themselves wait for the next.
    auto events = std::move(s.queue);
    s.queue.clear();
    for (auto& e : events) e();
}

void MobileAds::SetAppState(AppState st) {
    LayerState& s = L();
    if (st == s.appState) return;
    // PlaySeconds depends on the old state, so the stretch just ended is banked before appState
    // changes.
    s.playBanked = PlaySeconds();
    s.appState = st;
    s.foregroundSince = st == AppState::Foreground ? Now() : -1;
    Raise([st] { L().appStateChanged.Invoke(st); });
}
AppState MobileAds::appState() {
    return L().appState;
}
engine::Event<AppState>& MobileAds::AppStateChanged() {
    return L().appStateChanged;
}

const std::vector<RequestRecord>& MobileAds::requestLog() {
    return L().log;
}
std::shared_ptr<FullScreenAd> MobileAds::fullScreenAd() {
    return L().fullScreen;
}
std::vector<BannerView*> MobileAds::banners() {
    return L().banners;
}
std::shared_ptr<ConsentForm> MobileAds::shownForm() {
    return L().form;
}
void MobileAds::SetClickHandler(std::function<void(const std::string&)> fn) {
    L().clickHandler = std::move(fn);
}

void MobileAds::Reset() {
    LayerState& s = L();
    auto banners = s.banners;
    // Destroy calls BannerGone, which erases from s.banners; walking a copy keeps the loop's
    // iterators valid.
    s.banners.clear();
    for (BannerView* b : banners) b->Destroy();
    auto clock = s.clock;
    // Pending timers, queued events, the catalogue, the log and the click handler go, and the
    // main-thread setting returns to off; the clock alone is carried over.
    s = LayerState{};
    s.clock = clock;
    ConsentInformation::Reset();
}

void MobileAds::Request(AdFormat format, const std::string& unitId, const AdRequest& request,
                        std::function<void(const Served&)> answer) {
    LayerState& s = L();
    RequestRecord rec;
    rec.number = static_cast<int>(s.log.size()) + 1;
    rec.format = format;
    rec.adUnitId = unitId;
    // Settled when the request is made: consent given or refused during the delay does not change
    // it.
    rec.nonPersonalised = request.nonPersonalised() || ConsentDeclined();
    s.log.push_back(rec);
    Debug::Log(
        Str("house ads: request ", rec.number, " (", FormatName(format), ", unit ", unitId, "): ",
            rec.nonPersonalised
                ? (request.nonPersonalised() ? "non-personalised (npa=1)" : "non-personalised (consent form)")
                : "personalised"));
    const int number = rec.number;
    const bool npa = rec.nonPersonalised;
    After(s.catalogue.settings.loadDelaySeconds, [format, unitId, number, npa, answer] {
        LayerState& st = L();
        // Found again by number, as the log may have grown and moved its records; request 1 sits
        // at index 0.
        RequestRecord& r = st.log[static_cast<size_t>(number - 1)];
        Served served;
        served.info.responseId = Str("house-", number);
        served.info.adUnitId = unitId;
        served.info.nonPersonalised = npa;
        const AdUnit* unit = st.catalogue.FindUnit(unitId);
        std::vector<const Creative*> fitting;
        for (const Creative& c : st.catalogue.creatives)
            if (std::find(c.formats.begin(), c.formats.end(), format) != c.formats.end())
                fitting.push_back(&c);
        if (!unit || unit->format != format) {
            r.outcome = RequestRecord::Outcome::Invalid;
            served.error = {kErrorInvalidRequest,
                            unit ? Str("Ad unit ", unitId, " serves ", FormatName(unit->format), " ads, not ",
                                       FormatName(format), " ads.")
                                 : Str("Ad unit ", unitId, " is not in the catalogue.")};
        } else {
            std::uniform_real_distribution<double> draw(0, 1);
            const double rate = std::clamp(st.catalogue.settings.fillRate, 0.0, 1.0);
            // draw gives 0 up to but not including 1, so with a fitting creative a rate of 1 fills
            // each time, 0 never does, and 0.7 refuses draws from 0.7 up. Without a fitting
            // creative no draw is used up.
            if (fitting.empty() || draw(st.fill) >= rate) {
                r.outcome = RequestRecord::Outcome::NoFill;
                served.error = {kErrorNoFill, "No fill."};
            } else {
                std::uniform_int_distribution<size_t> pick(0, fitting.size() - 1);
                served.filled = true;
                served.creative = *fitting[pick(st.fill)];
                served.unit = unit;
                served.info.creativeId = served.creative.id;
                r.outcome = RequestRecord::Outcome::Filled;
                r.creativeId = served.creative.id;
            }
        }
        Debug::Log(
            Str("house ads: request ", number, " ",
                served.filled ? "filled with " + served.creative.id : "not filled: " + served.error.message));
        answer(served);
    });
}

bool MobileAds::FullScreenBusy() {
    return L().fullScreen != nullptr || L().form != nullptr;
}

// Returns the reason an ad must wait, or an empty string when it may show. A rewarded ad is
// stopped by a busy screen but passes both waiting rules.
std::string MobileAds::HeldBack(AdFormat format) {
    LayerState& s = L();
    if (FullScreenBusy()) return "another full-screen ad or form is on screen";
    if (format == AdFormat::AppOpen && s.lastClosedAt >= 0 &&
        Now() - s.lastClosedAt < s.catalogue.settings.appOpenGapSeconds)
        return Str("a full-screen ad closed ", static_cast<int>(Now() - s.lastClosedAt), " s ago");
    const double cap = s.catalogue.settings.fullScreenCapSeconds;
    if ((format == AdFormat::Interstitial || format == AdFormat::AppOpen) && cap > 0 &&
        s.lastCappedShownPlay >= 0) {
        // With a cap of 180 and the last ad shown at 100 s of play, 220 s of play leaves 60. Time
        // in the background does not shorten the wait.
        double left = cap - (PlaySeconds() - s.lastCappedShownPlay);
        if (left > 0)
            return Str("the frequency cap holds full-screen ads back for ", std::ceil(left),
                       " s more of play");
    }
    return {};
}

void MobileAds::FullScreenOpened(const std::shared_ptr<FullScreenAd>& ad) {
    LayerState& s = L();
    s.fullScreen = ad;
    // Every full-screen ad starts the cap's wait, the rewarded ones too.
    s.lastCappedShownPlay = PlaySeconds();
}

void MobileAds::FullScreenClosed(const FullScreenAd* ad) {
    LayerState& s = L();
    // A close from an ad that does not hold the screen must not free another's place or restart
    // the app-open gap.
    if (s.fullScreen.get() != ad) return;
    s.fullScreen.reset();
    s.lastClosedAt = Now();
}

void MobileAds::FormShown(const std::shared_ptr<ConsentForm>& form) {
    L().form = form;
}
void MobileAds::FormClosed() {
    L().form.reset();
}

void MobileAds::BannerCreated(BannerView* b) {
    L().banners.push_back(b);
}
void MobileAds::BannerGone(BannerView* b) {
    std::erase(L().banners, b);
}

void MobileAds::Clicked(const Creative& c) {
    if (c.action.empty()) {
        Debug::Log(Str("house ads: ", c.id, " clicked; it offers nothing to open"));
        return;
    }
    if (!L().clickHandler) {
        Debug::LogWarning(
            Str("house ads: ", c.id, " clicked, but the game opens nothing for \"", c.action, "\""));
        return;
    }
    Debug::Log(Str("house ads: ", c.id, " clicked, opening ", c.action));
    L().clickHandler(c.action);
}

bool MobileAds::ConsentDeclined() {
    auto a = ConsentInformation::answer();
    // No answer yet does not count as declined; such requests stay personalised unless they carry
    // npa = 1.
    return a.has_value() && !*a;
}

}  // namespace ads
