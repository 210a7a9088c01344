// The play scene: the local game from "Mode" 2 with the bike stored under "IdBike" at a spawn
// point, the other modes starting nothing, the game stopping back to the menu, and the options.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/audio/AudioModule.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/hud/RidingHud.h"
#include "game/multiplayer/PlayerSpawner.h"
#include "game/multiplayer/RelayConnector.h"
#include "game/player/LocalPlayer.h"
#include "game/shell/OptionsMenu.h"
#include "game/shell/PlayerSettings.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "net/NetworkTransport.h"
#include "tests/shell/ShellFixture.h"

namespace shelltest {
namespace {

// Shared ground for the play scene tests: a test sets preferences, loads the scene and steps the
// engine until the local bike exists or the wait runs out. What a test reads afterwards lives
// outside the fixture, in the network singleton, the local player, the stored preferences and the
// log, so the order of setup, load and steps matters throughout.
struct PlayTest : ShellFixture {
    // Looks the singleton up on each call instead of keeping a pointer, because a return to the
    // menu takes the manager away and the tests then compare this with null.
    net::NetworkManager* Manager() const { return net::NetworkManager::Singleton(); }
    // Opens the play scene in the given mode and returns the local bike, or null if none appeared.
    // Both preferences are written before the load so the scene finds them when it starts.
    game::MotoController* OpenPlay(int mode, int bike = 0) {
        PlayerPrefs::SetInt("Mode", mode);
        PlayerPrefs::SetInt("IdBike", bike);
        engine.LoadSceneNow(content::kPlayIndex);
        // The result of the wait is dropped: running out of time is no failure here, since the
        // tests of modes 0, 1, 3 and -1 expect the null that follows.
        StepUntil([] { return game::LocalPlayer::Bike().get() != nullptr; }, 3);
        return game::LocalPlayer::Bike().get();
    }
};

TEST_F(PlayTest, RidingAloneSpawnsTheStoredBikeAtASpawnPointOtherThanTheLast) {
    const int bike = 1;
    // A fixed seed makes the random draws the same on each run, so the spawn point found below
    // does not vary.
    Random::InitState(7);
    game::MotoController* m = OpenPlay(2, bike);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(Manager()->IsHost());
    EXPECT_EQ(Manager()->transport()->connectionData.address, "127.0.0.1");
    auto* o = m->GetComponent<net::NetworkObject>();
    EXPECT_EQ(o->templateId(), content::BikeTemplateId(bike));
    EXPECT_EQ(Manager()->LocalPlayerObject(), o);
    const auto& points = game::PlayerSpawner::spawners;
    // Two points at least: with fewer there would be no point other than the last, and size() - 1
    // below would wrap around on an empty list.
    ASSERT_GE(points.size(), 2u);
    float nearest = 1e9f;
    size_t at = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        float d = (points[i]->transform()->position() - m->transform()->position()).magnitude();
        // The comma keeps both assignments under the one if, so `at` stays the index that belongs
        // to `nearest`. On a tie the lower index stays.
        if (d < nearest) nearest = d, at = i;
    }
    EXPECT_LT(nearest, 1.5f);
    // The spawner has to leave out the last point of the list: with four points, `at` may be 0, 1
    // or 2 but not 3.
    EXPECT_NE(at, points.size() - 1);
    // The options name the bike ridden.
    ASSERT_TRUE(ui::Tap("Opcoes"));
    Step();
    // With bike 1 stored, only MotoEscolhida1 may show; a mark on a second bike fails as much as a
    // missing one.
    for (size_t i = 0; i < content::Bikes().size(); ++i)
        EXPECT_EQ(Shown(("MotoEscolhida" + std::to_string(i)).c_str()), static_cast<int>(i) == bike) << i;
}

TEST_F(PlayTest, TheLocalGameStoppingReturnsToTheMenu) {
    ASSERT_NE(OpenPlay(2), nullptr);
    // Only the network is stopped here. The test asks for no scene, so the way back to the menu
    // has to come from the game noticing the stop.
    Manager()->Shutdown();
    Step(2);
    EXPECT_EQ(Scene(), content::kMenuIndex);
}

TEST_F(PlayTest, LeavingThroughTheMenuButtonEndsTheGameAndLandsInTheMenuOnce) {
    ASSERT_NE(OpenPlay(2), nullptr);
    ASSERT_TRUE(ui::Tap("Opcoes"));
    ASSERT_TRUE(ui::Tap("Menu"));
    Step(3);
    EXPECT_EQ(Scene(), content::kMenuIndex);
    EXPECT_EQ(Manager(), nullptr);
    EXPECT_EQ(FindObjectOfType<game::MotoController>(), nullptr);  // the bike went with the game
    // The scene index is the same after a repeated load of the menu, so it could not reveal one.
    // The handle belongs to one load, and comparing it three steps later does.
    int handle = engine.activeScene().handle;
    Step(3);
    EXPECT_EQ(engine.activeScene().handle, handle);  // no second load
}

// A second copy of the game finds the game's port taken: it rides on a free port instead.
TEST_F(PlayTest, ALocalPortThatIsTakenGivesWayToAFreePortAndTheBikeRides) {
    // This socket holds the port and stays open until the checks are done; closed earlier, it
    // would free the port and the game would have no clash to get round.
    int sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    // The zeroed address leaves the port at 0, which makes bind pick a free one. getsockname then
    // writes the chosen port back into `addr`, in network byte order, hence the ntohs before it
    // goes into the environment.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // Goes in as the room available in `addr` and comes back as the size written.
    socklen_t len = sizeof addr;
    ::getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len);
    ::setenv("MOTO_LOCAL_PORT", std::to_string(ntohs(addr.sin_port)).c_str(), 1);
    LogCapture log;
    EXPECT_NE(OpenPlay(2), nullptr);
    // Exactly one warning and no error: falling back to a free port is not a failure, so nothing
    // is left under "error" for the player either.
    EXPECT_EQ(log.Count(LogLevel::Warning, "is taken; using a free port"), 1);
    EXPECT_FALSE(log.HasError("The local game could not start"));
    EXPECT_EQ(Scene(), content::kPlayIndex);
    EXPECT_TRUE(Manager()->IsListening());
    EXPECT_TRUE(PlayerPrefs::GetString("error", "").empty());
    ::close(sock);
}

