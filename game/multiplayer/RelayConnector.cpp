#include "game/multiplayer/RelayConnector.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/prefs/PlayerPrefs.h"
#include "game/player/PrefKeys.h"
#include "net/NetworkManager.h"
#include "net/NetworkModule.h"
#include "net/NetworkTransport.h"
#if MOTO_ONLINE
#include "game/multiplayer/ServicesPoll.h"
#include "services/client/RelayGlue.h"
#endif

using namespace engine;

namespace game {
namespace {

// Raised whenever what peers say to each other changes, so the lobby browser can tell a host
// this game cannot play with (1.1.0: a joiner's hello carries its lobby ticket).
constexpr const char* kAppVersion = "1.1.0";

#if MOTO_ONLINE
const char* kHostFailure =
    "Não foi possivel estabelecer uma conexão com o servidor, por favor cheque sua conexão a internet. "
    "\nError message: ";
const char* kJoinFailure =
    "Não foi possivel se conectar, Talvez o Host tenha fechado o servidor ou o servidor está cheio. "
    "\nError message: ";
const char* kHeartbeatFailure =
    "Não foi possivel continuar uma conexão com o servidor, cheque se a sua conexão a internet é estavel. "
    "Se o problema persistir reinicie o jogo. \nMensagem de Erro: ";
const char* kHostClosed = "O Host fechou o servidor.";
const char* kHostStopped = "O Host fechou o servidor inesperadamente";
const char* kConnectionLost = "A conexão com o servidor foi perdida.";
const char* kNoStartKey = "o lobby não tem o código de conexão (START_KEY)";
#endif

// Loads `scene` unless the scene is being left anyway (then the scene change under way wins).
void LoadUnlessLeaving(int scene) {
    net::NetworkModule* m = Engine::current().findModule<net::NetworkModule>();
    if (m && m->sceneUnloading) return;
    SceneManager::LoadScene(scene);
}

#if MOTO_ONLINE
void HideLoadingOverlay() {
    if (GameObject* overlay = GameObject::FindWithTag(RelayConnector::kLoadingTag)) overlay->SetActive(false);
}
#endif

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

const char* RelayConnector::AppVersion() {
    return kAppVersion;
}

void RelayConnector::Start() {
    Application::setTargetFrameRate(60);
    mode = PlayerPrefs::GetInt(prefkeys::kMode, 0);
    const std::string lobbyId = PlayerPrefs::GetString(prefkeys::kId, "");
    switch (mode) {
        case 0:
        case 1:
            if (!onlineAvailable) {
                OnlineUnavailable();
                break;
            }
#if MOTO_ONLINE
            if (mode == 0)
                StartCoroutine(CreateRelay(true));
            else
                StartCoroutine(JoinRelay(lobbyId));
#endif
            break;
        case 2:
            CreateServerLocal();
            break;
        default:
            Debug::Log(Str("Mode ", mode, " starts no game"));
            break;
    }
}

bool RelayConnector::Network(net::NetworkManager*& manager, net::NetworkTransport*& transport) const {
    GameObject* holder = GameObject::FindWithTag(kNetworkTag);
    transport = holder ? holder->GetComponent<net::NetworkTransport>() : nullptr;
    manager = holder ? holder->GetComponent<net::NetworkManager>() : nullptr;
    if (transport && manager) return true;
    Debug::LogError(Str("RelayConnector: no object tagged \"", kNetworkTag,
                        "\" with a NetworkTransport and a NetworkManager; no game can start"));
    return false;
}

#if MOTO_ONLINE
bool RelayConnector::ApplyRelay(net::NetworkTransport& transport,
                                const services::Allocation& allocation) const {
    transport.relayHooksFactory = services::MakeRelayHooks;
    auto data = net::RelayServerData::FromAllocation(services::ToNetAllocation(allocation), kConnectionType);
    if (!data) return false;
    transport.SetRelayServerData(*data);
    return true;
}

#endif

void RelayConnector::SetLoading(bool shown) const {
    if (loadingScreen) loadingScreen->SetActive(shown);
}

#if MOTO_ONLINE

Routine RelayConnector::SignIn(const char* failureText) {
    services::ServicesClient& client = ServicesPoll::Use();
    auto init = client.Initialize();
    co_await WaitUntil([&init] { return init.done(); });
    if (init.failed()) {
        Debug::LogError(init.error().message);
        co_await Fail(failureText + init.error().message);
        co_return;
    }
    if (client.IsSignedIn()) co_return;
    auto signIn = client.SignInAnonymously();
    co_await WaitUntil([&signIn] { return signIn.done(); });
    if (signIn.failed()) {
        Debug::LogError(signIn.error().message);
        co_await Fail(failureText + signIn.error().message);
    }
}

Routine RelayConnector::CreateRelay(bool willAppearloadingScreen) {
    services::ServicesClient& client = ServicesPoll::Use();
    // The overlay is up from the start: the sign-in may take a moment too.
    SetLoading(true);
    co_await SignIn(kHostFailure);
    if (failing_) co_return;
    SetLoading(willAppearloadingScreen);
    int maxPlayers = PlayerPrefs::GetInt(prefkeys::kLobbyMaxPlayers, prefkeys::kLobbyMaxPlayersDefault);
    if (maxPlayers < kMinPlayers || maxPlayers > kMaxPlayers) {
        Debug::LogError(Str("The stored LobbyMaxPlayers ", maxPlayers, " is not from ", kMinPlayers, " to ",
                            kMaxPlayers, "; hosting for ", prefkeys::kLobbyMaxPlayersDefault));
        maxPlayers = prefkeys::kLobbyMaxPlayersDefault;
    }
    auto allocation = client.CreateAllocation(maxPlayers);
    co_await WaitUntil([&allocation] { return allocation.done(); });
    if (allocation.failed()) {
        Debug::LogError(allocation.error().message);
        co_await Fail(kHostFailure + allocation.error().message);
        co_return;
    }
    lobbyAll = allocation.value();
    net::NetworkManager* manager = nullptr;
    net::NetworkTransport* transport = nullptr;
    if (!Network(manager, transport) || !ApplyRelay(*transport, *lobbyAll)) {
        co_await Fail(std::string(kHostFailure) + "relay data unusable");
        co_return;
    }
    const std::string lobbyName = PlayerPrefs::GetString(prefkeys::kLobbyName, prefkeys::kLobbyNameDefault);
    auto joinCode = client.GetJoinCode(lobbyAll->allocationId);
    co_await WaitUntil([&joinCode] { return joinCode.done(); });
    if (joinCode.failed()) {
        Debug::LogError(joinCode.error().message);
        co_await Fail(kHostFailure + joinCode.error().message);
        co_return;
    }
    services::CreateLobbyOptions options;
    options.isPrivate = false;
    options.data["START_KEY"] = {joinCode.value(), services::DataObject::Visibility::Member};
    options.data["VERSION"] = {kAppVersion, services::DataObject::Visibility::Public};
    options.data["IOS"] = {"false", services::DataObject::Visibility::Public};
    auto created = client.CreateLobby(lobbyName, maxPlayers, options);
    co_await WaitUntil([&created] { return created.done(); });
    if (created.failed()) {
        Debug::LogError(created.error().message);
        co_await Fail(kHostFailure + created.error().message);
        co_return;
    }
    lobby = created.value();
    StartCoroutine(LobbyHeartBeat(lobby->id, kHeartbeatSeconds));
    StartCoroutine(Checker());
    WatchLobbySeats(*manager);
    if (!manager->StartHost()) {
        co_await Fail(std::string(kHostFailure) + "the relay could not be reached");
        co_return;
    }
    failedAttempts = 0;
    SetLoading(false);
}

Routine RelayConnector::JoinRelay(std::string lobbyId) {
    services::ServicesClient& client = ServicesPoll::Use();
    SetLoading(true);
    // The menu signs the player in; a join started without the menu (a scripted run) does it here.
    co_await SignIn(kJoinFailure);
    if (failing_) co_return;
    Debug::Log(Str("joining lobby: ", lobbyId));
    auto joined = client.JoinLobbyById(lobbyId);
    co_await WaitUntil([&joined] { return joined.done(); });
    if (joined.failed()) {
        Debug::LogError(joined.error().message);
        co_await Fail(kJoinFailure + joined.error().message);
        co_return;
    }
    lobby = joined.value();
    Debug::Log("Joined lobby");
    auto key = lobby->data.find("START_KEY");
    if (key == lobby->data.end() || key->second.value.empty()) {
        Debug::LogError(Str("Lobby ", lobbyId, " has no START_KEY: there is no relay to join"));
        client.RemovePlayer(lobbyId, client.PlayerId());
        co_await Fail(std::string(kJoinFailure) + kNoStartKey);
        co_return;
    }
    auto allocation = client.JoinAllocation(key->second.value);
    co_await WaitUntil([&allocation] { return allocation.done(); });
    if (allocation.failed()) {
        Debug::LogError(allocation.error().message);
        client.RemovePlayer(lobbyId, client.PlayerId());
        co_await Fail(kJoinFailure + allocation.error().message);
        co_return;
    }
    net::NetworkManager* manager = nullptr;
    net::NetworkTransport* transport = nullptr;
    if (!Network(manager, transport) || !ApplyRelay(*transport, allocation.value())) {
        client.RemovePlayer(lobbyId, client.PlayerId());
        co_await Fail(std::string(kJoinFailure) + "relay data unusable");
        co_return;
    }
    // The host learns which lobby player this is (proved by this player's ticket), to give the
    // seat back if the connection drops.
    manager->connectionData = SeatHello(client.PlayerId(), lobby->ticket);
    bool started = manager->StartClient();
    Ref<net::NetworkManager> m = manager;
    manager->OnServerStopped.AddListener([](bool) {
        LoadUnlessLeaving(kMenuScene);
        PlayerPrefs::SetString(prefkeys::kError, kHostStopped);
    });
    manager->OnClientStopped.AddListener([](bool) { LoadUnlessLeaving(kMenuScene); });
    manager->OnClientConnectedCallback.AddListener([](net::ClientId) {
        failedAttempts = 0;
        HideLoadingOverlay();
    });
    manager->OnClientDisconnectCallback.AddListener([m](net::ClientId) {
        // The host shut its game down, or this app's own connection went (a timeout says nothing
        // about the host).
        const bool hostClosed =
            m && m->lastDisconnectReason() == static_cast<uint32_t>(net::DisconnectReason::Shutdown);
        PlayerPrefs::SetString(prefkeys::kError, hostClosed ? kHostClosed : kConnectionLost);
    });
    manager->OnClientStarted.AddListener([] { HideLoadingOverlay(); });
    Debug::Log(Str("Joined Relay Server?: ", started ? "True" : "False"));
    if (!started) {
        client.RemovePlayer(lobbyId, client.PlayerId());
        co_await Fail(std::string(kJoinFailure) + "the relay could not be reached");
    }
}

#endif

void RelayConnector::CreateServerLocal() {
    net::NetworkManager* manager = nullptr;
    net::NetworkTransport* transport = nullptr;
    if (!Network(manager, transport)) return;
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
    manager->OnServerStopped.AddListener([](bool) { LoadUnlessLeaving(kMenuScene); });
    manager->OnClientStopped.AddListener([](bool) { LoadUnlessLeaving(kMenuScene); });
    SetLoading(false);
}

void RelayConnector::OnlineUnavailable() {
    Debug::Log(Str("Online play (Mode ", mode, ") cannot start in this build; back to the menu"));
    // No game, lobby or connection was started: there is nothing for the leave procedure to end.
    left_ = true;
    SetLoading(false);
    PlayerPrefs::SetString(prefkeys::kError, kOnlineUnavailableText);
    SceneManager::LoadScene(kMenuScene);
}

#if MOTO_ONLINE
Routine RelayConnector::Fail(std::string errorText) {
    if (failing_ || left_) co_return;
    failing_ = true;
    PlayerPrefs::SetString(prefkeys::kError, errorText);
    // A host that got this far has a lobby: take it down, so no one joins a game that is not there.
    services::ServicesClient& client = ServicesPoll::Use();
    if (mode == 0 && lobby) client.DeleteLobby(lobby->id);
    lobby.reset();
    // The allocation was never used; the relay service releases it once it has seen no traffic.
    lobbyAll.reset();
    net::NetworkManager* manager = nullptr;
    net::NetworkTransport* transport = nullptr;
    if (GameObject* holder = GameObject::FindWithTag(kNetworkTag))
        if ((manager = holder->GetComponent<net::NetworkManager>()) && manager->IsListening())
            manager->Shutdown();
    ++failedAttempts;
    if (failedAttempts >= kMaxAttempts) {
        Debug::LogError(
            Str("The online game could not start after ", failedAttempts, " attempts; back to the menu"));
        failedAttempts = 0;
        SetLoading(false);
        SceneManager::LoadScene(kMenuScene);
        co_return;
    }
    const float wait = kFirstRetryWait * std::pow(2.0f, static_cast<float>(failedAttempts - 1));
    Debug::Log(Str("Trying again in ", wait, " s (attempt ", failedAttempts + 1, " of ", kMaxAttempts, ")"));
    co_await WaitForSecondsRealtime(wait);
    SceneManager::LoadScene(kPlayScene);
}

#endif

void RelayConnector::OnApplicationFocus(bool hasFocus) {
    isInBackground = !hasFocus;
    Debug::Log(Str("Focus: ", hasFocus ? "True" : "False"));
}

#if MOTO_ONLINE

Routine RelayConnector::LobbyHeartBeat(std::string lobbyID, float waitTimeSeconds) {
    services::ServicesClient& client = ServicesPoll::Use();
    while (true) {
        if (isInBackground || left_) co_return;
        if (!lobbyAll) co_return;
        auto check = client.GetJoinCode(lobbyAll->allocationId);
        co_await WaitUntil([&check] { return check.done(); });
        if (left_) co_return;
        if (check.failed()) {
            Debug::LogError(check.error().message);
            PlayerPrefs::SetString(prefkeys::kError, kHeartbeatFailure + check.error().message);
            Leave(false);
            co_return;
        }
        Debug::Log("Here");
        client.SendHeartbeatPing(lobbyID);
        co_await WaitForSecondsRealtime(waitTimeSeconds);
    }
}

Routine RelayConnector::Checker() {
    // Real time throughout: the game's time may be stopped (a paused game) while the app sits in
    // the background, and the watch must still end the game.
    co_await WaitForSecondsRealtime(kBackgroundWait);
    while (!left_) {
        if (isInBackground) {
            Debug::Log("Waiting for 10 seconds;");
            co_await WaitForSecondsRealtime(kBackgroundWait);
            if (isInBackground) {
                Leave(false);
                co_return;
            }
        }
        co_await NextFrame();
    }
}

#endif

void RelayConnector::DestroyThis() {
    Destroy(this);
}

bool RelayConnector::IsPlayerId(std::string_view id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '_'))
            return false;
    return true;
}

