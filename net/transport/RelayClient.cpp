#include "net/transport/RelayClient.h"

#include <sodium.h>

#include <chrono>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/core/Log.h"
#include "net/transport/RelayWire.h"

namespace net {

using engine::Debug;
using engine::Str;

namespace {

using Clock = std::chrono::steady_clock;

const char* CodeText(relay::Code c) {
    switch (c) {
        case relay::Code::BadProof:
            return "the relay refused the bind (wrong allocation key)";
        case relay::Code::UnknownAllocation:
            return "the relay does not know the allocation";
        case relay::Code::Full:
            return "the allocation has no free connection";
        case relay::Code::NoHost:
            return "the host has not bound to the relay yet";
        case relay::Code::Idle:
            return "the relay released the allocation (no traffic)";
        case relay::Code::HostAlone:
            return "the relay released the allocation (the host stayed alone)";
        case relay::Code::Stopped:
            return "the relay stopped";
        case relay::Code::None:
            break;
    }
    return "the relay refused";
}

class UdpRelayBinding final : public RelayBinding {
public:
    UdpRelayBinding(const RelayPeerConfig& c, bool asServer)
        : config_(c),
          auth_(relay::AuthKey(c.key)),
          role_(asServer ? relay::Role::Host : relay::Role::Client) {}
    ~UdpRelayBinding() override { sodium_memzero(auth_.data(), auth_.size()); }

    bool Resolve() {
        relayAddress_.port = config_.relayPort;
        if (enet_address_set_host_ip(&relayAddress_, config_.relayHost.c_str()) == 0) return true;
        return enet_address_set_host(&relayAddress_, config_.relayHost.c_str()) == 0;
    }

    void Begin(ENetHost* host, bool) override {
        started_ = Clock::now();
        StartOver(host);
    }

    int Intercept(ENetHost* host, ENetEvent*) override {
        std::span<const uint8_t> d(host->receivedData, host->receivedDataLength);
        if (!relay::IsControl(d)) return 0;
        auto c = relay::Parse(d);
        // Anything that is not a well-formed, signed notice about our allocation is dropped.
        if (!c || c->allocation != config_.allocationId || c->role != role_ || !relay::Verify(*c, auth_))
            return 1;
        switch (c->type) {
            case relay::Type::Challenge:
                // The first challenge, or one with another nonce: a relay that makes a new challenge
                // for every hello (an earlier version) keeps only the last one open, so the latest
                // to arrive is the one to answer. The same one again needs no answer of its own.
                if (state_ == State::Pending && (!challenged_ || c->nonce != nonce_)) {
                    nonce_ = c->nonce;
                    challenged_ = true;
                    challengedAt_ = Clock::now();
                    SendBind(host);
                }
                break;
            case relay::Type::Bound:
                if (state_ == State::Pending && challenged_ && c->nonce == nonce_) {
                    boundPort_ = c->port;
                    state_ = State::Ready;
                    lastKeepalive_ = Clock::now();  // the bind itself told the relay we are here
                }
                break;
            case relay::Type::Refused:
                if (state_ == State::Pending && (!challenged_ || c->nonce == nonce_)) {
                    failure_ = CodeText(c->code);
                    state_ = State::Failed;
                }
                break;
            case relay::Type::Gone:
                failure_ = CodeText(c->code);
                state_ = State::Failed;
                break;
            default:
                break;
        }
        return 1;
    }

    // Datagrams get lost, and the relay answers a hello or a bind sent again with the same
    // challenge or bound, so a challenge or bound still on its way stays good: whatever is unanswered
    // goes again after a little more than a slow round trip (ms).
    static constexpr int kResendMs = 275;
    // A bind unanswered this long starts over from the hello (ms). The relay keeps a challenge open
    // for seconds, but one of an earlier version answers each bind once and stays silent to it
    // after, so a lost bound there is only mended by a fresh challenge; four or five binds sent
    // again meanwhile almost always bring the bound from a relay that answers them.
    static constexpr int kBoundWaitMs = 1200;

