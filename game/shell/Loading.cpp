/*
 * Runs the launch screen on two timers: one second in, it checks for a stored consent answer, and
 * after loadingDelay it starts loading the menu. A missing answer stops game time, which halts the
 * second timer too, until Answer stores the choice and restarts the clock. Update draws the
 * progress bar from the elapsed time and then from the load operation.
 */
#include "game/shell/Loading.h"

#include <cstdlib>

#include "engine/core/Mathf.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Image.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {

namespace {
constexpr const char* kDefaultPrivacyPolicyUrl = "https://moto.example/privacidade";
}

std::string Loading::PrivacyPolicyUrl() {
    // A variable that is set but empty counts as unset, and the stored preference is tried next.
    if (const char* env = std::getenv("MOTO_PRIVACY_POLICY_URL"); env && *env) return env;
    std::string stored = PlayerPrefs::GetString(prefkeys::kPrivacyPolicyUrl, "");
    return stored.empty() ? kDefaultPrivacyPolicyUrl : stored;
}

Routine Loading::After(float seconds, void (Loading::*step)()) {
    co_await WaitForSeconds(seconds);
    (this->*step)();
}

void Loading::Start() {
    // The lower limit of 2 keeps the consent check, at 1 s, ahead of the menu load.
    if (loadingDelay < 2 || loadingDelay > 8) {
        Debug::LogError(Str("Loading on ", gameObject()->name, ": loadingDelay ", loadingDelay,
                            " s is outside 2..8; using ", Mathf::Clamp(loadingDelay, 2.0f, 8.0f)));
        loadingDelay = Mathf::Clamp(loadingDelay, 2.0f, 8.0f);
    }
    if (!GDPR_Popup)
        Debug::LogError(Str("Loading on ", gameObject()->name, " has no GDPR_Popup: set the consent prompt"));
    startTime_ = Time::time();
    StartCoroutine(After(1, &Loading::CheckForGDPR));
    StartCoroutine(After(loadingDelay, &Loading::StartGame));
    Application::setTargetFrameRate(60);
}

void Loading::Update() {
    if (!progressBar) return;
    // Waiting fills the first nine tenths; the load itself the rest.
    float waited = static_cast<float>(Time::time() - startTime_) / loadingDelay;
    // With a delay of 4 s, 1 s waited gives 0.9 * 0.25 = 0.225; once loading, progress 0.5 gives
    // 0.9 + 0.05 = 0.95.
    float fill = load_ ? 0.9f + 0.1f * load_->progress() : 0.9f * Mathf::Clamp01(waited);
    progressBar->fillAmount = fill;
}

void Loading::CheckForGDPR() {
    // -1 stands for no stored answer, so either answer, 0 or 1, keeps the prompt away on later
    // launches.
    if (PlayerPrefs::GetInt(prefkeys::kNpa, -1) != -1) return;
    if (GDPR_Popup) GDPR_Popup->SetActive(true);
    Time::setTimeScale(0);
}

void Loading::Answer(int npa) {
    PlayerPrefs::SetInt(prefkeys::kNpa, npa);
    if (GDPR_Popup) GDPR_Popup->SetActive(false);
    Time::setTimeScale(1);
}

void Loading::OnUserClickAccept() {
    Answer(0);
}
void Loading::OnUserClickCancel() {
    Answer(1);
}

void Loading::OnUserClickPrivacyPolicy() {
    std::string url = privacyPolicyUrl.empty() ? PrivacyPolicyUrl() : privacyPolicyUrl;
    if (!Application::OpenURL(url)) Debug::LogError("The privacy policy page could not be opened: " + url);
}

void Loading::StartGame() {
    // Keeping the operation also switches Update from the waiting part of the bar to the loading
    // part.
    load_ = SceneManager::LoadSceneAsync(kMenuScene);
}

}  // namespace game
