/*
 * Shared groundwork for the ad components: connects the view and consent storage, initialises the
 * ad layer once per run, and supplies requests and retry waits.
 */
#include "game/ads/AdsStart.h"

#include <algorithm>
#include <cmath>

#include "ads/Consent.h"
#include "ads/MobileAds.h"
#include "ads/view/AdOverlay.h"
#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/player/PrefKeys.h"

namespace game::adsstart {
namespace {
bool g_initRequested = false;
}

void EnsureView() {
    if (engine::Engine* e = engine::Engine::currentOrNull()) e->module<ads::view::AdOverlay>();
    // The consent service keeps its answer with the other stored preferences.
    ads::ConsentInformation::SetStore(
        [] { return engine::PlayerPrefs::GetString(prefkeys::kAdsConsent, ""); },
        [](const std::string& v) { engine::PlayerPrefs::SetString(prefkeys::kAdsConsent, v); });
}

void CommonStart() {
    ads::MobileAds::SetRaiseAdEventsOnMainThread(true);
    EnsureView();
    // The view and the consent store are set up on every call, but initialisation is requested
    // once until NewRun clears the flag.
    if (g_initRequested) return;
    g_initRequested = true;
    ads::MobileAds::Initialize(
        [](const ads::InitializationStatus&) { engine::Debug::Log("ADS INITIALIZED!!!!!"); });
}

ads::AdRequest NewRequest() {
    ads::AdRequest r;
    // A missing answer reads as -1 and leaves the request unmarked.
    if (engine::PlayerPrefs::GetInt(prefkeys::kNpa, -1) == 1) r.extras["npa"] = "1";
    return r;
}

double RetryDelay(int attempt, double base, double max) {
    // With base 5 and max 300, attempts 1, 2 and 6 give 5, 10 and 160; attempt 7 gives 300, not
    // 320.
    return std::min(max, base * std::pow(2.0, std::max(0, attempt - 1)));
}

void NewRun() {
    g_initRequested = false;
}

}  // namespace game::adsstart
