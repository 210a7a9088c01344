#pragma once
// The house-ad catalogue that stands in for an ad network: the game's own creatives, the ad units
// the scenes ask for, and how the layer behaves (how long a request takes, how many are filled,
// how often a full-screen ad may appear).
#include <cstdint>
#include <string>
#include <vector>

#include "ads/AdTypes.h"

namespace ads {

// One of the game's own ads.
struct Creative {
    std::string id;
    std::vector<AdFormat> formats;  // the kinds of placement it is made for
    std::string title;              // headline, Portuguese
    std::string body;               // one or two sentences
    std::string callToAction;       // the button's text
    std::string action;             // what a click asks the game to open ("garage", "workshop", "phone")
    float colour[3] = {0.9f, 0.45f, 0.1f};  // background of the creative, 0..1
    int64_t valueMicros = 0;                // what one impression is worth, millionths of a real
};

// An ad unit: the identifier a component asks with and the kind of ad it serves.
struct AdUnit {
    std::string id;
    AdFormat format = AdFormat::Banner;
    Reward reward;  // rewarded units only: what a watched ad gives
};

struct HouseAdSettings {
    double loadDelaySeconds = 1.5;  // s from a request to its answer
    double fillRate = 1;            // 0..1: share of requests answered with an ad
    uint32_t seed = 1;              // of the fill draws, so a run can be repeated
    // s of play (time in the foreground) that must pass after a full-screen ad the player did not
    // ask for (interstitial, app-open) before the next one shows; 0 turns the cap off. Rewarded
    // ads, which the player asks for, are never held back but do start the wait.
    double fullScreenCapSeconds = 180;
    double appOpenGapSeconds = 30;          // s after any full-screen ad closes in which no app-open ad shows
    double closeDelaySeconds = 2;           // s before an interstitial or app-open ad can be closed
    double rewardSeconds = 5;               // s a rewarded ad plays before it gives its reward
    std::string region = "other";           // where the consent service places the device: "EEA" or "other"
    std::string deviceId = "house-device";  // this device's id for the consent service's test devices
    float screenHeightDp = 390;             // dp: the height of the phone screen the window stands for
};

struct Catalogue {
    HouseAdSettings settings;
    std::vector<AdUnit> units;
    std::vector<Creative> creatives;
    const AdUnit* FindUnit(const std::string& id) const;
};

}  // namespace ads
