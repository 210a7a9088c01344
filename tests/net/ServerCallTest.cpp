// Server-bound calls: parameters in order, the sender's id, ownership on both ends.
#include "NetFixture.h"
#include "net/protocol/Framing.h"
#include "net/protocol/ServerCallMessage.h"
#include "net/session/Session.h"

namespace nettest {
namespace {

using ServerCallTest = NetFixture;

// Three calls made in one go must arrive in the order they were made, each with its parameters
// intact.
TEST_F(ServerCallTest, OwnerCallRunsOnTheServer) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Settle();
    a.In([&] {
        a.PlayerOf(1)->spawnPlayer(1, 2, 0);
        a.PlayerOf(1)->spawnRagdoll(Vector3(1.5f, -2, 1e6f), Quaternion(0.5f, 0.5f, 0.5f, 0.5f), -123456);
        // The extremes of each type show that the id travels as a full 64 bits and that the signed
        // values survive at both ends of their range.
        a.PlayerOf(1)->spawnPlayer(UINT64_MAX, INT32_MIN, INT32_MAX);
    });
    EXPECT_TRUE(a.PlayerOf(1)->calls.empty());  // runs on the server only
    Settle();
    const auto& calls = host.PlayerOf(1)->calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].what, "SpawnPlayer 1 2 0");
    EXPECT_EQ(calls[1].what, "SpawnRagdoll (1.5,-2,1e+06) (0.5,0.5,0.5,0.5) -123456");
    EXPECT_EQ(calls[2].what, "SpawnPlayer 18446744073709551615 -2147483648 2147483647");
    for (const auto& c : calls) EXPECT_EQ(c.sender, 1u);

    // On the host, its own object's call runs at once.
    host.In([&] { host.PlayerOf(0)->spawnPlayer(0, 5, 1); });
    // No step lies between the call and this check, so the call cannot have gone through the
    // network.
    ASSERT_EQ(host.PlayerOf(0)->calls.size(), 1u);
    EXPECT_EQ(host.PlayerOf(0)->calls[0].sender, 0u);
}

TEST_F(ServerCallTest, NonOwnerCallIsRefusedWhenSent) {
    Game& host = StartHost();
    JoinClient();
    Game& b = JoinClient();
    Settle();
    LogCapture log;
    b.In([&] { b.PlayerOf(1)->spawnPlayer(2, 0, 0); });
    // Being the server gives no exemption: the host is client 0 and does not own client 2's
    // object.
    host.In([&] { host.PlayerOf(2)->spawnRagdoll(Vector3(), Quaternion::identity(), 2); });
    EXPECT_EQ(log.Count(LogLevel::Error, "Refused server call"), 2);
    EXPECT_TRUE(log.HasError(
        "Refused server call SpawnPlayer (3411413528) on object 'Player': client 2 does not own"));
    // Gives a call that was sent by mistake time to arrive, so the empty lists below mean
    // something.
    Settle();
    EXPECT_TRUE(host.PlayerOf(1)->calls.empty());
    EXPECT_TRUE(host.PlayerOf(2)->calls.empty());
}

TEST_F(ServerCallTest, NonOwnerCallIsRefusedWhenReceived) {
    Game& host = StartHost();
    JoinClient();
    Game& b = JoinClient();
    Settle();
    // Client 2 goes around its own check and sends a call for client 1's object.
    std::vector<uint8_t> body, packet;
    net::ByteWriter w(body);
    // The number must be the one the refusal messages print for SpawnPlayer, or the host could not
    // match the call to that method. The header goes first and the parameters follow it in the
    // same buffer.
    net::ServerCallMessage{b.PlayerOf(1)->NetworkObjectId(), 0, 3411413528u, {}}.WriteHeader(w);
    // The parameters carry no names, so their order and encodings must match spawnPlayer's: a
    // 64-bit id, then two signed 32-bit values.
    w.VarU64(2);
    w.VarI32(0);
    w.VarI32(0);
    net::AppendFramed(packet, net::MessageKind::ServerCall, body);
    LogCapture log;
    auto& t = b.manager->session()->transport();
    // Goes straight to the transport, past the ownership check in spawnPlayer. Reliable delivery
    // rules out a lost packet as the reason nothing ran.
    t.Send(t.serverConnection(), 0, net::Delivery::Reliable, packet);
    Settle();
    EXPECT_TRUE(log.HasError(
        "Refused server call SpawnPlayer (3411413528) on 'Player' from client 2: it does not own"));
    EXPECT_TRUE(host.PlayerOf(1)->calls.empty());
}

}  // namespace
}  // namespace nettest
