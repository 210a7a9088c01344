#pragma once
// The house-ad catalogue and the ad settings, read from the data file ads.json (MOTO_ADS_FILE
// names another), and the start of a fresh ad run for an engine.
#include <string>
#include <vector>

#include "ads/Consent.h"
#include "ads/HouseAds.h"

namespace content {

struct AdConfig {
    ads::Catalogue catalogue;
    // The ad units each placement asks with.
    std::string bannerUnit, interstitialUnit, appOpenUnit, rewardedUnit;
    double retryBaseSeconds = 5, retryMaxSeconds = 300;  // s, failed loads tried again
    ads::DebugGeography debugGeography = ads::DebugGeography::Disabled;
    std::vector<std::string> testDeviceIds;
};

// Reads an ad configuration; a fault is logged naming the file and field, and the defaults of
// the fields that were read wrong stay.
AdConfig ReadAdConfig(const std::string& path);
// The game's configuration, read once per process.
const AdConfig& Ads();
std::string AdConfigPath();

// A new run of the app for the ad layer: everything loaded or scheduled before is forgotten, the
// catalogue is set, and the layer's clock is the current engine's unscaled time.
void StartAdRun();

}  // namespace content
