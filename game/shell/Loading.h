#pragma once
// The launch scene's hand-over: asks for the advertising consent once (stored under "npa": -1 not
// asked, 0 accepted, 1 declined) and then loads the menu asynchronously. Both timers run on game
// time, so the prompt, which stops game time, also holds the menu back until it is answered.
#include <memory>
#include <string>

#include "engine/core/Engine.h"

namespace engine::ui {
class Image;
}

namespace game {

class Loading : public engine::MonoBehaviour {
public:
    float loadingDelay = 2;                      // s of game time before the menu loads; kept within 2..8
    engine::Ref<engine::GameObject> GDPR_Popup;  // the consent prompt
    engine::Ref<engine::ui::Image> progressBar;  // optional, a filled image: fills while waiting and loading
    std::string privacyPolicyUrl;                // empty: PrivacyPolicyUrl()

    static constexpr int kMenuScene = 1;

    void Start() override;
    void Update() override;

    void CheckForGDPR();
    void OnUserClickAccept();
    void OnUserClickCancel();
    void OnUserClickPrivacyPolicy();
    void StartGame();

    // The privacy-policy page: MOTO_PRIVACY_POLICY_URL when set, else the stored preference
    // "privacyPolicyUrl", else the game's own page.
    static std::string PrivacyPolicyUrl();
    const std::shared_ptr<engine::AsyncOperation>& operation() const { return load_; }

private:
    engine::Routine After(float seconds, void (Loading::*step)());
    void Answer(int npa);
    std::shared_ptr<engine::AsyncOperation> load_;
    double startTime_ = 0;
};

}  // namespace game
