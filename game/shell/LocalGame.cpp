/*
 * Hosts a game on the configured address through the transport and manager of its own object; if
 * either is absent it logs an error and starts nothing.
 */
#include "game/shell/LocalGame.h"

#include "net/NetworkManager.h"
#include "net/NetworkTransport.h"

using namespace engine;

namespace game {

void LocalGame::Start() {
    auto* transport = GetComponent<net::NetworkTransport>();
    auto* manager = GetComponent<net::NetworkManager>();
    if (!transport || !manager) {
        Debug::LogError(Str("LocalGame on ", gameObject()->name,
                            " needs a NetworkTransport and a NetworkManager on the same object"));
        return;
    }
    // Set before StartHost, so the host starts on this address.
    transport->SetConnectionData(address, port);
    if (!manager->StartHost()) Debug::LogError(Str("Could not start the local game on ", address, ":", port));
}

}  // namespace game