#if MOTO_ONLINE
std::vector<uint8_t> RelayConnector::SeatHello(std::string_view playerId, std::string_view ticket) {
    std::vector<uint8_t> hello(playerId.begin(), playerId.end());
    hello.push_back('.');
    hello.insert(hello.end(), ticket.begin(), ticket.end());
    return hello;
}

bool RelayConnector::IsLobbyMember(const services::Lobby& lobby, std::string_view player) {
    return std::any_of(lobby.players.begin(), lobby.players.end(),
                       [&](const services::LobbyPlayer& p) { return p.id == player; });
}

bool RelayConnector::ApproveSeat(std::span<const uint8_t> hello, const services::Lobby& lobby,
                                 std::string_view hostId, const std::map<uint64_t, std::string>& connected,
                                 std::string& player, std::string& reason) {
    player.clear();
    // Whatever the bytes, only a short "<id>.<ticket>" of the two alphabets gets further.
    const std::string_view text(reinterpret_cast<const char*>(hello.data()), hello.size());
    const size_t dot = text.find('.');
    const std::string_view id = text.substr(0, dot);
    if (!IsPlayerId(id)) {
        reason = "its hello names no lobby player";
        return false;
    }
    const std::string_view ticket = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (ticket.empty()) {
        reason = Str("its hello names lobby player ", id, " without a membership ticket");
        return false;
    }
    if (id == hostId) {
        reason = "it names the host's own lobby player";
        return false;
    }
    if (lobby.hostKey.empty()) {
        reason = "this host has no lobby key to check membership tickets with";
        return false;
    }
    if (!services::VerifyLobbyTicket(lobby.hostKey, lobby.id, id, ticket)) {
        reason = Str("its membership ticket is not lobby player ", id, "'s");
        return false;
    }
    for (const auto& [client, named] : connected)
        if (named == id) {
            reason = "that lobby player is already connected";
            return false;
        }
    player = id;
    return true;
}

