#pragma once
// The consent service: whether this device needs the player's consent before personalised ads,
// and a consent form of the layer's own that asks for it. The answer is kept in a store the game
// provides, so it lasts from one run to the next.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ads {

enum class DebugGeography { Disabled, EEA, NotEEA };

// Debug settings apply only on a device listed in testDeviceHashedIds.
struct ConsentDebugSettings {
    DebugGeography debugGeography = DebugGeography::Disabled;
    std::vector<std::string> testDeviceHashedIds;
};

struct ConsentRequestParameters {
    bool tagForUnderAgeOfConsent = false;
    std::optional<ConsentDebugSettings> consentDebugSettings;
};

struct FormError {
    int code = 0;
    std::string message;
};

enum class ConsentStatus { Unknown, NotRequired, Required, Obtained };

class ConsentInformation {
public:
    // Refreshes the status for these parameters; the completion gets an error or nothing.
    static void Update(const ConsentRequestParameters& params,
                       std::function<void(std::optional<FormError>)> done);
    static ConsentStatus consentStatus();
    static bool IsConsentFormAvailable();
    // Where the answer is kept: read gives "" when nothing is stored. With none, it is kept in
    // memory for this run (and setting none forgets it).
    static void SetStore(std::function<std::string()> read, std::function<void(const std::string&)> write);
    // The stored answer: true personalised, false not, nothing when not answered.
    static std::optional<bool> answer();
    static void Reset();  // forgets the status (not the stored answer)
};

class ConsentForm : public std::enable_shared_from_this<ConsentForm> {
public:
    static void Load(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done);
    // Shows the form; the completion runs when the player has answered.
    void Show(std::function<void(std::optional<FormError>)> done);
    // The player's answer on the form (the view's buttons).
    void Answer(bool personalised);
    bool showing() const { return showing_; }

private:
    bool shown_ = false, showing_ = false;
    std::function<void(std::optional<FormError>)> done_;
};

}  // namespace ads
