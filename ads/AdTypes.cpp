/*
 * Gives the advertising values their log text and works out where a banner lies on the screen. No
 * function keeps state between calls, so a result depends only on the values passed in or held by
 * the object.
 */
#include "ads/AdTypes.h"

#include <algorithm>

namespace ads {

const char* FormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::AppOpen:
            return "app-open";
        case AdFormat::Rewarded:
            return "rewarded";
    }
    return "?";
}

const char* AppStateName(AppState s) {
    return s == AppState::Foreground ? "Foreground" : "Background";
}

bool AdRequest::nonPersonalised() const {
    auto it = extras.find("npa");
    // Just the exact text "1" counts; a missing key or another value such as "true" gives false.
    return it != extras.end() && it->second == "1";
}

std::string AdError::ToString() const {
    return message + " (code " + std::to_string(code) + ", " + domain + ")";
}

std::string ResponseInfo::ToString() const {
    return "{ responseId: " + responseId + ", adUnit: " + adUnitId + ", creative: " + creativeId +
           ", personalised: " + (nonPersonalised ? "no" : "yes") + " }";
}

RectDp PlaceBanner(AdPosition p, AdSize size, float sw, float sh, float cx, float cy) {
    const float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    const float mid = (sw - w) / 2, right = sw - w, bottom = sh - h;
    switch (p) {
        case AdPosition::Top:
            return {mid, 0, w, h};
        case AdPosition::Bottom:
            return {mid, bottom, w, h};
        case AdPosition::TopLeft:
            return {0, 0, w, h};
        case AdPosition::TopRight:
            return {right, 0, w, h};
        case AdPosition::BottomLeft:
            return {0, bottom, w, h};
        case AdPosition::BottomRight:
            return {right, bottom, w, h};
        case AdPosition::Center:
            return {mid, (sh - h) / 2, w, h};
        case AdPosition::Custom:
            // std::clamp needs a lower bound no greater than the upper, so the maxima hold the
            // upper bound at 0 when the banner is larger than the screen. On an 800 x 390 dp
            // screen, a 320 x 50 banner asked for at x = 600 lands at x = 480.
            return {std::clamp(cx, 0.0f, std::max(0.0f, right)), std::clamp(cy, 0.0f, std::max(0.0f, bottom)),
                    w, h};
    }
    return {mid, 0, w, h};
}

}  // namespace ads