void RelayConnector::WatchLobbySeats(net::NetworkManager& manager) {
    Ref<RelayConnector> self(this);
    manager.ConnectionApprovalCallback = [self](std::span<const uint8_t> data, std::string& reason) {
        if (!self) return true;
        self->approvedPlayer_.clear();
        if (!self->lobby) {
            reason = "this host has no lobby";
            return false;
        }
        return ApproveSeat(data, *self->lobby, ServicesPoll::Use().PlayerId(), self->lobbyPlayers_,
                           self->approvedPlayer_, reason);
    };
    // Approval and the connected callback come one after the other for the same client.
    Ref<net::NetworkManager> network(&manager);
    manager.OnClientConnectedCallback.AddListener([self, network](net::ClientId id) {
        if (!self || id == net::kServerClientId || self->approvedPlayer_.empty()) return;
        const std::string player = std::move(self->approvedPlayer_);
        self->approvedPlayer_.clear();
        self->lobbyPlayers_[id] = player;
        if (!self->lobby) return;
        // A ticket stays valid after its member has left the lobby (or been removed from it):
        // the lobby as the services hold it now says whether the player still has a seat.
        ServicesPoll::Use().GetLobby(self->lobby->id).Then([self, network, id, player](
                                                               const services::Task<services::Lobby>& t) {
            if (!self || self->left_ || !network) return;
            auto it = self->lobbyPlayers_.find(id);
            if (it == self->lobbyPlayers_.end() || it->second != player) return;  // gone already
            if (t.failed()) {
                // The services cannot say: the ticket showed a member, which it stays.
                Debug::LogWarning(Str("Could not check that client ", id, " is still a lobby member: ",
                                      t.error().message));
                return;
            }
            if (IsLobbyMember(t.value(), player)) return;
            Debug::LogError(Str("Disconnecting client ", id, ": lobby player ", player,
                                " is no longer a member of the lobby"));
            // Not a member: there is no seat of its to give back.
            self->lobbyPlayers_.erase(it);
            network->DisconnectClient(id, net::DisconnectReason::Refused);
        });
    });
    manager.OnClientDisconnectCallback.AddListener([self](net::ClientId id) {
        if (!self) return;
        auto it = self->lobbyPlayers_.find(id);
        if (it == self->lobbyPlayers_.end()) return;
        const std::string player = std::move(it->second);
        self->lobbyPlayers_.erase(it);
        if (self->left_ || !self->lobby) return;  // the lobby goes with the host
        Debug::Log(Str("client ", id, " left the game; its lobby seat is free again"));
        // As the game closes, the shared client gives this request a moment to finish at exit.
        ServicesPoll::Use()
            .RemovePlayer(self->lobby->id, player)
            .Then([](const services::Task<services::Unit>& t) {
                // A player who already left the lobby itself is no longer a member: nothing to free.
                if (t.failed()) Debug::Log(Str("Freeing a lobby seat: ", t.error().message));
            });
    });
}
#endif

