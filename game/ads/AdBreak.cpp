/*
 * Passes a class-wide flag from the ride scene to the menu, whose coroutine waits, clears it and
 * asks for the ad.
 */
#include "game/ads/AdBreak.h"

using namespace engine;

namespace game {

bool AdBreak::rideSinceBreak = false;

void AdBreak::Start() {
    if (role == Role::Ride) {
        rideSinceBreak = true;
        return;
    }
    if (!interstitial) {
        Debug::LogError(
            Str("AdBreak on ", gameObject()->name, " has no interstitial: set the Interstial component"));
        return;
    }
    if (rideSinceBreak) StartCoroutine(ShowLater());
}

Routine AdBreak::ShowLater() {
    co_await WaitForSecondsRealtime(delay);
    // Cleared before the check below, so one return is used up either way.
    rideSinceBreak = false;
    if (interstitial) interstitial->ShowInterstitialAd();
}

}  // namespace game
