// Replicated variables: every type, notification order, late joiners, refused writes.
#include "NetFixture.h"
#include "net/transport/MemoryTransport.h"

namespace nettest {
namespace {

using VariableTest = NetFixture;

// Client 1 writes each type once, then a few again. The writer, the host and the other client must
// end up with identical change lists, so both the values and the order of notifications are
// compared.
TEST_F(VariableTest, EveryTypeReplicatesWithNotificationsInOrder) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Game& b = JoinClient();
    Settle();
    Probe* mine = a.PlayerOf(1);
    a.In([&] {
        mine->speed = 1.5f;
        mine->gear = -3;
        mine->lights = true;
        mine->target = Vector3(1, -2, 3.25f);
        // A unit quaternion, since 0.36 + 0.64 = 1, so normalising would not alter it.
        mine->aim = Quaternion(0, 0.6f, 0, 0.8f);
        mine->paint = Color(2, 0.5f, 0, 1);  // emission colours may exceed 1
        mine->playerName = FixedString32("Zé");
        mine->message = FixedString512("olá a todos");
    });
    std::vector<std::string> first = {"speed 0->1.5",
                                      "gear 0->-3",
                                      "lights false->true",
                                      "target (0,0,0)->(1,-2,3.25)",
                                      "aim (0,0,0,1)->(0,0.6,0,0.8)",
                                      "paint (1,1,1,1)->(2,0.5,0,1)",
                                      "playerName ''->'Zé'",
                                      "message ''->'olá a todos'"};
    EXPECT_EQ(mine->changes, first);  // at once, on the writer
    // Lets the first values go out before they are overwritten. Writes within one tick are merged,
    // and the other peers would then miss the step through 1.5.
    Step(4);
    a.In([&] {
        mine->speed = 2.5f;
        mine->gear = 4;
    });
    Settle();
    a.In([&] { mine->speed = -0.0f; });  // a different float, bit for bit
    Settle();
    std::vector<std::string> all = first;
    // Each entry holds the old value as well as the new one, so a skipped or merged change shows
    // up as a broken chain.
    all.insert(all.end(), {"speed 1.5->2.5", "gear -3->4", "speed 2.5->-0"});
    EXPECT_EQ(mine->changes, all);
    EXPECT_EQ(host.PlayerOf(1)->changes, all);
    EXPECT_EQ(b.PlayerOf(1)->changes, all);  // passed on by the host
    EXPECT_EQ(b.PlayerOf(1)->message.value(), FixedString512("olá a todos"));
}

TEST_F(VariableTest, OnlyChangesAreSent) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Settle();
    Probe* mine = a.PlayerOf(1);
    a.In([&] { mine->gear = 2; });
    Settle();
    // Taken after the first change has settled, so whatever is sent from here on comes from the
    // writes below.
    uint64_t sent = a.manager->GetConnectionStats(0).bytesSent;
    a.In([&] {
        mine->gear = 2;   // the same value
        // The value is compared with what was last sent when the tick comes: 0 to 1 and back to 0
        // leaves no difference, so nothing goes out.
        mine->speed = 1;  // changed and changed back within one tick
        mine->speed = 0;
    });
    Settle();
    EXPECT_EQ(a.manager->GetConnectionStats(0).bytesSent, sent);
    EXPECT_EQ(host.PlayerOf(1)->changes, (std::vector<std::string>{"gear 0->2"}));
    // Local notifications do not wait for the tick, so the writer sees both speed changes although
    // the host sees neither. Writing gear = 2 again raises nothing even here.
    EXPECT_EQ(mine->changes, (std::vector<std::string>{"gear 0->2", "speed 0->1", "speed 1->0"}));
}

TEST_F(VariableTest, LateJoinerGetsCurrentValues) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Settle();
    a.In([&] {
        a.PlayerOf(1)->playerName = FixedString32("Ana");
        a.PlayerOf(1)->gear = 3;
    });
    host.In([&] { host.PlayerOf(0)->paint = Color::red(); });
    for (float v : {1.0f, 2.0f, 3.0f}) {  // a history of float changes the late joiner never saw
        a.In([&] { a.PlayerOf(1)->speed = v; });
        // Settling after each write makes the three values travel as separate changes; written
        // together they would merge into one.
        Settle();
    }
    a.In([&] { a.PlayerOf(1)->gear = 4; });  // still on its way when the next client joins
    // A single frame, so that the join below overlaps with the gear change.
    Step();
    Game& b = JoinClient();
    Settle();
    Probe* ana = b.PlayerOf(1);
    ASSERT_NE(ana, nullptr);
    EXPECT_EQ(ana->playerName.value(), FixedString32("Ana"));
    // Must hold whichever way the 4 came, with the spawn or as a change after it.
    EXPECT_EQ(ana->gear.value(), 4);
    EXPECT_EQ(b.PlayerOf(0)->paint.value(), Color::red());
    EXPECT_EQ(ana->speed.value(), 3.0f);
    // Values that came with the spawn raise nothing; a change that followed it does.
    for (const std::string& c : ana->changes) EXPECT_EQ(c, "gear 3->4");
    EXPECT_TRUE(b.PlayerOf(0)->changes.empty());
    // Later changes read correctly against the history that came with the spawn.
    ana->changes.clear();
    // The first notification must start from 3, the value that came with the spawn. A decoder
    // starting from any other state would show a wrong old value or a wrong new one.
    for (float v : {3.5f, 4.25f, -1.0f}) {
        a.In([&] { a.PlayerOf(1)->speed = v; });
        Settle();
    }
    EXPECT_EQ(ana->changes, (std::vector<std::string>{"speed 3->3.5", "speed 3.5->4.25", "speed 4.25->-1"}));
}