    State Poll(ENetHost* host) override {
        if (state_ == State::Ready) {
            KeepAlive(host);
            return state_;
        }
        if (state_ != State::Pending) return state_;
        auto now = Clock::now();
        if (now - started_ > std::chrono::milliseconds(config_.bindTimeoutMs)) {
            failure_ = "the relay did not answer the bind";
            state_ = State::Failed;
        } else if (challenged_ && now - challengedAt_ > std::chrono::milliseconds(kBoundWaitMs)) {
            StartOver(host);
        } else if (now - lastSend_ > std::chrono::milliseconds(kResendMs)) {
            if (challenged_)
                SendBind(host);
            else
                SendHello(host);
        }
        return state_;
    }

    ENetAddress connectAddress() const override {
        ENetAddress a = relayAddress_;
        a.port = boundPort_;
        return a;
    }
    const char* failure() const override { return failure_.c_str(); }

private:
    // A host's keepalive names its binding by the bind's nonce and counts up, so the relay can
    // refuse a copy sent again. Clients need none: once connected, ENet's own pings flow.
    void KeepAlive(ENetHost* host) {
        if (role_ != relay::Role::Host || config_.keepaliveMs == 0) return;
        auto now = Clock::now();
        if (now - lastKeepalive_ < std::chrono::milliseconds(config_.keepaliveMs)) return;
        lastKeepalive_ = now;
        relay::Control ka;
        ka.type = relay::Type::Keepalive;
        ka.role = role_;
        ka.allocation = config_.allocationId;
        ka.nonce = nonce_;
        ka.counter = ++keepalives_;
        Send(host, relay::EncodeSigned(ka, auth_));
    }

    // Asks for a challenge; a bound or refusal for the nonce answered before no longer counts.
    void StartOver(ENetHost* host) {
        challenged_ = false;
        SendHello(host);
    }
    void SendBind(ENetHost* host) {
        relay::Control bind;
        bind.type = relay::Type::Bind;
        bind.role = role_;
        bind.allocation = config_.allocationId;
        bind.nonce = nonce_;
        Send(host, relay::EncodeSigned(bind, auth_));
    }
    void SendHello(ENetHost* host) {
        relay::Control hello;
        hello.type = relay::Type::Hello;
        hello.role = role_;
        hello.allocation = config_.allocationId;
        Send(host, relay::Encode(hello));
    }
    void Send(ENetHost* host, const std::vector<uint8_t>& bytes) {
        lastSend_ = Clock::now();
        ENetBuffer b;
        b.data = const_cast<uint8_t*>(bytes.data());
        b.dataLength = bytes.size();
        enet_socket_send(host->socket, &relayAddress_, &b, 1);
    }

    RelayPeerConfig config_;
    relay::Key auth_;
    relay::Role role_;
    ENetAddress relayAddress_{};
    State state_ = State::Pending;
    relay::Nonce nonce_{};
    bool challenged_ = false;
    uint16_t boundPort_ = 0;
    Clock::time_point started_{}, lastSend_{}, lastKeepalive_{};
    Clock::time_point challengedAt_{};  // when the nonce answered now arrived
    uint64_t keepalives_ = 0;  // keepalives sent in this binding (the last counter used)
    std::string failure_ = "relay binding failed";
};

// Every payload is sealed with XChaCha20-Poly1305: nonce = the sender's 16-byte salt for this
// connection + an 8-byte counter per channel and delivery; the associated data names the
// direction, channel and delivery. The receiver pins the sender's salt and wants the counter to
// grow, so a relay can neither read, alter, replay nor reflect payloads.
class EndToEndCodec final : public PayloadCodec {
public:
    static constexpr size_t kOverhead = 24 + crypto_aead_xchacha20poly1305_ietf_ABYTES;

    EndToEndCodec(const RelayPeerConfig& c, bool asServer)
        : key_(relay::PayloadKey(c.key, c.hostSecret)), server_(asServer) {}
    ~EndToEndCodec() override { sodium_memzero(key_.data(), key_.size()); }

    void ConnectionOpened(ConnectionId id) override { Fresh(id); }
    void ConnectionClosed(ConnectionId id) override { links_.erase(id); }

