// The relay's plug-in points: relay server data from an allocation, a bind step through ENet's
// intercept hook before connecting, and per-packet payload protection.
#include <enet/enet.h>

#include <chrono>
#include <thread>

#include "NetFixture.h"

namespace nettest {
namespace {

// Both endpoints differ in address, port and security, so a pick of the wrong one fails at least
// one check. The lookup key is the connection type string: "dtls" matches the second entry and
// "wss" matches neither.
TEST(RelayServerData, TakesTheEndpointOfTheConnectionType) {
    net::RelayAllocation a;
    a.allocationId = {1, 2, 3};
    a.key = {9, 9, 9, 9};
    a.endpoints = {{"udp", "10.0.0.1", 1000, false}, {"dtls", "10.0.0.2", 2000, true}};
    auto d = net::RelayServerData::FromAllocation(a, "dtls");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->address, "10.0.0.2");
    EXPECT_EQ(d->port, 2000);
    EXPECT_TRUE(d->isSecure);
    // Nothing has set isJoin yet, so the allocation counts as the host's own.
    EXPECT_TRUE(d->isHost);
    EXPECT_EQ(d->key, a.key);

    LogCapture log;
    EXPECT_FALSE(net::RelayServerData::FromAllocation(a, "wss"));
    EXPECT_TRUE(log.HasError("no 'wss' endpoint"));
    a.isJoin = true;  // a joined allocation needs the host's connection data
    // The "dtls" endpoint is still in the list and worked a moment ago, so isJoin is what makes
    // this call fail.
    EXPECT_FALSE(net::RelayServerData::FromAllocation(a, "dtls"));
}

// Binds with a fake relay (a plain UDP socket that answers "FF FF O K" to "FF FF H I"), then
// connects straight to the host; the relay's answer must be taken by the intercept hook.
class FakeBinding : public net::RelayBinding {
public:
    // A relay port of 0 means there is no relay to greet. The host's binding stays that way, while
    // the client's gets both addresses from its factory.
    ENetAddress relay{}, target{};
    bool answered = false;
    int interceptedControl = 0;
    void Begin(ENetHost* host, bool) override {
        if (relay.port == 0) return;
        const uint8_t hello[] = {0xFF, 0xFF, 'H', 'I'};
        // ENetBuffer holds a non-const pointer, hence the cast; sending only reads the bytes.
        ENetBuffer b{const_cast<uint8_t*>(hello), sizeof hello};
        // The greeting leaves through ENet's own socket, so the answer comes back to that socket.
        // There ENet receives it and offers it to the intercept hook; from a separate socket the
        // hook would never see it.
        enet_socket_send(host->socket, &relay, &b, 1);
    }
    // ENet calls the hook with the raw datagram before parsing it as its own protocol. The result
    // decides who handles it: 1 means it was consumed here, 0 passes it on to ENet.
    int Intercept(ENetHost* host, ENetEvent*) override {
        const uint8_t* d = host->receivedData;
        // The length is tested first, so the four bytes read below exist. Datagrams of any other
        // length go on to ENet untouched.
        if (host->receivedDataLength == 4 && d[0] == 0xFF && d[1] == 0xFF) {
            ++interceptedControl;
            // Each matching datagram overwrites the flag, so a later one that does not end in O K
            // would set it back to false.
            answered = d[2] == 'O' && d[3] == 'K';
            return 1;
        }
        return 0;
    }
    // Holds the connection back at Pending until Intercept has seen the relay's answer.
    State Poll(ENetHost*) override { return answered ? State::Ready : State::Pending; }
    ENetAddress connectAddress() const override { return target; }
};

// Flips every payload byte; refuses packets whose first byte says they were tampered with.
class FlipCodec : public net::PayloadCodec {
public:
    int sealed = 0, opened = 0;
    bool refuse = false;  // as if every packet had been tampered with
    // Appends a marker byte and then the inverted payload, so the result is one byte longer than
    // the input: 01 0F becomes A5 FE F0.
    bool Seal(net::ConnectionId, uint8_t, net::Delivery, std::span<const uint8_t> in,
              std::vector<uint8_t>& out) override {
        out.push_back(0xA5);
        for (uint8_t b : in) out.push_back(b ^ 0xFF);
        ++sealed;
        return true;
    }
    bool Open(net::ConnectionId, uint8_t, net::Delivery, std::span<const uint8_t> in,
              std::vector<uint8_t>& out) override {
        // The empty check must come before in[0] is read. A refused packet leaves both the output
        // and the opened counter unchanged.
        if (refuse || in.empty() || in[0] != 0xA5) return false;
        // Starts at 1 to skip the marker; inverting a second time restores the payload, so A5 FE
        // F0 gives 01 0F again.
        for (size_t i = 1; i < in.size(); ++i) out.push_back(in[i] ^ 0xFF);
        ++opened;
        return true;
    }
};

// Fills in just the endpoint. The fake binding and codec never look at the allocation id or key,
// so those keep their defaults.
net::RelayServerData Relay(uint16_t port) {
    net::RelayServerData d;
    d.address = "127.0.0.1";
    d.port = port;
    d.connectionType = "dtls";
    return d;
}

using RelayHooksTest = NetFixture;

TEST_F(RelayHooksTest, BindsThroughTheInterceptHookAndProtectsPayloads) {
    Game& host = NewGame("Host");
    FlipCodec* hostCodec = nullptr;
    // The port is never contacted: the factory below ignores the server data, and its binding has
    // no relay address.
    host.transport->SetRelayServerData(Relay(1));
    host.transport->relayHooksFactory = [&](const net::RelayServerData&, bool asServer) {
        EXPECT_TRUE(asServer);
        auto binding = std::make_unique<FakeBinding>();
        binding->answered = true;  // the host's side needs no answer here
        auto codec = std::make_unique<FlipCodec>();
        // The raw pointer has to be taken before the move, since the transport owns the codec
        // afterwards. It stays usable only as long as the transport keeps the hooks.
        hostCodec = codec.get();
        return net::NetworkTransport::RelayHooks{std::move(binding), std::move(codec)};
    };
    ASSERT_TRUE(host.In([&] { return host.manager->StartHost(); }));

    ENetSocket relay = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress relayAddress{};
    enet_address_set_host_ip(&relayAddress, "127.0.0.1");
    // Port 0 lets the system choose a free port. The address is read back after binding because
    // the client must be told the real number.
    relayAddress.port = 0;
    ASSERT_EQ(enet_socket_bind(relay, &relayAddress), 0);
    enet_socket_get_address(relay, &relayAddress);
    // The socket is read inside the stepping loop below; a blocking receive would stop both games
    // until a datagram came.
    enet_socket_set_option(relay, ENET_SOCKOPT_NONBLOCK, 1);

    Game& c = NewGame("Client");
    FakeBinding* binding = nullptr;
    FlipCodec* clientCodec = nullptr;
    c.transport->SetRelayServerData(Relay(relayAddress.port));
    c.transport->relayHooksFactory = [&](const net::RelayServerData&, bool) {
        auto b = std::make_unique<FakeBinding>();
        b->relay = relayAddress;
        enet_address_set_host_ip(&b->target, "127.0.0.1");
        // The host must already be running here, since its port is known only once it has bound.
        b->target.port = host.transport->boundPort();
        binding = b.get();
        auto codec = std::make_unique<FlipCodec>();
        clientCodec = codec.get();
        return net::NetworkTransport::RelayHooks{std::move(b), std::move(codec)};
    };
    ASSERT_TRUE(c.In([&] { return c.manager->StartClient(); }));
    // The condition also plays the relay: each time it is evaluated it answers a waiting greeting,
    // then reports whether the client has connected.
    bool connected = StepUntil([&] {
        uint8_t buf[16];
        ENetBuffer in{buf, sizeof buf};
        ENetAddress from;
        if (enet_socket_receive(relay, &from, &in, 1) == 4 && buf[2] == 'H') {
            const uint8_t ok[] = {0xFF, 0xFF, 'O', 'K'};
            ENetBuffer out{const_cast<uint8_t*>(ok), sizeof ok};
            enet_socket_send(relay, &from, &out, 1);
        }
        // ENet works by wall-clock time, so the loop lets a little real time pass between steps.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return c.manager->IsConnectedClient();
    });
    // Closed before the assertion, so a failed connection does not leave the socket open.
    enet_socket_destroy(relay);
    ASSERT_TRUE(connected);
    // One greeting, one answer: the hook consumed it exactly once.
    EXPECT_EQ(binding->interceptedControl, 1);
    // The connection can be up before the player object has arrived, so its presence is waited for
    // separately.
    ASSERT_TRUE(StepUntil([&] { return c.PlayerOf(1) != nullptr; }));
    c.In([&] { c.PlayerOf(1)->playerName = FixedString32("Relayed"); });
    Settle();
    EXPECT_EQ(host.PlayerOf(1)->playerName.value(), FixedString32("Relayed"));
    EXPECT_GT(clientCodec->sealed, 0);
    EXPECT_GT(hostCodec->opened, 0);

    // A reliable packet that fails its check can never arrive again: the connection ends.
    LogCapture log;
    hostCodec->refuse = true;
    c.In([&] { c.PlayerOf(1)->playerName = FixedString32("Tampered"); });
    // The list includes the host itself, so a size of 1 means that client 1 is gone.
    ASSERT_TRUE(StepUntil([&] { return host.manager->ConnectedClientsIds().size() == 1; }));
    EXPECT_TRUE(log.HasError("a reliable packet failed its check"));
    EXPECT_EQ(host.events.back(), "disconnected 1");
}

// No relayHooksFactory is set here. Relay data alone must make the start fail, not fall back to a
// direct connection, and the same game must still be able to start once direct data replaces it.
TEST_F(RelayHooksTest, RelayDataWithoutARelayClientDoesNotStart) {
    Game& g = NewGame("Host");
    g.transport->SetRelayServerData(Relay(1));
    LogCapture log;
    EXPECT_FALSE(g.In([&] { return g.manager->StartHost(); }));
    EXPECT_TRUE(log.HasError("no relay client is installed"));
    g.transport->SetConnectionData("127.0.0.1", 0);  // back to direct
    EXPECT_TRUE(g.In([&] { return g.manager->StartHost(); }));
}

}  // namespace
}  // namespace nettest
