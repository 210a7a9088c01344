/*
 * Each enable starts a coroutine that waits, then deactivates its own object.
 */
#include "game/ui/DisableAndEnable.h"

using namespace engine;

namespace game {

void DisableAndEnable::OnEnable() {
    StartCoroutine(HideLater());
}

Routine DisableAndEnable::HideLater() {
    co_await WaitForSeconds(time);
    gameObject()->SetActive(false);
}

}  // namespace game
