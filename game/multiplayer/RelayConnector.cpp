#include "game/multiplayer/RelayConnector.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "engine/prefs/PlayerPrefs.h"
#include "game/player/PrefKeys.h"
#include "net/NetworkManager.h"
#include "net/NetworkTransport.h"

using namespace engine;

namespace game {
namespace {

// Back to the menu when the local game's networking layer stops, unless the scene is being left
// anyway (then the scene change under way wins).
void ReturnToMenu() {
    net::NetworkManager* m = net::NetworkManager::Singleton();
    if (m && m->sceneUnloading()) return;
    SceneManager::LoadScene(RelayConnector::kMenuScene);
}

}  // namespace

uint16_t RelayConnector::LocalPortFromEnvironment(uint16_t fallback) {
    const char* env = std::getenv("MOTO_LOCAL_PORT");
    if (!env || !*env) return fallback;
    unsigned value = 0;
    auto r = std::from_chars(env, env + std::strlen(env), value);
    if (r.ec != std::errc() || *r.ptr != '\0' || value > 65535) {
        Debug::LogError(
            Str("MOTO_LOCAL_PORT '", env, "' is not a port number (0 to 65535); using ", fallback));
        return fallback;
    }
    return static_cast<uint16_t>(value);
}

void RelayConnector::Start() {
    Application::setTargetFrameRate(60);
    mode = PlayerPrefs::GetInt(prefkeys::kMode, 0);
    // The lobby to join; only the online join, which this build does not have, uses it.
    [[maybe_unused]] const std::string lobbyId = PlayerPrefs::GetString(prefkeys::kId, "");
    switch (mode) {
        case 0:
        case 1:
            Debug::LogError(
                Str("Online play (Mode ", mode,
                    ") is not available in this build: no game is started. Ride alone from the garage."));
            if (loadingScreen) loadingScreen->SetActive(false);
            if (onlineUnavailable) onlineUnavailable->SetActive(true);
            break;
        case 2:
            CreateServerLocal();
            break;
        default:
            Debug::Log(Str("Mode ", mode, " starts no game"));
            break;
    }
}

void RelayConnector::CreateServerLocal() {
    GameObject* holder = GameObject::FindWithTag(kNetworkTag);
    auto* transport = holder ? holder->GetComponent<net::NetworkTransport>() : nullptr;
    auto* manager = holder ? holder->GetComponent<net::NetworkManager>() : nullptr;
    if (!transport || !manager) {
        Debug::LogError(Str("CreateServerLocal: no object tagged \"", kNetworkTag,
                            "\" with a NetworkTransport and a NetworkManager; the local game cannot start"));
        return;
    }
    transport->SetConnectionData(localAddress, localPort);
    bool started = manager->StartHost();
    if (!started && localPort != 0) {
        // The game's port is taken (another copy of the game runs here, most likely). Nobody
        // joins a local game from outside, so any free port of the loopback address does.
        Debug::LogWarning(Str("The local game's port ", localPort, " on ", localAddress,
                              " is taken; using a free port instead"));
        transport->SetConnectionData(localAddress, 0);
        started = manager->StartHost();
    }
    if (!started) {
        // The address cannot be bound at all: nothing runs here, so go back and say why.
        Debug::LogError(Str("The local game could not start on ", localAddress, ":", localPort));
        PlayerPrefs::SetString(
            prefkeys::kError,
            "Não foi possível iniciar o jogo local: nenhuma porta de rede livre foi encontrada "
            "neste aparelho. Feche outros jogos ou aplicativos e tente de novo.");
        SceneManager::LoadScene(kMenuScene);
        return;
    }
    manager->OnServerStopped.AddListener([](bool) { ReturnToMenu(); });
    manager->OnClientStopped.AddListener([](bool) { ReturnToMenu(); });
    if (loadingScreen) loadingScreen->SetActive(false);
}

void RelayConnector::OnApplicationFocus(bool hasFocus) {
    isInBackground = !hasFocus;
    Debug::Log(Str("Focus: ", hasFocus ? "True" : "False"));
}

void RelayConnector::DestroyThis() {
    Destroy(this);
}

void RelayConnector::OnDestroy() {
    Leave();
}

void RelayConnector::Leave() {
    if (left_) return;
    left_ = true;
    // A local game has no lobby to leave: shutting the networking layer down is all. Its stopped
    // handlers then return to the menu, unless the scene is being left already.
    if (GameObject* holder = GameObject::FindWithTag(kNetworkTag))
        if (auto* manager = holder->GetComponent<net::NetworkManager>()) {
            if (mode == 2 && manager->IsListening()) Destroy(manager->gameObject());
        }
}

}  // namespace game