// An address that cannot be bound at all: back in the menu, with the reason on screen once.
TEST_F(PlayTest, ALocalGameThatCannotStartShowsWhyInTheMenu) {
    // OpenPlay does not serve here, because it steps the engine at once. The address has to change
    // after the load has created the connector and before the first step lets it start the game.
    PlayerPrefs::SetInt("Mode", 2);
    engine.LoadSceneNow(content::kPlayIndex);
    auto* connector = FindObjectOfType<game::RelayConnector>();
    ASSERT_NE(connector, nullptr);
    connector->localAddress = "192.0.2.1";  // a documentation address no interface here has
    LogCapture log;
    StepSeconds(0.5f);
    EXPECT_TRUE(log.HasError("could not start"));
    ASSERT_EQ(Scene(), content::kMenuIndex);
    ASSERT_TRUE(Shown("AvisoErro"));
    auto* text = GameObject::Find("AvisoErroTexto")->GetComponent<ui::Text>();
    EXPECT_NE(text->text.find("Não foi possível iniciar o jogo local"), std::string::npos);
    EXPECT_TRUE(PlayerPrefs::GetString("error", "").empty());  // shown once, not on every visit
    ASSERT_TRUE(ui::Tap("FecharAviso"));
    Step();
    EXPECT_FALSE(Shown("AvisoErro"));
    engine.LoadSceneNow(content::kMenuIndex);
    Step(2);
    EXPECT_FALSE(Shown("AvisoErro"));
}

