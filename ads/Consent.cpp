/*
 * Decides whether the player must be asked for consent, and carries the answer from the form to
 * the store. Update has to complete first: it sets the status and form availability that
 * ConsentForm::Load then tests. A loaded form takes the screen in Show and gives it up in Answer,
 * which saves the choice. MobileAds supplies the delays, raises the completions and reads the
 * answer back when it labels requests.
 */
#include "ads/Consent.h"

#include <algorithm>

#include "ads/MobileAds.h"
#include "engine/core/Log.h"

using engine::Debug;
using engine::Str;

namespace ads {
namespace {

constexpr const char* kPersonalised = "personalised";
constexpr const char* kNonPersonalised = "non-personalised";

struct ConsentState {
    ConsentStatus status = ConsentStatus::Unknown;
    bool formAvailable = false;
    std::function<std::string()> read;
    std::function<void(const std::string&)> write;
    std::string memory;  // the store when the game gives none
};

ConsentState& C() {
    static ConsentState s;
    return s;
}

// Asks the store afresh at each call, so a value the game changes there counts at once.
std::string Stored() {
    return C().read ? C().read() : C().memory;
}

}  // namespace

void ConsentInformation::SetStore(std::function<std::string()> read,
                                  std::function<void(const std::string&)> write) {
    C().read = std::move(read);
    C().write = std::move(write);
    if (!C().read) C().memory.clear();
}

std::optional<bool> ConsentInformation::answer() {
    std::string s = Stored();
    if (s == kPersonalised) return true;
    if (s == kNonPersonalised) return false;
    // Text other than the two known values counts as not answered, so inside the EEA Update
    // reports Required.
    return std::nullopt;
}

// The store and the answer stay; Load fails with code 1 until Update has completed again.
void ConsentInformation::Reset() {
    C().status = ConsentStatus::Unknown;
    C().formAvailable = false;
}

ConsentStatus ConsentInformation::consentStatus() {
    return C().status;
}
bool ConsentInformation::IsConsentFormAvailable() {
    return C().formAvailable;
}

void ConsentInformation::Update(const ConsentRequestParameters& params,
                                std::function<void(std::optional<FormError>)> done) {
    const HouseAdSettings& settings = MobileAds::settings();
    bool eea = settings.region == "EEA";
    if (params.consentDebugSettings &&
        params.consentDebugSettings->debugGeography != DebugGeography::Disabled) {
        const auto& ids = params.consentDebugSettings->testDeviceHashedIds;
        // A listed test device takes its region from the debug setting: with EEA it counts as
        // inside even when settings.region is "other".
        if (std::find(ids.begin(), ids.end(), settings.deviceId) != ids.end())
            eea = params.consentDebugSettings->debugGeography == DebugGeography::EEA;
        else
            Debug::LogWarning(
                Str("house consent: the debug geography applies only to test devices, and this device (",
                    settings.deviceId, ") is not one of them"));
    }
    MobileAds::After(MobileAds::settings().loadDelaySeconds, [eea, done] {
        ConsentState& s = C();
        s.formAvailable = eea;
        // The answer is read when the delay ends, so one given in the meantime counts.
        s.status = !eea ? ConsentStatus::NotRequired
                        : (answer().has_value() ? ConsentStatus::Obtained : ConsentStatus::Required);
        Debug::Log(
            Str("house consent: ", eea ? "inside" : "outside", " the European Economic Area; consent ",
                s.status == ConsentStatus::Required ? "required" : (eea ? "obtained" : "not required")));
        if (done) MobileAds::Raise([done] { done(std::nullopt); });
    });
}

void ConsentForm::Load(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
    if (!done) return;
    if (C().status == ConsentStatus::Unknown) {
        MobileAds::Raise([done] {
            done(nullptr, FormError{1, "The consent information has not been updated yet."});
        });
        return;
    }
    if (!C().formAvailable) {
        MobileAds::Raise([done] {
            done(nullptr, FormError{2, "No consent form is available for this device."});
        });
        return;
    }
    MobileAds::After(MobileAds::settings().loadDelaySeconds, [done] {
        auto form = std::make_shared<ConsentForm>();
        MobileAds::Raise([done, form] { done(form, std::nullopt); });
    });
}

void ConsentForm::Show(std::function<void(std::optional<FormError>)> done) {
    if (shown_ || showing_) {
        if (done)
            MobileAds::Raise([done] { done(FormError{3, "This consent form has already been shown."}); });
        return;
    }
    // Neither flag has changed yet, so a form refused here can be shown later.
    if (MobileAds::FullScreenBusy()) {
        if (done)
            MobileAds::Raise([done] { done(FormError{4, "Another full-screen ad or form is on screen."}); });
        return;
    }
    showing_ = true;
    done_ = std::move(done);
    // shared_from_this needs a form held by a shared_ptr, as Load makes it; MobileAds keeps a
    // reference while the form is up.
    MobileAds::FormShown(shared_from_this());
}

void ConsentForm::Answer(bool personalised) {
    if (!showing_) return;
    showing_ = false;
    shown_ = true;
    const std::string value = personalised ? kPersonalised : kNonPersonalised;
    if (C().write)
        C().write(value);
    else
        C().memory = value;
    C().status = ConsentStatus::Obtained;
    Debug::Log(Str("house consent: the player chose ", value, " ads"));
    // FormClosed may drop the last other reference, so this one keeps the form alive while done_
    // is read below.
    auto keep = shared_from_this();
    MobileAds::FormClosed();
    if (auto d = std::move(done_)) MobileAds::Raise([d] { d(std::nullopt); });
}

}  // namespace ads