void RelayConnector::OnDestroy() {
    Leave(true);
}

void RelayConnector::Leave(bool onDestroy) {
    // The heartbeat, the background watch and the component's end may all ask; one leave runs.
    if (left_) return;
    left_ = true;
    if (!onDestroy) Debug::Log("Leaving");
    GameObject* holder = GameObject::FindWithTag(kNetworkTag);
    net::NetworkManager* manager = holder ? holder->GetComponent<net::NetworkManager>() : nullptr;
    // Mode 0 is the host of an online game, mode 1 a client of one.
    const bool isHost = mode == 0;
#if MOTO_ONLINE
    if (mode == 0 || mode == 1) {
        services::ServicesClient& client = ServicesPoll::Use();
        // The request goes out now; the networking layer shuts down whatever its answer.
        std::optional<services::Task<services::Unit>> request;
        if (isHost) {
            if (lobby) request = client.DeleteLobby(lobby->id);
        } else if (lobby) {
            // Only a client that got into the lobby has a place in it to give back.
            request = client.RemovePlayer(PlayerPrefs::GetString(prefkeys::kId, ""), client.PlayerId());
        }
        // As the game closes, the shared client gives this request a moment to finish at exit.
        if (request)
            request->Then([](const services::Task<services::Unit>& t) {
                if (t.failed()) Debug::LogError(Str("Leaving the lobby failed: ", t.error().message));
            });
    }
#endif
    if (manager) Destroy(manager->gameObject());
    if (isHost) LoadUnlessLeaving(kPlayScene);
}

}  // namespace game
