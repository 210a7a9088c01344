/*
 * Turns a JSON settings file into the ad configuration and hands it to the ad library at the start
 * of a run. The path comes from the environment or the data folder, and the file is parsed once,
 * on the first request, then shared for the rest of the process. Reading is tolerant: a rejected
 * number leaves the default in place, and the problems the reader gathered are logged together at
 * the end. Starting a run clears the ad state first, then installs the catalogue, the clock and
 * the retry times.
 */
#include "content/AdCatalogue.h"

#include <cstdlib>

#include "ads/MobileAds.h"
#include "content/BikeData.h"
#include "content/DataReader.h"
#include "engine/core/Engine.h"
#include "game/ads/AdBreak.h"
#include "game/ads/AdsStart.h"
#include "game/ads/Interstial.h"
#include "game/ads/LoadAd.h"
#include "game/ads/Rewarded.h"

using namespace engine;

namespace content {
namespace {

// Compares against the library's own format names, so the spelling in the file must match them
// exactly. On failure `out` is left untouched, so callers may read it only after a true result.
bool FormatFromName(const std::string& s, ads::AdFormat& out) {
    for (ads::AdFormat f : {ads::AdFormat::Banner, ads::AdFormat::Interstitial, ads::AdFormat::AppOpen,
                            ads::AdFormat::Rewarded})
        if (s == ads::FormatName(f)) {
            out = f;
            return true;
        }
    return false;
}

}  // namespace

// A variable that is set but empty counts as unset and falls through to the data folder.
std::string AdConfigPath() {
    if (const char* env = std::getenv("MOTO_ADS_FILE"); env && *env) return env;
    return BikeData::DataFolder() + "/ads.json";
}

// If the file can't be loaded, the result is a default-constructed configuration, with none of the
// units or creatives below added.
AdConfig ReadAdConfig(const std::string& path) {
    AdConfig cfg;
    DataReader reader(path);
    if (!reader.Load(path)) {
        Debug::LogError("Ad settings: " + reader.FirstError() + "; the game shows no house ads");
        return cfg;
    }
    DataNode root = reader.Root();
    ads::HouseAdSettings& s = cfg.catalogue.settings;
    DataNode set = root.Object("settings");
    float f = 0;
    // `f` starts from the current default and is copied out only if the key is read and lies
    // within the limits: a fillRate of 1.5 fails the 0 to 1 check, so the default stays.
    auto num = [&](const char* key, double& out, float lo, float hi) {
        f = static_cast<float>(out);
        if (set.Number(key, f) && set.InRange(key, f, lo, hi)) out = f;
    };
    num("loadDelaySeconds", s.loadDelaySeconds, 0, 60);
    num("fillRate", s.fillRate, 0, 1);
    num("fullScreenCapSeconds", s.fullScreenCapSeconds, 0, 3600);
    num("appOpenGapSeconds", s.appOpenGapSeconds, 0, 3600);
    num("closeDelaySeconds", s.closeDelaySeconds, 0, 30);
    num("rewardSeconds", s.rewardSeconds, 0, 60);
    num("retryBaseSeconds", cfg.retryBaseSeconds, 0.1f, 3600);
    num("retryMaxSeconds", cfg.retryMaxSeconds, 0.1f, 86400);
    int seed = static_cast<int>(s.seed);
    // The cast wraps negative seeds: -1 becomes 4294967295.
    if (set.Integer("seed", seed)) s.seed = static_cast<uint32_t>(seed);
    set.Text("region", s.region);
    if (s.region != "EEA" && s.region != "other") {
        set.Fail("region", "must be \"EEA\" or \"other\"");
        // After this the region is one of the two accepted words, whatever the file held.
        s.region = "other";
    }
    f = s.screenHeightDp;
    if (set.Number("screenHeightDp", f) && set.InRange("screenHeightDp", f, 200, 2000)) s.screenHeightDp = f;

    DataNode consent = root.Object("consent");
    std::string geo = "disabled";
    consent.Text("debugGeography", geo);
    if (geo == "EEA")
        cfg.debugGeography = ads::DebugGeography::EEA;
    else if (geo == "notEEA")
        cfg.debugGeography = ads::DebugGeography::NotEEA;
    else if (geo != "disabled")
        consent.Fail("debugGeography", "must be \"disabled\", \"EEA\" or \"notEEA\"");
    // The key is checked first, so the raw lookup is made only when it exists.
    if (consent.Has("testDeviceIds")) {
        const auto& ids = consent.raw()["testDeviceIds"];
        if (!ids.is_array())
            consent.Fail("testDeviceIds", "must be a list of strings");
        else
            for (const auto& id : ids)
                if (id.is_string()) cfg.testDeviceIds.push_back(id.get<std::string>());
    }

    DataNode units = root.Object("units");
    units.Text("banner", cfg.bannerUnit);
    units.Text("interstitial", cfg.interstitialUnit);
    units.Text("appOpen", cfg.appOpenUnit);
    units.Text("rewarded", cfg.rewardedUnit);
    ads::Reward reward{"Reais", 0};
    DataNode r = units.Object("reward");
    r.Text("type", reward.type);
    f = 0;
    if (r.Number("amount", f) && r.InRange("amount", f, 0, 1e6f)) reward.amount = f;
    // Built after the unit names and reward are read, because the entries copy them.
    cfg.catalogue.units = {{cfg.bannerUnit, ads::AdFormat::Banner, {}},
                           {cfg.interstitialUnit, ads::AdFormat::Interstitial, {}},
                           {cfg.appOpenUnit, ads::AdFormat::AppOpen, {}},
                           {cfg.rewardedUnit, ads::AdFormat::Rewarded, reward}};

    for (size_t i = 0, n = root.ListSize("creatives"); i < n; ++i) {
        DataNode c = root.Item("creatives", i);
        ads::Creative cr;
        c.Required("id");
        c.Text("id", cr.id);
        c.Text("title", cr.title);
        c.Text("body", cr.body);
        c.Text("callToAction", cr.callToAction);
        c.Text("action", cr.action);
        Color col{cr.colour[0], cr.colour[1], cr.colour[2], 1};
        if (c.Rgb("colour", col)) cr.colour[0] = col.r, cr.colour[1] = col.g, cr.colour[2] = col.b;
        int micros = 0;
        if (c.Integer("valueMicros", micros)) cr.valueMicros = micros;
        if (c.Has("formats") && c.raw()["formats"].is_array()) {
            for (const auto& name : c.raw()["formats"]) {
                ads::AdFormat fmt;
                // The && keeps `fmt` from being read unless a name matched; a bad entry is
                // reported and skipped, while the creative keeps its other formats.
                if (name.is_string() && FormatFromName(name.get<std::string>(), fmt))
                    cr.formats.push_back(fmt);
                else
                    c.Fail("formats",
                           "each must be \"banner\", \"interstitial\", \"app-open\" or \"rewarded\"");
            }
        } else {
            c.Fail("formats", "must be a list of ad kinds");
        }
        // A creative without an id is dropped, but one left with no valid format is still added.
        if (!cr.id.empty()) cfg.catalogue.creatives.push_back(cr);
    }
    for (const DataError& e : reader.errors()) Debug::LogError("Ad settings: " + e.Text());
    return cfg;
}

const AdConfig& Ads() {
    // Initialised on the first call, so later changes to the file or the environment variable have
    // no effect in this process.
    static const AdConfig cfg = ReadAdConfig(AdConfigPath());
    return cfg;
}

void StartAdRun() {
    ads::MobileAds::Reset();
    ads::MobileAds::Configure(Ads().catalogue);
    // The engine is looked up at each call instead of captured, so the clock follows whichever
    // engine is current and reads 0 when there is none.
    ads::MobileAds::SetClock([] {
        Engine* e = Engine::currentOrNull();
        return e ? e->time.unscaledTime : 0.0;
    });
    game::adsstart::NewRun();
    game::Interstial::ResetShared();
    game::LoadAd::ResetShared();
    game::Rewarded::ResetShared();
    // Assigned after the shared resets, so the configured times are the ones that stand.
    game::Interstial::retryBaseSeconds = game::LoadAd::retryBaseSeconds = Ads().retryBaseSeconds;
    game::Interstial::retryMaxSeconds = game::LoadAd::retryMaxSeconds = Ads().retryMaxSeconds;
    game::AdBreak::rideSinceBreak = false;
}

}  // namespace content