TEST_F(VariableTest, ALeavingOwnersLastChangesStillGoOut) {
    // In memory: the two games run in turn here, so the leaving one could not wait for the other.
    auto network = std::make_shared<net::MemoryNetwork>();
    factory = [network] { return std::make_unique<net::MemoryTransport>(network); };
    Game& host = StartHost();
    Game& a = JoinClient();
    Settle();
    std::vector<float> seen;
    host.PlayerOf(1)->speed.OnValueChanged.AddListener([&seen](float, float v) { seen.push_back(v); });
    a.In([&] {
        a.PlayerOf(1)->speed = 7;  // after this frame's tick, just before the game leaves
        a.manager->Shutdown();
    });
    Settle();
    EXPECT_EQ(seen, std::vector<float>{7});
    EXPECT_EQ(host.manager->ConnectedClientsIds().size(), 1u);  // and it is seen to leave

    // The same when the whole game closes, its objects going before its network.
    Game& b = JoinClient();
    Settle();
    seen.clear();
    host.PlayerOf(2)->speed.OnValueChanged.AddListener([&seen](float, float v) { seen.push_back(v); });
    b.In([&] { b.PlayerOf(2)->speed = 9; });
    games.pop_back();  // b: its engine closes, objects first
    Settle();
    EXPECT_EQ(seen, std::vector<float>{9});
}

TEST_F(VariableTest, WriteByNonOwnerIsRefused) {
    Game& host = StartHost();
    Game& a = JoinClient();
    Game& b = JoinClient();
    Settle();
    LogCapture log;
    struct Case {
        Game* writer;
        ClientId target;
    };
    // Covers a client writing to another client's object, the host writing to a client's, and a
    // client writing to the host's.
    for (Case c : {Case{&b, 1}, Case{&host, 1}, Case{&a, 0}}) {
        Probe* p = c.writer->PlayerOf(c.target);
        c.writer->In([&] {
            // setValue reports the refusal through its result, while the assignment below can only
            // log it. Both must leave the value as it was.
            EXPECT_FALSE(p->speed.setValue(9));
            p->gear = 9;
        });
        EXPECT_EQ(p->speed.value(), 0);
        EXPECT_EQ(p->gear.value(), 0);
        EXPECT_TRUE(p->changes.empty());
    }
    // Two refused writes in each of three cases.
    EXPECT_EQ(log.Count(LogLevel::Error, "Refused to write replicated variable"), 6);
    EXPECT_TRUE(log.HasError("'speed' of object 'Player'"));
    EXPECT_TRUE(log.HasError("client 2 does not own it (owner: client 1)"));
    // Gives a write that was sent despite the refusal time to spread, before each object is
    // checked on each peer.
    Settle();
    for (Game* g : {&host, &a, &b})
        for (ClientId id : {0, 1, 2})
            EXPECT_EQ(g->PlayerOf(id)->speed.value(), 0) << "peer " << g->manager->LocalClientId();
}

// A FixedString32 keeps at most 29 bytes of text. A character that does not fit whole is dropped
// entirely, so the result may be shorter than the limit but stays valid UTF-8.
TEST(FixedString, CutsAtCharacterBoundary) {
    struct Case {
        std::string in;
        std::string kept32;
    };
    std::string x29(29, 'x');
    // Worked against the limit of 29: 28 + 2 = 30 drops the é, 27 + 2 = 29 keeps it, 26 + 3 = 29
    // keeps the € but leaves no room for the z, and 27 + 4 = 31 drops the emoji.
    const Case cases[] = {
        {"", ""},
        {"Guest", "Guest"},
        {x29, x29},
        {x29 + "y", x29},
        {std::string(28, 'x') + "é", std::string(28, 'x')},  // é needs 2 bytes, 1 is left
        {std::string(27, 'x') + "é", std::string(27, 'x') + "é"},
        {std::string(26, 'x') + "€z", std::string(26, 'x') + "€"},  // € is 3 bytes
        {std::string(27, 'x') + "😀", std::string(27, 'x')},         // 4 bytes
    };
    for (const Case& c : cases) {
        FixedString32 s(c.in);
        EXPECT_EQ(s.str(), c.kept32) << c.in;
        EXPECT_LE(s.size(), 29u);
    }
    std::string longUtf8;
    for (int i = 0; i < 300; ++i) longUtf8 += "ç";  // 600 bytes
    FixedString512 m(longUtf8);
    EXPECT_EQ(m.size(), 508u);  // 254 whole characters; 509 would split one
    // The size alone would not reveal a character cut in half, so the bytes are checked as well.
    EXPECT_TRUE(net::utf8::IsValid(m.view()));
}

}  // namespace
}  // namespace nettest
