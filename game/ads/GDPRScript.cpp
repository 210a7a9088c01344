/*
 * Runs the consent flow as a chain of callbacks: update the information, load a form, show it if
 * required, then load the next one. An error at one step is logged and ends the chain there. Each
 * callback holds a Ref and does nothing once the component is gone.
 */
#include "game/ads/GDPRScript.h"

#include "game/ads/AdsStart.h"

using namespace engine;

namespace game {

void GDPRScript::Start() {
    // Connects the stored consent answer before the update below can need it.
    adsstart::EnsureView();
    ads::ConsentRequestParameters params;
    params.tagForUnderAgeOfConsent = false;
    // Either setting alone is enough to attach the debug settings.
    if (debugGeography != ads::DebugGeography::Disabled || !testDeviceIds.empty())
        params.consentDebugSettings = ads::ConsentDebugSettings{debugGeography, testDeviceIds};
    Ref<GDPRScript> self = this;
    ads::ConsentInformation::Update(params, [self](std::optional<ads::FormError> e) {
        if (self) self->OnConsentInfoUpdated(e);
    });
}

void GDPRScript::OnConsentInfoUpdated(std::optional<ads::FormError> error) {
    if (error) {
        Debug::LogError(error->message);
        return;
    }
    if (ads::ConsentInformation::IsConsentFormAvailable()) LoadConsentForm();
}

void GDPRScript::LoadConsentForm() {
    Ref<GDPRScript> self = this;
    ads::ConsentForm::Load([self](std::shared_ptr<ads::ConsentForm> form, std::optional<ads::FormError> e) {
        if (self) self->OnLoadConsentForm(std::move(form), e);
    });
}

void GDPRScript::OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> form,
                                   std::optional<ads::FormError> error) {
    if (error) {
        Debug::LogError(error->message);
        return;
    }
    _consentForm = std::move(form);
    if (ads::ConsentInformation::consentStatus() == ads::ConsentStatus::Required) {
        Ref<GDPRScript> self = this;
        _consentForm->Show([self](std::optional<ads::FormError> e) {
            if (self) self->OnShowForm(e);
        });
    }
}

void GDPRScript::OnShowForm(std::optional<ads::FormError> error) {
    if (error) {
        Debug::LogError(error->message);
        return;
    }
    // Goes through the status check again: if consent is still required the new form is shown at
    // once, otherwise it is only kept.
    LoadConsentForm();
}

}  // namespace game
