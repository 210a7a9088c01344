#pragma once
// Shows the ad layer's own consent form where the consent service says it is needed: refreshes
// the consent information before the first frame, loads the form when one is available, shows it
// while consent is required, and keeps a fresh form loaded after it has been answered. The debug
// geography and the test devices are settings, off unless a scene turns them on.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ads/Consent.h"
#include "engine/core/Engine.h"

namespace game {

class GDPRScript : public engine::MonoBehaviour {
public:
    std::shared_ptr<ads::ConsentForm> _consentForm;                      // the loaded consent form
    ads::DebugGeography debugGeography = ads::DebugGeography::Disabled;  // setting
    std::vector<std::string> testDeviceIds;                              // setting

    void Start() override;
    void Update() override {}
    void OnConsentInfoUpdated(std::optional<ads::FormError> error);
    void LoadConsentForm();
    void OnLoadConsentForm(std::shared_ptr<ads::ConsentForm> form, std::optional<ads::FormError> error);
    void OnShowForm(std::optional<ads::FormError> error);
};

}  // namespace game
