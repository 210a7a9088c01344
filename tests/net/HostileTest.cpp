// A broken or hostile peer: malformed messages are dropped with an error and change nothing;
// a peer that keeps sending them is disconnected; the others play on.
#include <enet/enet.h>

#include <bit>
#include <chrono>
#include <thread>

#include "NetFixture.h"
#include "net/protocol/Framing.h"
#include "net/session/Session.h"

namespace nettest {
namespace {

using Bytes = std::vector<uint8_t>;

// On the wire a message is its kind, then the length of its body, then the body. That length lets
// a reader step over a body it rejects and go on with the next message in the packet.
Bytes Frame(net::MessageKind kind, const Bytes& body) {
    Bytes out;
    net::AppendFramed(out, kind, body);
    return out;
}
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// Variable-length number: small values take one byte, so Var(2) and the literal {2} are the same
// bytes in the cases below.
Bytes Var(uint64_t v) {
    Bytes out;
    net::ByteWriter(out).VarU64(v);
    return out;
}
// Fixed four bytes, unlike Var(). Call ids are written this way.
Bytes U32(uint32_t v) {
    Bytes out;
    net::ByteWriter(out).U32(v);
    return out;
}
// A variable delta for component 0 (the Probe) of `object`.
Bytes Delta(uint64_t object, uint64_t mask, const Bytes& values) {
    // One group: component index, a mask with bit i set for variable i, then the values of the set
    // bits. Signed integers are zigzag coded, so a gear of 5 is sent as 10.
    return Frame(net::MessageKind::VariableDelta, Cat({Var(object), Var(0), Var(mask), values}));
}
Bytes Call(uint64_t object, uint32_t behaviour, uint32_t id, const Bytes& params) {
    return Frame(net::MessageKind::ServerCall, Cat({Var(object), Var(behaviour), U32(id), params}));
}

// The order of joining fixes the ids the tests rely on: the host is client 0, a is client 1 and b
// is client 2, the one that misbehaves.
class HostileTest : public NetFixture {
protected:
    Game* host = nullptr;
    Game* a = nullptr;
    Game* b = nullptr;
    uint64_t mineB = 0, mineA = 0;

