#pragma once
// The values that the advertising layer's operations take and give: requests, errors, sizes and
// positions on screen, paid values, rewards and response information.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ads {

enum class AdFormat { Banner, Interstitial, AppOpen, Rewarded };
const char* FormatName(AdFormat f);  // "banner", "interstitial", "app-open", "rewarded"

// One ad request. Extras travel to the network as they are; "npa" = "1" asks for a
// non-personalised ad.
struct AdRequest {
    std::map<std::string, std::string> extras;
    std::vector<std::string> keywords;
    bool nonPersonalised() const;
};

struct AdError {
    int code = 0;
    std::string message;
    std::string domain = "house-ads";
    std::string ToString() const;  // the message, then the code and domain in brackets
};

// Error codes, as ad networks number them.
inline constexpr int kErrorInternal = 0;
inline constexpr int kErrorInvalidRequest = 1;
inline constexpr int kErrorNoFill = 3;
inline constexpr int kErrorNotReady = 4;   // showing an ad that is not loaded, already shown or destroyed
inline constexpr int kErrorAdShowing = 5;  // another full-screen ad or form is on screen

// A size in density-independent pixels (dp: 1/160 inch).
struct AdSize {
    int width = 0;   // dp
    int height = 0;  // dp
    static AdSize Banner() { return {320, 50}; }
};

// Where a banner sits: at an edge or corner of the screen, centred, or at a custom point.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center, Custom };

// A rectangle in dp, y measured down from the top of the screen.
struct RectDp {
    float x = 0, y = 0, width = 0, height = 0;
};

// Where a banner of `size` lands on a screen of `screenWidth` x `screenHeight` dp; `customX`,
// `customY` (dp from the top-left corner) place the banner's top-left corner for Custom.
RectDp PlaceBanner(AdPosition p, AdSize size, float screenWidth, float screenHeight, float customX = 0,
                   float customY = 0);

struct AdValue {
    enum class Precision { Unknown, Estimated, PublisherProvided, Precise };
    Precision precision = Precision::Estimated;
    int64_t valueMicros = 0;  // value in millionths of the currency unit
    std::string currencyCode = "BRL";
};

struct Reward {
    std::string type;
    double amount = 0;
};

// What served an ad: the request, the creative and whether it was non-personalised.
struct ResponseInfo {
    std::string responseId;
    std::string adUnitId;
    std::string creativeId;
    bool nonPersonalised = false;
    std::string ToString() const;
};

enum class AppState { Foreground, Background };
const char* AppStateName(AppState s);  // "Foreground", "Background"

}  // namespace ads