// A town data file that is missing, and a scene that cannot be opened: the player reads why.
TEST_F(PlayTest, AMissingTownFileAndAnUnknownSceneAreToldOnScreen) {
    ASSERT_FALSE(content::Bikes().empty());  // read before the data folder goes missing
    // A folder with nothing in it stands in for the data folder, so the load runs normally up to
    // the point where town.json is not found.
    std::string empty = ::testing::TempDir() + "moto_no_data";
    std::filesystem::create_directories(empty);
    ::setenv("MOTO_DATA_DIR", empty.c_str(), 1);
    LogCapture log;
    PlayerPrefs::SetInt("Mode", 2);
    engine.LoadSceneNow(content::kPlayIndex);
    Step(2);
    ::unsetenv("MOTO_DATA_DIR");
    EXPECT_TRUE(log.HasError("no town was built"));
    ASSERT_TRUE(Shown("AvisoErro"));
    // Finds the label anew on each call, so the same lambda reads the first notice and later the
    // one that replaces it.
    auto text = [] { return GameObject::Find("AvisoErroTexto")->GetComponent<ui::Text>()->text; };
    EXPECT_NE(text().find("town.json"), std::string::npos);
    ASSERT_TRUE(ui::Tap("FecharAviso"));
    Step();
    EXPECT_FALSE(Shown("AvisoErro"));

    // The request is carried out during the next step. As the name is unknown, the play scene has
    // to stay open with the notice over it.
    SceneManager::LoadScene("CenaQueNaoExiste");
    Step();
    EXPECT_EQ(Scene(), content::kPlayIndex);
    ASSERT_TRUE(Shown("AvisoErro"));
    EXPECT_NE(text().find("Não foi possível abrir"), std::string::npos);
}

// A build without online play (the browser): the online modes say why on the menu's shared
// notice and start nothing; the menu's online button says the same; riding alone is untouched.
TEST_F(PlayTest, WithoutOnlinePlayTheOnlineModesAndButtonTellThePlayerInsteadOfConnecting) {
    // The flag is static and would outlast this test. The destructor puts it back even when a
    // failed ASSERT returns early, and `was` is initialised before the constructor body changes
    // the flag.
    struct OnlineOff {
        bool was = game::RelayConnector::onlineAvailable;
        OnlineOff() { game::RelayConnector::onlineAvailable = false; }
        ~OnlineOff() { game::RelayConnector::onlineAvailable = was; }
    } off;
    const std::string expected = game::RelayConnector::kOnlineUnavailableText;
    auto text = [](const char* name) { return GameObject::Find(name)->GetComponent<ui::Text>()->text; };
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(OpenPlay(mode), nullptr);
        ASSERT_EQ(Scene(), content::kMenuIndex);
        // Back in the menu there is no manager at all, unlike the unknown modes, which stay in the
        // play scene with an idle one.
        EXPECT_EQ(net::NetworkManager::Singleton(), nullptr);
        ASSERT_TRUE(Shown("AvisoErro"));
        EXPECT_EQ(text("AvisoErroTexto"), expected);
        EXPECT_TRUE(PlayerPrefs::GetString("error", "").empty());
        ASSERT_TRUE(ui::Tap("FecharAviso"));
        Step();
        EXPECT_FALSE(Shown("AvisoErro"));
    }
    // The menu's online button opens no lobby page: the notice, under a title of its own.
    LogCapture log;
    ASSERT_TRUE(ui::Tap("Online"));
    Step();
    EXPECT_FALSE(Shown("PainelOnline"));
    ASSERT_TRUE(Shown("AvisoErro"));
    EXPECT_EQ(text("AvisoErroTexto"), expected);
    EXPECT_EQ(text("AvisoErroTitulo"), "Jogo online");
    EXPECT_FALSE(log.HasError("Shown to the player"));  // a notice, not a fault
    EXPECT_TRUE(log.HasLog("Jogo online"));
    ASSERT_TRUE(ui::Tap("FecharAviso"));
    Step();
    EXPECT_FALSE(Shown("AvisoErro"));
    // The next failure gets the panel's own title back.
    game::ErrorNotice::Post("falhou");
    Step();
    EXPECT_TRUE(Shown("AvisoErro"));
    EXPECT_EQ(text("AvisoErroTexto"), "falhou");
    EXPECT_EQ(text("AvisoErroTitulo"), "Algo deu errado");
    ASSERT_TRUE(ui::Tap("FecharAviso"));
    // Riding alone still rides, without a chat panel (nobody to chat with) over the controls.
    EXPECT_NE(OpenPlay(2), nullptr);
    EXPECT_TRUE(Manager()->IsHost());
    EXPECT_FALSE(Shown("Chat"));
}

