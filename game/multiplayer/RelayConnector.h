#pragma once
// Starts the play scene's networked game from the stored "Mode": 2 hosts on the loopback address
// for riding alone; 0 (host online) and 1 (join online) need the relay and lobby services, which
// this build does not have, so they start nothing and say so in the error log.
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"

namespace game {

class RelayConnector : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> loadingScreen;  // shown while connecting
    // Shown when the stored mode asks for an online game, which this build cannot start.
    engine::Ref<engine::GameObject> onlineUnavailable;
    int mode = -1;  // the stored mode read before the first frame
    bool isInBackground = false;
    // Where the local game listens: the game's port, or 0 for any free one (tests, side-by-side runs).
    std::string localAddress = "127.0.0.1";
    uint16_t localPort = 27015;

    static constexpr int kMenuScene = 1;
    static constexpr const char* kNetworkTag = "MultiplayerObj";

    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnDestroy() override;

    void CreateServerLocal();
    // Destroys this component, which ends the game.
    void DestroyThis();
    // MOTO_LOCAL_PORT when it holds a port number (0 = any free port), else `fallback`.
    static uint16_t LocalPortFromEnvironment(uint16_t fallback);

private:
    void Leave();
    bool left_ = false;
};

}  // namespace game
