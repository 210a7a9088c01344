#pragma once
// Starts the play scene's networked game from the stored "Mode":
//   0  host online: sign in, reserve a relay allocation, publish its join code in a new public
//      lobby, keep the lobby alive with heartbeats and host over the relay;
//   1  join online: join the lobby stored under "ID", read the join code from its data, join the
//      allocation and start as a client over the relay;
//   2  ride alone: host on the loopback address.
// A failed start stores its message under "error" and tries again after a growing wait; after
// kMaxAttempts failures in a row it goes back to the menu, which shows the message. Leaving the
// game (the background watch, a failed heartbeat check, or this component being destroyed) runs
// one leave procedure, once.
//
// A build without the hosted services' client (MOTO_ONLINE 0: the browser, which has no UDP for
// the relay) rides alone only: modes 0 and 1 store kOnlineUnavailableText under "error" and go
// back to the menu, which shows it; nothing waits on a connection that cannot come.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#if MOTO_ONLINE
#include "services/client/ServicesClient.h"
#endif

namespace net {
class NetworkManager;
class NetworkTransport;
}  // namespace net

namespace game {

class RelayConnector : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> loadingScreen;  // shown while connecting
    int mode = -1;                                  // the stored mode read before the first frame
    bool isInBackground = false;
    // Where the local game listens: the game's port, or 0 for any free one (tests, side-by-side runs).
    std::string localAddress = "127.0.0.1";
    uint16_t localPort = 27015;
#if MOTO_ONLINE
    std::optional<services::Lobby> lobby;          // the lobby created (host) or joined (client)
    std::optional<services::Allocation> lobbyAll;  // the host's relay allocation
#endif

    static constexpr int kMenuScene = 1;
    static constexpr int kPlayScene = 2;
    static constexpr const char* kNetworkTag = "MultiplayerObj";
    static constexpr const char* kLoadingTag = "LoadingScreen";
    static constexpr const char* kConnectionType = "dtls";
    static constexpr float kHeartbeatSeconds = 13;  // real time
    static constexpr float kBackgroundWait = 10;    // s before the watch starts, and its grace period
    static constexpr int kMinPlayers = 2, kMaxPlayers = 10;  // lobby sizes the game hosts
    static constexpr int kMaxAttempts = 4;                   // failed starts in a row before the menu
    static constexpr float kFirstRetryWait = 1;              // s of real time, doubled at every retry
    // Failed online starts in a row in this run of the app (the play scene reloads between them).
    static inline int failedAttempts = 0;
    // Whether this build can start an online game at all; false where the services' client is
    // left out (tests turn it off to play the browser's form on the desktop).
    static inline bool onlineAvailable = MOTO_ONLINE != 0;
    // What the player reads when an online game is asked for where none can start.
    static constexpr const char* kOnlineUnavailableText =
        "Por enquanto, o jogo online só funciona no jogo instalado no computador. "
        "Aqui no navegador, jogue sozinho: toque em Jogar na garagem.";

    void Start() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnDestroy() override;

    // The online starts and their watches (defined where MOTO_ONLINE is 1).
    engine::Routine CreateRelay(bool willAppearloadingScreen);
    engine::Routine JoinRelay(std::string lobbyId);
    engine::Routine Checker();
    engine::Routine LobbyHeartBeat(std::string lobbyID, float waitTimeSeconds);
    void CreateServerLocal();
    // An online mode where online play cannot start: the notice, and back to the menu.
    void OnlineUnavailable();
    // Destroys this component, which ends the game.
    void DestroyThis();

    // MOTO_LOCAL_PORT when it holds a port number (0 = any free port), else `fallback`.
    static uint16_t LocalPortFromEnvironment(uint16_t fallback);
    // The app's version string, published in the lobby's "VERSION".
    static const char* AppVersion();

    bool leaving() const {
        return left_;
    }

    // Whether `id` can be a lobby player id a joining client names in its hello: 1 to 64
    // letters, digits, '-' or '_' (it goes into a request path of the lobby service).
    static bool IsPlayerId(std::string_view id);
#if MOTO_ONLINE
    // The hello a joining game sends its host: its lobby player id and its membership ticket
    // from the lobby service, as "<id>.<ticket>" (neither may hold a '.').
    static std::vector<uint8_t> SeatHello(std::string_view playerId, std::string_view ticket);
    // Host: whether the client that sent `hello` may join `lobby` (created by this host, so it
    // holds the lobby's key). It must name a lobby player other than `hostId`, prove it with that
    // player's ticket, and that player must have no other connection (`connected`, by client
    // id). On approval `player` is the id named; otherwise `reason` says why (never the ticket).
    static bool ApproveSeat(std::span<const uint8_t> hello, const services::Lobby& lobby,
                            std::string_view hostId, const std::map<uint64_t, std::string>& connected,
                            std::string& player, std::string& reason);
    // Whether `player` holds a seat in `lobby` as the services answered it.
    static bool IsLobbyMember(const services::Lobby& lobby, std::string_view player);
#endif
    // Host: the lobby player each connected client said it is, by client id.
    const std::map<uint64_t, std::string>& lobbyPlayers() const { return lobbyPlayers_; }

private:
    // The leave procedure; `onDestroy` when the component is going away.
    void Leave(bool onDestroy);
#if MOTO_ONLINE
    // A failed start: store the message, then retry after a wait or, after too many, go to the menu.
    engine::Routine Fail(std::string errorText);
    // Initialises the services and signs in when not signed in yet; a failure goes to Fail.
    engine::Routine SignIn(const char* failureText);
    bool ApplyRelay(net::NetworkTransport& transport, const services::Allocation& allocation) const;
#endif
    bool Network(net::NetworkManager*& manager, net::NetworkTransport*& transport) const;
    void SetLoading(bool shown) const;
    // Host: a joining client's hello names its lobby player and carries that player's ticket
    // (ApproveSeat); one client per player, and when the client is dropped its lobby seat is
    // given back.
#if MOTO_ONLINE
    void WatchLobbySeats(net::NetworkManager& manager);
#endif
    bool left_ = false;
    bool failing_ = false;
    std::map<uint64_t, std::string> lobbyPlayers_;
    std::string approvedPlayer_;  // named by the hello just approved, until its client connects
};

}  // namespace game
