/*
 * Routes an ad's target name to an action. Open either queues a target this scene opens or queues
 * it and travels. Update then retries the queue each frame, so a target kept in the static
 * `pending` is picked up by the next scene that has an action for it.
 */
#include "game/ads/AdTargets.h"

#include "ads/MobileAds.h"

using namespace engine;

namespace game {

std::optional<std::string> AdTargets::pending;

void AdTargets::OnEnable() {
    Ref<AdTargets> self = this;
    ads::MobileAds::SetClickHandler([self](const std::string& target) {
        if (self) self->Open(target);
    });
}

void AdTargets::OnDisable() {
    ads::MobileAds::SetClickHandler(nullptr);
}

void AdTargets::Open(const std::string& target) {
    if (open.count(target)) {
        pending = target;
        TryPending();
        return;
    }
    if (auto it = travel.find(target); it != travel.end() && it->second) {
        Debug::Log(Str("Ad target \"", target, "\": going to the scene that opens it"));
        pending = target;
        it->second();
        return;
    }
    Debug::LogError(Str("Ad target \"", target, "\": nothing in this scene opens it or leads to it"));
}

void AdTargets::Update() {
    TryPending();
}

bool AdTargets::TryPending() {
    if (!pending) return false;
    auto it = open.find(*pending);
    if (it == open.end() || !it->second) return false;
    if (ready && !ready()) return false;
    // Copied because the reset destroys the string the log still needs. Resetting before the
    // action runs lets that action queue a new target.
    std::string target = *pending;
    pending.reset();
    Debug::Log(Str("Ad target \"", target, "\" opened"));
    it->second();
    return true;
}

}  // namespace game
