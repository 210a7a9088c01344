/*
 * Owns the network session's life and the table of networked templates. The engine module drives
 * the registered manager each frame: it receives at the start and, after late update, advances the
 * tick clock and sends. The three start calls share one path, which keeps a session only once it
 * has started. Stopping moves the session aside to be freed later, since the call may come from
 * inside that session. Templates are kept apart from sessions and outlast them.
 */
#include "net/NetworkManager.h"

#include "engine/core/Engine.h"
#include "net/NetworkModule.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransport.h"
#include "net/session/Session.h"

namespace net {

using engine::Debug;
using engine::Str;

// Defined here, where Session is a complete type: the unique_ptr members cannot delete the
// forward-declared one the header sees.
NetworkManager::NetworkManager() = default;
NetworkManager::~NetworkManager() = default;

NetworkManager* NetworkManager::Singleton() {
    engine::Engine* e = engine::Engine::currentOrNull();
    return e ? Of(*e) : nullptr;
}

NetworkManager* NetworkManager::Of(const engine::Engine& e) {
    NetworkModule* m = e.findModule<NetworkModule>();
    return m ? m->manager.get() : nullptr;
}

void NetworkModule::BeginFrame() {
    if (NetworkManager* m = manager.get()) m->NetworkReceive();
}

// Unscaled time keeps the tick rate steady when game time is slowed or paused.
void NetworkModule::AfterLateUpdate() {
    if (NetworkManager* m = manager.get()) m->NetworkUpdate(engine().time.unscaledDeltaTime);
}

// The first manager wins. A later one keeps registered_ false, which makes StartSession refuse and
// OnDestroy leave the module's pointer alone.
void NetworkManager::Awake() {
    NetworkModule& module = engine().module<NetworkModule>();
    if (module.manager && module.manager.get() != this) {
        Debug::LogError(Str("A second NetworkManager on '", gameObject()->name,
                            "' is ignored; the game has one, on '", module.manager->gameObject()->name, "'"));
        return;
    }
    module.manager = this;
    registered_ = true;
    if (dontDestroy) engine().DontDestroyOnLoad(gameObject());
    if (!GetComponent<NetworkTransport>())
        Debug::LogError(Str("NetworkManager on '", gameObject()->name,
                            "' has no NetworkTransport; add one to the same object before starting"));
}

// Shutdown comes first, so the stopped callbacks still find this manager through the module. The
// retired sessions are freed here because no later NetworkReceive will do it.
void NetworkManager::OnDestroy() {
    Shutdown();
    retired_.clear();
    if (registered_) {
        if (NetworkModule* module = engine().findModule<NetworkModule>();
            module && module->manager.get() == this)
            module->manager = nullptr;
        registered_ = false;
    }
}

NetworkTransport* NetworkManager::transport() const {
    return GetComponent<NetworkTransport>();
}

bool NetworkManager::StartHost() {
    return StartSession(Mode::Host);
}
bool NetworkManager::StartServer() {
    return StartSession(Mode::Server);
}
bool NetworkManager::StartClient() {
    return StartSession(Mode::Client);
}

bool NetworkManager::StartSession(Mode mode) {
    engine::Engine::Scope scope(engine());
    lastDisconnectReason_ = 0;
    if (!registered_) {
        Debug::LogError("This NetworkManager is not the game's manager (another one was created first)");
        return false;
    }
    if (IsListening()) {
        Debug::LogError("The network is already running; shut it down before starting again");
        return false;
    }
    NetworkTransport* nt = transport();
    if (!nt) {
        Debug::LogError(Str("Cannot start the network: '", gameObject()->name, "' has no NetworkTransport"));
        return false;
    }
    bool server = mode != Mode::Client;
    std::unique_ptr<Transport> t = nt->CreateTransport(server);
    if (!t) return false;
    tick_.Reset(tickRate);
    auto session = std::make_unique<Session>(
        *this, std::move(t), server ? Session::Role::Server : Session::Role::Client, mode == Mode::Host);
    // The session is still a local here, so a failed start leaves IsListening false and another
    // attempt possible.
    if (!session->Start()) {
        nt->TransportReleased();
        return false;
    }
    session_ = std::move(session);
    isServer_ = server;
    isClient_ = mode != Mode::Server;
    localClientId_ = kServerClientId;
    // A listener of either event may call Shutdown, which clears isClient_ and session_. Both are
    // therefore read again before each further step.
    if (server) OnServerStarted.Invoke();
    if (isClient_) OnClientStarted.Invoke();
    if (mode == Mode::Host && session_ && session_->active()) session_->ConnectHostClient();
    return true;
}

void NetworkManager::Shutdown() {
    Stop();
}

// shuttingDown_ turns a nested Shutdown, made while the session is ending, into a no-op.
void NetworkManager::Stop() {
    if (!session_ || shuttingDown_) return;
    engine::Engine::Scope scope(engine());
    shuttingDown_ = true;
    // Copied now because the flags are cleared before the callbacks that report them.
    bool wasServer = isServer_, wasClient = isClient_, wasHost = IsHost();
    session_->End(static_cast<uint32_t>(DisconnectReason::Shutdown));
    retired_.push_back(std::move(session_));  // may be in the middle of its own receive pass
    if (NetworkTransport* nt = transport()) nt->TransportReleased();
    isServer_ = isClient_ = false;
    localClientId_ = kServerClientId;
    // All state is reset before the callbacks run, so a listener sees IsListening false and may
    // start a new session at once.
    shuttingDown_ = false;
    if (wasClient) OnClientStopped.Invoke(wasHost);
    if (wasServer) OnServerStopped.Invoke(wasHost);
}

bool NetworkManager::IsConnectedClient() const {
    if (!isClient_ || !session_) return false;
    // A host counts as connected without a welcome; a plain client waits for the server's.
    return isServer_ || session_->welcomed();
}

std::vector<ClientId> NetworkManager::ConnectedClientsIds() const {
    return session_ && isServer_ ? session_->Clients() : std::vector<ClientId>{};
}

bool NetworkManager::DisconnectClient(ClientId clientId, DisconnectReason reason) {
    if (!session_ || !isServer_ || clientId == kServerClientId) return false;
    return session_->DisconnectClient(clientId, reason);
}

void NetworkManager::NetworkReceive() {
    // Ended sessions are freed at the frame's start, outside the receive pass that may have ended
    // them.
    retired_.clear();
    if (session_) session_->Receive();
}

void NetworkManager::NetworkUpdate(double dt) {
    if (!session_) return;
    int ticks = tick_.Advance(dt);  // listeners may shut the session down
    // One send covers all the ticks that passed: at 30 ticks a second, a 0.1 s frame spans about
    // three but sends once, with the latest tick number.
    if (ticks > 0 && session_) session_->Send(tick_.tick());
}

bool NetworkManager::sceneUnloading() const {
    NetworkModule* m = engine().findModule<NetworkModule>();
    return m && m->sceneUnloading;
}

// ---------------------------------------------------------------- templates

uint32_t NetworkManager::TemplateId(std::string_view name) {
    // Peers must compute the same id from the same name, so these constants cannot change alone.
    // The bytes are read unsigned, or non-ASCII names would hash differently where char is signed.
    uint32_t h = 2166136261u;
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    // 0 is reserved for "no template", so a hash of 0 becomes 1.
    return h ? h : 1;
}

const engine::Template& NetworkManager::RegisterTemplate(uint32_t id, engine::Template t) {
    // Id 0 and repeated ids are only logged; the template is stored all the same.
    if (id == 0) Debug::LogError(Str("Template '", t.name, "' cannot use id 0, which means no template"));
    if (templates_.count(id))
        Debug::LogError(Str("Template id ", id, " is registered twice ('", templates_[id].name, "' and '",
                            t.name, "'); the later one wins"));
    engine::Template wrapped;
    wrapped.name = t.name;
    // The caller's build runs first, so a NetworkObject it adds and configures is reused; one is
    // added only if the root has none.
    wrapped.build = [build = std::move(t.build), id](engine::GameObject& root) {
        if (build) build(root);
        auto* no = root.GetComponent<NetworkObject>();
        if (!no) no = root.AddComponent<NetworkObject>();
        no->templateId_ = id;
    };
    // The returned reference survives later registrations, as unordered_map does not move its
    // elements; registering the same id again replaces what it refers to.
    auto& slot = templates_[id];
    slot = std::move(wrapped);
    return slot;
}

const engine::Template* NetworkManager::FindTemplate(uint32_t id) const {
    auto it = templates_.find(id);
    return it == templates_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- objects

NetworkObject* NetworkManager::GetSpawnedObject(uint64_t id) const {
    // This and the lookups below answer null, an empty list or default stats while no session
    // exists, so callers need not check first.
    return session_ ? session_->Find(id) : nullptr;
}

std::vector<NetworkObject*> NetworkManager::SpawnedObjects() const {
    return session_ ? session_->Objects() : std::vector<NetworkObject*>{};
}

NetworkObject* NetworkManager::GetPlayerObject(ClientId id) const {
    return session_ ? session_->PlayerObject(id) : nullptr;
}

ConnectionStats NetworkManager::GetConnectionStats(ClientId id) const {
    return session_ ? session_->Stats(id) : ConnectionStats{};
}

}  // namespace net
