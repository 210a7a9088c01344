#include "game/multiplayer/Initialize.h"

#include "game/multiplayer/ServicesPoll.h"

using namespace engine;

namespace game {

void Initialize::Start() {
    StartCoroutine(Run());
}

Routine Initialize::Run() {
    services::ServicesClient& client = ServicesPoll::Use();
    auto init = client.Initialize();
    co_await WaitUntil([&init] { return init.done(); });
    if (init.failed()) {
        // Riding alone needs no services: an unreachable service is a warning here.
        Debug::LogWarning(Str("The online services could not be initialised: ", init.error().message));
        co_return;
    }
    // Signing in again would fail: a sign-in from an earlier scene of this run still holds.
    if (client.IsSignedIn()) co_return;
    auto signIn = client.SignInAnonymously();
    co_await WaitUntil([&signIn] { return signIn.done(); });
    if (signIn.failed()) Debug::LogError(Str("Anonymous sign-in failed: ", signIn.error().message));
}

}  // namespace game