TEST_F(PlayTest, UnknownModesStartNothing) {
    // The values on either side of the modes in use, 0 to 2.
    for (int mode : {3, -1}) {
        SCOPED_TRACE(mode);
        LogCapture log;
        EXPECT_EQ(OpenPlay(mode), nullptr);
        ASSERT_NE(Manager(), nullptr);
        EXPECT_FALSE(Manager()->IsListening());
        EXPECT_FALSE(log.HasError());
        EXPECT_FALSE(Shown("Conectando"));
        EXPECT_EQ(Scene(), content::kPlayIndex);
    }
}

// The argument is the fallback port. 31000 is taken as it stands, and 0 is accepted as a real
// value, not read as unset. 70000 is above 65535, the highest port number, so it gives an error
// and the fallback 27015; an unset variable gives the fallback too.
TEST_F(PlayTest, LocalPortComesFromTheEnvironment) {
    ::setenv("MOTO_LOCAL_PORT", "31000", 1);
    EXPECT_EQ(game::RelayConnector::LocalPortFromEnvironment(27015), 31000);
    ::setenv("MOTO_LOCAL_PORT", "0", 1);
    EXPECT_EQ(game::RelayConnector::LocalPortFromEnvironment(27015), 0);
    ::setenv("MOTO_LOCAL_PORT", "70000", 1);
    LogCapture log;
    EXPECT_EQ(game::RelayConnector::LocalPortFromEnvironment(27015), 27015);
    EXPECT_TRUE(log.HasError("MOTO_LOCAL_PORT"));
    ::unsetenv("MOTO_LOCAL_PORT");
    EXPECT_EQ(game::RelayConnector::LocalPortFromEnvironment(27015), 27015);
}

TEST_F(PlayTest, RespawnMovesTheBikeToTheSpawnPointKeepingItsSpeedAndHeading) {
    game::MotoController* m = OpenPlay(2);
    ASSERT_NE(m, nullptr);
    auto* menu = FindObjectOfType<game::OptionsMenu>(true);
    ASSERT_NE(menu, nullptr);
    StepSeconds(2.5f);
    m->rb->setVelocity(m->transform()->forward() * 8);
    // The step lets physics take up the new velocity. Speed and rotation are read after it, so
    // they are what the bike has right before the respawn.
    Step();
    Vector3 v = m->rb->velocity();
    Quaternion q = m->transform()->rotation();
    menu->Respawn(0);
    Vector3 p0 = game::PlayerSpawner::spawners[0]->transform()->position();
    EXPECT_LT((m->transform()->position() - p0).magnitude(), 0.01f);
    EXPECT_LT((m->rb->velocity() - v).magnitude(), 0.01f);
    // The dot product of two unit quaternions is the cosine of half the angle between them, so
    // 0.9999 allows a turn of about 1.6 degrees.
    EXPECT_GT(Quaternion::Dot(m->transform()->rotation(), q), 0.9999f);
    // The wheels came along.
    auto* wheel = m->transform()->Find("FrontPhysicsWheel");
    ASSERT_NE(wheel, nullptr);
    EXPECT_LT((wheel->position() - p0).magnitude(), 2.0f);

    LogCapture log;
    // The first index past the end and the one below zero: both have to be refused with an error
    // and leave the bike at point 0.
    menu->Respawn(static_cast<int>(game::PlayerSpawner::spawners.size()));
    menu->Respawn(-1);
    EXPECT_EQ(log.Count(LogLevel::Error, "is not a spawn point"), 2);
    EXPECT_LT((m->transform()->position() - p0).magnitude(), 0.5f);
}