    void SetUp() override {
        host = &StartHost();
        a = &JoinClient();
        b = &JoinClient();
        // The players have to be spawned on their own clients before PlayerOf() is used to read
        // their object ids.
        Settle();
        mineA = a->PlayerOf(1)->NetworkObjectId();
        mineB = b->PlayerOf(2)->NetworkObjectId();
    }
    // Client 2 sends raw bytes to the host.
    void SendFromB(const Bytes& bytes, uint8_t channel = 0, net::Delivery d = net::Delivery::Reliable) {
        // Goes straight to the transport, past the checks b's own manager would make. The steps
        // afterwards let the host receive and handle the bytes, so a LogCapture has to exist
        // before this is called.
        auto& t = b->manager->session()->transport();
        t.Send(t.serverConnection(), channel, d, bytes);
        Step(3);
    }
};

TEST_F(HostileTest, MalformedMessagesAreDroppedAndLogged) {
    // Far above the 21 bad messages sent here. With a low limit client 2 would be disconnected
    // partway and the later cases would never reach the host.
    host->manager->malformedMessageLimit = 1000;
    struct Case {
        const char* name;
        Bytes bytes;
        uint8_t channel;
        const char* error;
    };
    // Has to be the id of a call the Probe really has: the two cases with bad parameters expect
    // errors about the parameters, while an unknown id such as 12345 is rejected earlier.
    const uint32_t kSpawnPlayer = 3411413528u;
    // The NaN is sent as 0x7FC00000 shifted left by one, the zigzag form of a positive number; 1
    // << 40 decodes to 2^39, too big for 32 bits. In the UTF-8 case 0xC3 opens a two-byte
    // character that 0x28 cannot finish. After the gear value 2, a lone 7 reads as the next
    // group's component with its mask missing, and 0, 2, 2 as a second group for component 0,
    // which may not repeat. Channel 1 carries transform samples without a frame: object, sample
    // kind, payload.
    const Case cases[] = {
        {"cut-off length", {0x04, 0x80}, 0, "shorter than its contents"},
        {"length past the end", {0x04, 0x10, 0x01}, 0, "longer than its packet"},
        {"unknown kind", Frame(net::MessageKind(0x42), {}), 0, "unknown message kind 66"},
        {"clients do not spawn", Frame(net::MessageKind::Spawn, Var(99)), 0, "clients do not spawn objects"},
        {"variable the component lacks", Delta(mineB, 1ull << 40, {}), 0, "does not have"},
        {"no such component", Frame(net::MessageKind::VariableDelta, Cat({Var(mineB), Var(9), Var(1), {0}})),
         0, "has no networked component 9"},
        {"bool of 2", Delta(mineB, 1 << 2, {2}), 0, "neither 0 nor 1"},
        {"NaN float", Delta(mineB, 1 << 0, Var(uint64_t{0x7FC00000} << 1)), 0, "not finite"},  // zigzag
        {"float out of range", Delta(mineB, 1 << 0, Var(uint64_t{1} << 40)), 0,
         "float change is out of range"},
        {"broken UTF-8", Delta(mineB, 1 << 6, {2, 0xC3, 0x28}), 0, "not valid UTF-8"},
        {"string over capacity", Delta(mineB, 1 << 6, Cat({{30}, Bytes(30, 'a')})), 0,
         "longer than its capacity"},
        {"bytes after the values", Delta(mineB, 1 << 1, {2, 7}), 0, "shorter than its contents"},
        {"groups out of order", Delta(mineB, 1 << 1, {2, 0, 2, 2}), 0, "variable groups are out of order"},
        {"someone else's object", Delta(mineA, 1 << 1, {2}), 0,
         "client 2 wrote variables of 'Player', which client 1 owns"},
        {"call cut short", Call(mineB, 0, kSpawnPlayer, Var(2)), 0, "shorter than its contents"},
        {"call with extra bytes", Call(mineB, 0, kSpawnPlayer, {2, 0, 0, 0}), 0,
         "unexpected bytes after the call"},
        {"unknown call", Call(mineB, 0, 12345, {}), 0, "no server call with id 12345"},
        {"unknown sample kind", Cat({Var(mineB), {7}}), 1, "unknown transform sample kind"},
        {"position out of range", Cat({Var(mineB), {1}, Var(0xFFFFFFF0u), {0, 0}}), 1, "out of range"},
        {"moving someone else's object", Cat({Var(mineA), {2}, U32(0)}), 1, "client 2 moved 'Player'"},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so an error logged by an earlier one cannot satisfy the
        // check.
        LogCapture log;
        SendFromB(c.bytes, c.channel);
        EXPECT_TRUE(log.HasError(c.error)) << c.name;
        EXPECT_TRUE(log.HasError("from client 2")) << c.name;
    }
    {
        LogCapture log;
        // The bytes themselves are a valid change of gear to 1; only the delivery is wrong. Had it
        // been applied, the empty change list expected below would show it.
        SendFromB(Delta(mineB, 1 << 1, {2}), 0, net::Delivery::Unreliable);
        EXPECT_TRUE(log.HasError("must arrive on the reliable channel"));
    }
    // Nothing of it took effect, and client 2 is still connected.
    for (Game* g : {host, a}) {
        Probe* p = g->PlayerOf(2);
        EXPECT_TRUE(p->changes.empty());
        EXPECT_TRUE(p->calls.empty());
        EXPECT_EQ(p->transform()->position(), Vector3::zero());
    }
    // Covers the attempts on client 1's object, which b does not own.
    EXPECT_TRUE(host->PlayerOf(1)->changes.empty());
    // The host counts as a client, so three means host, a and b.
    EXPECT_EQ(host->manager->ConnectedClientsIds().size(), 3u);
}

TEST_F(HostileTest, MessagesAfterAMalformedOneStillApply) {
    LogCapture log;
    // Both messages travel in one packet, so the second is reached only if the reader skips
    // exactly the first one's body.
    SendFromB(
        Cat({Delta(mineB, 1 << 2, {2}), Delta(mineB, 1 << 1, {10})}));  // lights = 2 (bad), then gear = 5
    EXPECT_TRUE(log.HasError("neither 0 nor 1"));
    EXPECT_EQ(host->PlayerOf(2)->changes, (std::vector<std::string>{"gear 0->5"}));
    // A change to an object that is gone is stepped over quietly.
    SendFromB(Cat({Delta(999, 1 << 1, {2}), Delta(mineB, 1 << 1, {12})}));
    // 12 decodes to 6, and gear goes from 5 to 6 rather than to 11: the wire carries the new
    // value, not a step.
    EXPECT_EQ(host->PlayerOf(2)->gear.value(), 6);
    // The single error is the bad bool; the change to object 999 must not add one.
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

TEST_F(HostileTest, PeerThatKeepsSendingGarbageIsDisconnected) {
    host->manager->malformedMessageLimit = 3;
    LogCapture log;
    // A complete frame of unknown kind 0xFF with an empty body. Each call sends its own packet,
    // and the third reaches the limit.
    for (int i = 0; i < 3; ++i) SendFromB({0xFF, 0x00});
    EXPECT_TRUE(log.HasError("Disconnecting client 2: it keeps sending malformed messages"));
    EXPECT_EQ(log.Count(LogLevel::Error, "Dropped a malformed"), 3);
    // The disconnect needs some frames to reach b, so its side is waited for before the host's
    // list is compared.
    ASSERT_TRUE(StepUntil([&] { return !b->manager->IsListening(); }));
    EXPECT_EQ(host->manager->ConnectedClientsIds(), (std::vector<ClientId>{0, 1}));
    EXPECT_EQ(a->PlayerOf(2), nullptr);
    // The others play on.
    a->In([&] { a->PlayerOf(1)->gear = 8; });
    Settle();
    EXPECT_EQ(host->PlayerOf(1)->gear.value(), 8);
}

TEST_F(HostileTest, ClientDropsMalformedDataFromTheServer) {
    LogCapture log;
    auto& t = host->manager->session()->transport();
    // The server's own connection ids are 1 and 2 for clients 1 and 2, in order of arrival.
    t.Send(1, 0, net::Delivery::Reliable, Frame(net::MessageKind::Welcome, Cat({Var(5), Var(30)})));
    t.Send(1, 0, net::Delivery::Reliable, Delta(mineA, 1 << 1, {2}));
    // The body is empty too, but the expected error is about direction: a client rejects this kind
    // whatever it contains.
    t.Send(1, 0, net::Delivery::Reliable, Frame(net::MessageKind::ServerCall, {}));
    Step(3);
    EXPECT_TRUE(log.HasError("the server welcomed this client twice"));
    EXPECT_TRUE(log.HasError("the server wrote variables of 'Player', which this client owns"));
    EXPECT_TRUE(log.HasError("servers do not send server-bound calls"));
    // The second welcome named client 5; the id from the first one has to stay.
    EXPECT_EQ(a->manager->LocalClientId(), 1u);
    EXPECT_TRUE(a->PlayerOf(1)->changes.empty());
}

TEST_F(HostileTest, ServerRefusesOtherProtocolVersions) {
    ENetHost* raw = enet_host_create(nullptr, 1, 2, 0, 0);
    ASSERT_NE(raw, nullptr);
    ENetAddress to;
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = host->transport->boundPort();
    // ENet's connect data carries the protocol version, so the host can refuse before any message
    // is exchanged. Plain ENet is used here in order to choose that number.
    enet_host_connect(raw, &to, 2, net::kProtocolVersion + 1);
    LogCapture log;
    uint32_t reason = 0;
    bool refused = false;
    for (int i = 0; i < 200 && !refused; ++i) {
        Step();
        ENetEvent ev;
        while (enet_host_service(raw, &ev, 0) > 0)
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                refused = true;
                // On a disconnect ENet hands over the number the other side gave, here the
                // DisconnectReason.
                reason = ev.data;
            }
        // The packets cross a real loopback socket, so the loop needs some wall-clock time as well
        // as game steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    enet_host_destroy(raw);
    EXPECT_TRUE(refused);
    EXPECT_EQ(reason, static_cast<uint32_t>(net::DisconnectReason::VersionMismatch));
    EXPECT_TRUE(log.HasError(Str("refused a client with protocol version ", net::kProtocolVersion + 1)));
    EXPECT_EQ(host->manager->ConnectedClientsIds().size(), 3u);
}

// A raw ENet client that completes the transport handshake and then sends only what a test gives it.
struct RawClient {
    ENetHost* host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetPeer* peer = nullptr;
    bool connected = false, dropped = false;
    uint32_t reason = 0;
    void Connect(uint16_t port) {
        ENetAddress to;
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        // Returns before the connection exists. `connected` turns true in a later Service(), and
        // tests wait for that before they send.
        peer = enet_host_connect(host, &to, 2, net::kProtocolVersion);
    }
    // Has to be called repeatedly, since ENet does its sending and receiving here. A timeout of 0
    // keeps it from blocking, and received packets belong to the caller, who must destroy them.
    void Service() {
        ENetEvent ev;
        while (enet_host_service(host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                dropped = true;
                reason = ev.data;
            }
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
    }
    void Send(const Bytes& bytes) {
        // ENet copies the bytes into the packet, so a temporary may be passed. The flush sends it
        // now instead of at the next Service().
        enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
    // Frees the peer as well but does not tell the server, which keeps the connection until it
    // notices the silence itself.
    ~RawClient() { enet_host_destroy(host); }
};

Bytes Hello(const Bytes& data = {}) {
    // Protocol version, length of the approval data, then the data, which the host passes to
    // ConnectionApprovalCallback.
    return Frame(net::MessageKind::Hello, Cat({Var(net::kProtocolVersion), Var(data.size()), data}));
}

// Connections that hold a slot without joining properly are let go; a real client still gets in.
TEST_F(HostileTest, ConnectionsThatDoNotSayHelloAreDroppedAndCannotHoldTheServer) {
    LogCapture log;
    const uint16_t port = host->transport->boundPort();
    struct Case {
        const char* what;
        std::function<void(RawClient&)> after;  // what the raw client does once connected
        net::DisconnectReason reason;
    } cases[] = {
        {"silent", [](RawClient&) {}, net::DisconnectReason::Unauthenticated},
        {"a call before its hello", [](RawClient& c) { c.Send(Call(1, 0, 1, {})); },
         net::DisconnectReason::Unauthenticated},
        {"a broken hello",
         [](RawClient& c) {
             // Read in the order Hello() writes, this announces 0x7f = 127 bytes of data and then
             // ends.
             c.Send(Frame(net::MessageKind::Hello, {0x02, 0x7f}));
         },
         net::DisconnectReason::Unauthenticated},
        {"a hello of another version",
         [](RawClient& c) {
             // The connect data held the right version, so this client passes the transport's
             // check and is refused for the number in the hello.
             c.Send(Frame(net::MessageKind::Hello, Cat({Var(99), Var(0)})));
         },
         net::DisconnectReason::VersionMismatch},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawClient raw;
        raw.Connect(port);
        bool sent = false;
        // 3 s of hello time at 60 frames a second, and a little more.
        for (int i = 0; i < 240 && !raw.dropped; ++i) {
            Step();
            raw.Service();
            if (raw.connected && !sent) {
                c.after(raw);
                sent = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(raw.dropped);
        EXPECT_EQ(raw.reason, static_cast<uint32_t>(c.reason));
        EXPECT_EQ(host->manager->ConnectedClientsIds().size(), 3u);  // the host and the two real clients
    }
    EXPECT_TRUE(log.HasError("Refused connection"));
}

TEST_F(HostileTest, AValidHelloJoinsOnlyWhileTheGameHasRoomAndTheApprovalAgrees) {
    // The host does not count towards this limit: with a and b connected, one place is left.
    host->manager->maxClients = 3;
    std::vector<std::string> seen;
    // `why` is filled in even when the answer is yes; the test looks for it in the log after the
    // refusal.
    host->manager->ConnectionApprovalCallback = [&](std::span<const uint8_t> data, std::string& why) {
        seen.emplace_back(data.begin(), data.end());
        why = "not a member of the lobby";
        return seen.back() == "member";
    };
    // Returns "joined" once the host lists one more client, the text of the reason if dropped, or
    // "nothing" after 120 frames without either.
    auto tryJoin = [&](const std::string& data) {
        RawClient raw;
        raw.Connect(host->transport->boundPort());
        bool sent = false;
        size_t before = host->manager->ConnectedClientsIds().size();
        for (int i = 0; i < 120 && !raw.dropped; ++i) {
            Step();
            raw.Service();
            if (raw.connected && !sent) {
                raw.Send(Hello(Bytes(data.begin(), data.end())));
                sent = true;
            }
            if (host->manager->ConnectedClientsIds().size() > before) return std::string("joined");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return raw.dropped ? std::string(net::DisconnectReasonText(raw.reason)) : std::string("nothing");
    };
    LogCapture log;
    EXPECT_EQ(tryJoin("stranger"), net::DisconnectReasonText(uint32_t(net::DisconnectReason::Refused)));
    EXPECT_TRUE(log.HasError("not a member of the lobby"));
    EXPECT_EQ(tryJoin("member"), "joined");  // the third remote client
    // The raw client that joined was destroyed when tryJoin returned, but the server was not told,
    // so its place is still taken.
    EXPECT_EQ(tryJoin("member"), net::DisconnectReasonText(uint32_t(net::DisconnectReason::ServerFull)));
    EXPECT_EQ(seen, (std::vector<std::string>{"stranger", "member"}));  // a full game asks no approval
}

TEST_F(HostileTest, OneAddressCannotTakeEverySlot) {
    // Two real clients from 127.0.0.1 are connected already; the cap is four from one address.
    LogCapture log;
    // Held by pointer because a RawClient destroys its ENet host: a copy made when the vector
    // grows would leave two objects destroying the same one.
    std::vector<std::unique_ptr<RawClient>> raws;
    for (int i = 0; i < 4; ++i) {
        raws.push_back(std::make_unique<RawClient>());
        raws.back()->Connect(host->transport->boundPort());
    }
    // One second of frames, less than the three seconds allowed for a hello, so these silent
    // clients are not yet dropped for that.
    for (int i = 0; i < 60; ++i) {
        Step();
        for (auto& r : raws) r->Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int refused = 0;
    for (auto& r : raws)
        if (r->dropped && r->reason == uint32_t(net::DisconnectReason::ServerFull)) ++refused;
    // Two real and four raw connections make six from one address; with a cap of four, two are
    // turned away.
    EXPECT_EQ(refused, 2);
    EXPECT_TRUE(log.HasError("already connected from its address"));
}

}  // namespace
}  // namespace nettest
