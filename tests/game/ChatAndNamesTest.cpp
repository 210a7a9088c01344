// Rider names, name plates and the chat between a host and a client, the text cleaning they
// share, and the parts that other players' copies of a bike shed.
#include "BikeFixture.h"
#include "content/BikeCamera.h"
#include "content/OnlinePieces.h"
#include "engine/ui/UiFactory.h"
#include "game/bike/NameLabel.h"
#include "game/bike/PlayerText.h"
#include "game/multiplayer/ShowNames.h"
#include "game/player/LocalPlayer.h"
#include "game/ui/Console.h"

using namespace engine;
using namespace biketest;

namespace {

TEST(PlayerText, ControlCharactersMarkupAndBrokenBytesGoAndCutsKeepWholeCharacters) {
    namespace pt = game::playertext;
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Zé Maria", "Zé Maria"},
        {"a\nb\tc\x01\x7f", "abc"},
        {"a\xC2\x85"
         "b",
         "ab"},                    // C1 next line
        {"x\xE2\x80\xAEy", "xy"},  // right-to-left override
        {"<b>oi</b> <color=#f00>tudo</color>", "oi tudo"},
        {"<<b>b>", ""},                    // a tag made by removing a tag
        {"1 < 2 > 0", "1 < 2 > 0"},        // not markup
        {"a\xC3", "a"},                    // cut sequence
        {"\xFF\xFEok\xED\xA0\x80", "ok"},  // bytes that are never UTF-8, a surrogate
        {"\xE2\x80\x8B", "\xE2\x80\x8B"},  // the zero-width space is text
    };
    for (const Case& c : cases) EXPECT_EQ(pt::Clean(c.in), c.out) << c.in;
    // "ção" is 5 bytes: a cut at 4 drops the whole "o"... and a cut at 3 the whole "ã".
    EXPECT_EQ(pt::Clean("ção", 4), "çã");
    EXPECT_EQ(pt::Clean("ção", 3), "ç");
    EXPECT_EQ(pt::CutAtCharacter("日本", 5), "日");
}

struct Online : BikeFixture {
    World* host = nullptr;
    World* client = nullptr;
    game::MotoController* m = nullptr;   // the host's bike, on the host
    game::MotoController* mc = nullptr;  // the host's bike, on the client
    game::Console* hostChat = nullptr;
    game::Console* clientChat = nullptr;

    void SetUp() override {
        BikeFixture::SetUp();
        PlayerPrefs::SetString("playername", "Zé<b>Maria\x01");
        host = &NewWorld(true);
        hostChat = AddChat(*host);
        EXPECT_TRUE(host->In([&] { return host->manager->StartHost(); }));
        Step(2);
        client = &NewWorld(false);
        clientChat = AddChat(*client);
        client->transport->SetConnectionData("127.0.0.1", host->transport->boundPort());
        EXPECT_TRUE(client->In([&] { return client->manager->StartClient(); }));
        for (int i = 0; i < 300 && !(client->manager->IsConnectedClient() && client->Bike()); ++i) Step();
        m = host->BikeOwned(true);
        mc = client->BikeOwned(false);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(mc, nullptr);
        Step(3);
    }
    static game::Console* AddChat(World& w) {
        return w.In([] {
            ui::Canvas* canvas = ui::CreateCanvas("Tela");
            return content::BuildChatPanel(canvas->transform())->GetComponent<game::Console>();
        });
    }
    void Send(const std::string& line) {
        host->In([&] {
            ui::InputField* field = GameObject::Find("ChatTexto")->GetComponent<ui::InputField>();
            field->setText(line);
            hostChat->MessageSend();
            EXPECT_EQ(field->text(), "");
        });
    }
};

TEST_F(Online, TheNameIsPublishedCleanAndOnlyOtherPlayersCopiesHaveAPlate) {
    EXPECT_EQ(m->playerName.value().str(), "ZéMaria");
    EXPECT_EQ(mc->playerName.value().str(), "ZéMaria");
    EXPECT_FALSE(m->NamePlate);
    ASSERT_TRUE(mc->NamePlate);
    ASSERT_NE(mc->namePlateLabel(), nullptr);
    EXPECT_EQ(mc->namePlateLabel()->text, "ZéMaria");
    // ShowNames keeps the plate 2.5 m above the bike.
    client->In([&] { GameObject::Create("Names")->AddComponent<game::ShowNames>(); });
    Step(2);
    Vector3 plate = mc->NamePlate->transform()->GetChild(0)->position();
    EXPECT_LT((plate - (mc->transform()->position() + Vector3(0, 2.5f, 0))).magnitude(), 1e-3f);
    // The copy sheds the touch controls and the rider's camera; the owner keeps them.
    EXPECT_NE(m->GetComponent<game::MobileController0>(), nullptr);
    EXPECT_NE(m->transform()->Find(content::bikecamera::kMount), nullptr);
    EXPECT_EQ(mc->GetComponent<game::MobileController0>(), nullptr);
    EXPECT_EQ(mc->transform()->Find(content::bikecamera::kMount), nullptr);
    // The plate goes with the bike.
    Ref<GameObject> plateObj = mc->NamePlate;
    host->In([&] { m->GetComponent<net::NetworkObject>()->Despawn(); });
    Step(5);
    EXPECT_FALSE(plateObj);
}

TEST_F(Online, ChatLinesArriveEverywherePrefixedWithTheSendersName) {
    Send("oi");
    Send("a");  // one byte: shown nowhere
    Step(5);
    Send("oi");  // the same line again arrives again
    Step(5);
    Send("<i>um</i>");
    Send("dois\n");  // sent in the same frame: both arrive, in order
    Step(10);
    const std::vector<std::string> want = {"ZéMaria: oi", "ZéMaria: oi", "ZéMaria: um", "ZéMaria: dois"};
    EXPECT_EQ(hostChat->Lines(), want);
    EXPECT_EQ(clientChat->Lines(), want);
}

TEST_F(Online, TheListKeepsTheLast100Lines) {
    host->In([&] {
        for (int i = 0; i < 105; ++i) hostChat->MessageAppend(Str("linha ", i));
    });
    Step();
    std::vector<std::string> lines = hostChat->Lines();
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(lines.front(), "linha 5");
    EXPECT_EQ(lines.back(), "linha 104");
}

TEST(Chat, SendingWithoutALocalBikeLogsAndKeepsTheText) {
    Engine engine;
    Engine::Scope scope(engine);
    ui::Canvas* canvas = ui::CreateCanvas("Tela");
    auto* chat = content::BuildChatPanel(canvas->transform())->GetComponent<game::Console>();
    engine.Frame(0.02f);
    ASSERT_FALSE(game::LocalPlayer::Bike());
    LogCapture log;
    ui::InputField* field = GameObject::Find("ChatTexto")->GetComponent<ui::InputField>();
    field->setText("alô");
    chat->MessageSend();
    EXPECT_EQ(field->text(), "alô");
    EXPECT_TRUE(log.HasError("no local bike"));
    EXPECT_TRUE(chat->Lines().empty());
}

}  // namespace