TEST_F(PlayTest, RenderDistanceIsClampedStoredAndAppliedToTheMainCamera) {
    ASSERT_NE(OpenPlay(2), nullptr);
    ASSERT_TRUE(ui::Tap("Opcoes"));
    Step();
    auto* slider = GameObject::Find("DistanciaVisao")->GetComponent<ui::Slider>();
    auto* settings = FindObjectOfType<game::PlayerSettings>();
    EXPECT_EQ(settings->GetRenderDistance(), 1000);  // none stored
    EXPECT_EQ(slider->value(), 1000);
    struct Case {
        float in, out;
    };
    // Below the range, above it and inside it: 50 rises to 100, 5000 drops to 1000, 420 stays. The
    // 420 comes last because the NaN check below expects to find it still stored.
    for (Case c : {Case{50, 100}, Case{5000, 1000}, Case{420, 420}}) {
        settings->OnRenderDistanceChanged(c.in);
        // The default of -1 lies outside the range, so a value that was not stored cannot pass.
        EXPECT_EQ(PlayerPrefs::GetFloat("RenderDistance", -1), c.out) << c.in;
        EXPECT_EQ(Camera::main()->farClipPlane, c.out) << c.in;
    }
    LogCapture log;
    // NaN compares false with both limits, so comparing alone would let it through; it has to be
    // refused and the stored 420 kept.
    settings->OnRenderDistanceChanged(std::nanf(""));
    EXPECT_TRUE(log.HasError("Render distance"));
    EXPECT_EQ(PlayerPrefs::GetFloat("RenderDistance", -1), 420);
    ASSERT_TRUE(ui::SetSliderValue("DistanciaVisao", 250));
    EXPECT_EQ(PlayerPrefs::GetFloat("RenderDistance", -1), 250);
}

TEST_F(PlayTest, VolumeGoesToTheMixerUnchangedAndSetModeNeedsTheLocalBike) {
    LogCapture log;
    GameObject* holder = GameObject::Create("Options");  // before any bike exists
    auto* menu = holder->AddComponent<game::OptionsMenu>();
    menu->SetMode(false);
    EXPECT_TRUE(log.HasError("no local bike"));
    ASSERT_NE(OpenPlay(2), nullptr);
    ASSERT_TRUE(ui::Tap("Opcoes"));
    ASSERT_TRUE(ui::SetSliderValue("Volume", -20));
    // Starts at a value other than the expected -20, so the check passes only if GetFloat filled
    // it in.
    float db = 0;
    ASSERT_TRUE(engine.module<AudioModule>().mainMixer()->GetFloat("Volume", db));
    EXPECT_EQ(db, -20);
    ASSERT_TRUE(ui::Tap("ModoSetas"));
    // Each default is the opposite of the value expected, so a tap that stores nothing fails the
    // check.
    EXPECT_EQ(PlayerPrefs::GetInt("jm", 1), 0);
    ASSERT_TRUE(ui::Tap("ModoJoystick"));
    EXPECT_EQ(PlayerPrefs::GetInt("jm", 0), 1);
}

TEST_F(PlayTest, ShadowsSwitchBetweenSoftAndNone) {
    ASSERT_NE(OpenPlay(2), nullptr);
    ASSERT_TRUE(ui::Tap("Opcoes"));
    auto* sun = GameObject::Find("Sun")->GetComponent<Light>();
    // None comes first, so the Soft seen afterwards is the work of the second button and not a
    // starting value.
    ASSERT_TRUE(ui::Tap("SombrasNao"));
    EXPECT_EQ(sun->shadows, LightShadows::None);
    ASSERT_TRUE(ui::Tap("SombrasSim"));
    EXPECT_EQ(sun->shadows, LightShadows::Soft);
}

