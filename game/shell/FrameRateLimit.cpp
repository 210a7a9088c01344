/*
 * Applies the chosen limit once, on Awake; nolimit makes no call.
 */
#include "game/shell/FrameRateLimit.h"

using namespace engine;

namespace game {

void FrameRateLimit::Awake() {
    if (limit != nolimit) Application::setTargetFrameRate(static_cast<int>(limit));
}

}  // namespace game