    bool Seal(ConnectionId to, uint8_t channel, Delivery delivery, std::span<const uint8_t> plain,
              std::vector<uint8_t>& sealed) override {
        Link& l = LinkOf(to);
        uint64_t& counter = l.sent[Slot(channel, delivery)];
        ++counter;
        uint8_t nonce[24];
        std::memcpy(nonce, l.salt, 16);
        for (int i = 0; i < 8; ++i) nonce[16 + i] = static_cast<uint8_t>(counter >> (56 - 8 * i));
        uint8_t ad[3] = {static_cast<uint8_t>(server_ ? 'H' : 'C'), channel, static_cast<uint8_t>(delivery)};
        sealed.resize(24 + plain.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
        std::memcpy(sealed.data(), nonce, 24);
        unsigned long long len = 0;
        crypto_aead_xchacha20poly1305_ietf_encrypt(sealed.data() + 24, &len, plain.data(), plain.size(), ad,
                                                   sizeof ad, nullptr, nonce, key_.data());
        sealed.resize(24 + len);
        return true;
    }

    bool Open(ConnectionId from, uint8_t channel, Delivery delivery, std::span<const uint8_t> sealed,
              std::vector<uint8_t>& plain) override {
        if (sealed.size() < kOverhead || channel >= kChannels) return false;
        Link& l = LinkOf(from);
        if (l.pinned && std::memcmp(l.peerSalt, sealed.data(), 16) != 0) return false;
        uint64_t counter = 0;
        for (int i = 0; i < 8; ++i) counter = counter << 8 | sealed[16 + i];
        uint64_t& last = l.received[Slot(channel, delivery)];
        if (counter <= last) return false;
        uint8_t ad[3] = {static_cast<uint8_t>(server_ ? 'C' : 'H'), channel, static_cast<uint8_t>(delivery)};
        plain.resize(sealed.size() - kOverhead);
        unsigned long long len = 0;
        if (crypto_aead_xchacha20poly1305_ietf_decrypt(plain.data(), &len, nullptr, sealed.data() + 24,
                                                       sealed.size() - 24, ad, sizeof ad, sealed.data(),
                                                       key_.data()) != 0) {
            plain.clear();
            return false;
        }
        plain.resize(len);
        if (!l.pinned) {
            std::memcpy(l.peerSalt, sealed.data(), 16);
            l.pinned = true;
        }
        last = counter;
        return true;
    }

private:
    static constexpr int kChannels = 8;
    struct Link {
        uint8_t salt[16];
        uint8_t peerSalt[16];
        bool pinned = false;
        uint64_t sent[kChannels * 2] = {};
        uint64_t received[kChannels * 2] = {};
    };
    static int Slot(uint8_t channel, Delivery d) {
        return (channel % kChannels) * 2 + (d == Delivery::Reliable ? 0 : 1);
    }
    Link& Fresh(ConnectionId id) {
        Link& l = links_[id];
        l = Link{};
        randombytes_buf(l.salt, sizeof l.salt);
        return l;
    }
    Link& LinkOf(ConnectionId id) {
        auto it = links_.find(id);
        return it != links_.end() ? it->second : Fresh(id);
    }

    relay::Key key_;
    bool server_;
    std::unordered_map<ConnectionId, Link> links_;
};

bool Usable(const RelayPeerConfig& c) {
    if (sodium_init() < 0) {
        Debug::LogError("Relay: libsodium could not be initialised");
        return false;
    }
    if (c.key.size() != 32) {
        Debug::LogError("Relay: the allocation key is not 32 bytes");
        return false;
    }
    if (c.relayHost.empty() || c.relayPort == 0) {
        Debug::LogError("Relay: the allocation has no relay address");
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<RelayBinding> MakeRelayBinding(const RelayPeerConfig& config, bool asServer) {
    if (!Usable(config)) return nullptr;
    auto b = std::make_unique<UdpRelayBinding>(config, asServer);
    if (!b->Resolve()) {
        Debug::LogError(Str("Relay: cannot resolve the relay address '", config.relayHost, "'"));
        return nullptr;
    }
    return b;
}

std::unique_ptr<PayloadCodec> MakeRelayPayloadCodec(const RelayPeerConfig& config, bool asServer) {
    if (!Usable(config)) return nullptr;
    if (config.hostSecret.empty())
        Debug::LogWarning("Relay: no host secret; payloads are sealed with a key the services can derive");
    return std::make_unique<EndToEndCodec>(config, asServer);
}

}  // namespace net