TEST(RidingHud, ShowsWholeKilometresPerHour) {
    // Metres per second times 3.6, rounded to the nearest whole: 21.67 gives 78.01 and shows 78,
    // 0.13 gives 0.468 and shows 0, 0.14 gives 0.504 and shows 1. Negative speeds and NaN show 0,
    // and huge ones stop at 9999.
    const std::pair<float, int> cases[] = {{0, 0},  {21.67f, 78}, {0.13f, 0},  {0.14f, 1},
                                           {-3, 0}, {NAN, 0},     {1e9f, 9999}};
    for (auto [metresPerSecond, shown] : cases)
        EXPECT_EQ(game::RidingHud::KilometresPerHour(metresPerSecond), shown) << metresPerSecond;
}

// The readout under the bike: its speed, its gear and the stored money in the garage's format.
TEST_F(PlayTest, TheRidingReadoutShowsSpeedGearAndMoney) {
    PlayerPrefs::SetFloat("Money", 12.345f);
    game::MotoController* m = OpenPlay(2);
    ASSERT_NE(m, nullptr);
    auto text = [](const char* name) { return GameObject::Find(name)->GetComponent<ui::Text>()->text; };
    Step(2);
    EXPECT_EQ(text("Dinheiro"), "R$ 12,35");  // the riding readout's money line
    EXPECT_EQ(text("HudMarcha"), std::to_string(m->currGear()));
    m->rb->setVelocity(m->transform()->forward() * 20);
    Step();
    // The expected text comes from the bike's speed after the step, not from the 20 set above,
    // since the step may change it. The next check rules out that both merely agree on 0.
    EXPECT_EQ(text("HudVelocidade"), std::to_string(game::RidingHud::KilometresPerHour(m->GetSpeed())));
    EXPECT_NE(text("HudVelocidade"), "0");
}

// Each group of the options marks the choice in force, and only that one.
TEST_F(PlayTest, TheOptionsMarkTheActiveChoiceOfEachGroup) {
    ASSERT_NE(OpenPlay(2), nullptr);
    ASSERT_TRUE(ui::Tap("Opcoes"));
    auto marked = [](const char* name) {
        return GameObject::Find(name)->GetComponent<ui::Button>()->selected;
    };
    struct Case {
        const char* tap;
        std::vector<const char*> on, off;
    };
    const Case cases[] = {
        {"Baixa", {"Baixa"}, {"Alta", "Media"}},        {"Alta", {"Alta"}, {"Media", "Baixa"}},
        {"SombrasNao", {"SombrasNao"}, {"SombrasSim"}}, {"SombrasSim", {"SombrasSim"}, {"SombrasNao"}},
        {"ModoSetas", {"ModoSetas"}, {"ModoJoystick"}}, {"ModoJoystick", {"ModoJoystick"}, {"ModoSetas"}},
    };
    // The cases run in order in one scene, so the second of each pair has to clear the mark the
    // first one set, as Alta does after Baixa.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tap);
        ASSERT_TRUE(ui::Tap(c.tap));
        Step();
        for (const char* n : c.on) EXPECT_TRUE(marked(n)) << n;
        for (const char* n : c.off) EXPECT_FALSE(marked(n)) << n;
    }
}

}  // namespace
}  // namespace shelltest

namespace shelltest {
namespace {

// The game keeps running when progress stops being stored, and says so on screen.
TEST_F(PlayTest, AStoreThatRefusesWritesShowsThatProgressIsNotSaved) {
    OpenPlay(2);
    Step(2);
    // Find passes over inactive objects, so null here means that the box is hidden.
    EXPECT_EQ(GameObject::Find("AvisoSalvar"), nullptr);
    // Swaps the store under the running game for one in memory that refuses writes. The test
    // itself writes nothing afterwards, so the game has to notice within the two steps.
    PlayerPrefs::Open(":memory:", {.readOnly = true});
    Step(2);
    EXPECT_NE(GameObject::Find("AvisoSalvar"), nullptr);
    EXPECT_NE(GameObject::Find("Network"), nullptr);  // the game goes on
}

}  // namespace
}  // namespace shelltest
