// Online play between separate game processes through a real moto-services process on the
// loopback address: the lobby browser, a host and two clients that see each other's bikes,
// names, chat lines and crashes, the host leaving, and a join to a lobby that is gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/UiFactory.h"
#include "game/multiplayer/MultiplayerManager.h"
#include "game/multiplayer/RelayConnector.h"
#include "game/multiplayer/ServerPanelManager.h"
#include "game/multiplayer/ServicesPoll.h"
#include "net/NetworkManager.h"
#include "net/NetworkTransport.h"
#include "net/protocol/Protocol.h"
#include "services/client/RelayGlue.h"
#include "services/client/ServicesClient.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// How many times `what` occurs in `text` (overlapping ones counted).
size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A child process with its output in a file.
struct Process {
    pid_t pid = -1;
    fs::path log;

    Process(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            fs::path logFile)
        : log(std::move(logFile)) {
        std::vector<std::string> envStrings;
        for (char** e = environ; *e; ++e) {
            std::string kv = *e;
            if (!env.count(kv.substr(0, kv.find('=')))) envStrings.push_back(kv);
        }
        for (auto& [k, v] : env) envStrings.push_back(k + "=" + v);
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (auto& e : envStrings) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&fa, 1, 2);
        if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Process() { Stop(); }
    // Waits for the end; false when it did not end within `seconds` (then it is killed).
    bool Wait(double seconds) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid > 0) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
            if (std::chrono::steady_clock::now() > until) {
                Stop();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }
    // Ends it at once, as a crash or a flat battery would: it says goodbye to no one.
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        for (int i = 0; i < 40; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

std::vector<json> Report(const fs::path& p) {
    std::vector<json> lines;
    std::ifstream in(p);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(json::parse(l));
    return lines;
}

// The first node named `name` in a UI dump, or null.
const json* FindNode(const json& node, const std::string& name) {
    if (node.is_object() && node.value("name", "") == name) return &node;
    const json* children = nullptr;
    if (node.is_object() && node.contains("children")) children = &node["children"];
    if (node.is_object() && node.contains("canvases")) children = &node["canvases"];
    if (children)
        for (const json& c : *children)
            if (const json* f = FindNode(c, name)) return f;
    return nullptr;
}

struct Online : ::testing::Test {
    fs::path dir;
    std::unique_ptr<Process> services;
    std::string url;
    std::vector<std::unique_ptr<Process>> games;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("moto-online-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::string> args{
            MOTO_BIN_DIR "/moto-services", "--listen", "127.0.0.1:0", "--relay-port", "0", "--secret-file",
            (dir / "secret").string()};
        for (const auto& f : ServicesFlags()) args.push_back(f);
        services =
            std::make_unique<Process>(args, std::map<std::string, std::string>{}, dir / "services.log");
        std::regex ready("ready http=([0-9.]+:[0-9]+)");
        for (int i = 0; i < 100 && url.empty(); ++i) {
            std::smatch m;
            std::string text = ReadFile(dir / "services.log");
            if (std::regex_search(text, m, ready))
                url = "http://" + m[1].str();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ASSERT_FALSE(url.empty()) << ReadFile(dir / "services.log");
    }
    // More flags for moto-services.
    virtual std::vector<std::string> ServicesFlags() const { return {}; }
    void TearDown() override {
        games.clear();
        services.reset();
        if (!HasFailure()) fs::remove_all(dir);
    }

    // A headless game at the clock's pace, named `who` (its files are who.*).
    Process& Game(const std::string& who, std::vector<std::string> args, const std::string& script = "") {
        std::vector<std::string> a = {MOTO_BIN_DIR "/moto",
                                      "--headless",
                                      "--realtime",
                                      "--seed",
                                      "7",
                                      "--prefs",
                                      (dir / (who + ".sqlite")).string()};
        if (!script.empty()) {
            std::ofstream(dir / (who + ".txt")) << script;
            a.insert(a.end(), {"--script", (dir / (who + ".txt")).string()});
        }
        a.insert(a.end(), args.begin(), args.end());
        games.push_back(
            std::make_unique<Process>(a,
                                      std::map<std::string, std::string>{{"MOTO_SERVICES_URL", url},
                                                                         {"MOTO_LOCAL_PORT", "0"},
                                                                         {"ALSOFT_DRIVERS", "null"},
                                                                         {"MOTO_URL_OPENER", "true"}},
                                      dir / (who + ".log")));
        return *games.back();
    }
    std::vector<std::string> Rider(const std::string& who, const std::string& name, int mode, float seconds) {
        return {"--scene",        "2",
                "--pref-string",  "playername=" + name,
                "--pref-int",     "Mode=" + std::to_string(mode),
                "--pref-int",     "jm=0",
                "--report",       (dir / (who + ".jsonl")).string(),
                "--report-every", "0.25",
                "--seconds",      std::to_string(seconds)};
    }
    // The id of the newest listed lobby named `name`, waiting up to `seconds`.
    std::string WaitForLobby(const std::string& name, double seconds = 20) {
        services::ServicesClient client({url, 3000});
        EXPECT_TRUE(client.Wait(client.SignInAnonymously()));
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            services::QueryOptions q;
            auto t = client.QueryLobbies(q);
            if (client.Wait(t) && t.ok())
                for (const auto& l : t.value().results)
                    if (l.name == name) return l.id;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return {};
    }
    std::string Prefs(const std::string& who) {
        std::string out;
        FILE* p = popen(
            (std::string(MOTO_BIN_DIR "/moto --dump-prefs --prefs ") + (dir / (who + ".sqlite")).string())
                .c_str(),
            "r");
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
        return out;
    }
};

bool SeesPlayer(const json& line, const std::string& name) {
    for (const json& p : line["players"])
        if (p["name"] == name && p["plate"] == name) return true;
    return false;
}

bool ChatHas(const json& line, const std::string& text) {
    for (const json& c : line["chat"])
        if (c == text) return true;
    return false;
}

TEST_F(Online, AHostAndTwoClientsSeeEachOtherTheirNamesChatAndACrash) {
    Process& host = Game(
        "host",
        [&] {
            auto a = Rider("host", "Ana", 0, 42);
            a.insert(a.end(), {"--pref-string", "LobbyName=Sala3"});
            return a;
        }(),
        "24 type ChatTexto ola de Ana\n24.2 tap Enviar\n");
    const std::string id = WaitForLobby("Sala3");
    ASSERT_FALSE(id.empty()) << ReadFile(dir / "host.log");

    auto client = [&](const std::string& who, const std::string& name,
                      const std::string& script) -> Process& {
        auto a = Rider(who, name, 1, 30);
        a.insert(a.end(), {"--pref-string", "ID=" + id});
        return Game(who, a, script);
    };
    // Bia rides and chats; Caio pulls a wheelie until he is thrown off, then gets back on.
    Process& bia = client(
        "bia", "Bia", "3 press Forward\n7 release Forward\n12 type ChatTexto oi de Bia\n12.2 tap Enviar\n");
    Process& caio =
        client("caio", "Caio",
               "5 press Forward\n6 press Wheelie\n10 release Wheelie\n10 release Forward\n16 tap Respawn\n");

    // The lobby browser of a fourth player, once both clients are in.
    std::this_thread::sleep_for(std::chrono::seconds(6));
    Process& browser =
        Game("browser",
             {"--scene", "1", "--dump-ui", (dir / "browser.json").string(), "--at", "6", "--seconds", "6.5"},
             "1 tap Online\n");
    ASSERT_TRUE(browser.Wait(30));
    ASSERT_TRUE(bia.Wait(60));
    ASSERT_TRUE(caio.Wait(60));
    ASSERT_TRUE(host.Wait(60));

    const json ui = json::parse(ReadFile(dir / "browser.json"));
    const json* row = FindNode(ui, "Sala:Sala3");
    ASSERT_NE(row, nullptr) << ReadFile(dir / "browser.log");
    const json* count = FindNode(*row, "JogadoresSala");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ((*count)["text"], "3/5");
    EXPECT_NE(FindNode(*row, "Android"), nullptr);
    EXPECT_EQ(FindNode(*row, "IOS"), nullptr);

    const auto hostLines = Report(dir / "host.jsonl");
    const auto biaLines = Report(dir / "bia.jsonl");
    const auto caioLines = Report(dir / "caio.jsonl");
    ASSERT_FALSE(hostLines.empty());
    ASSERT_FALSE(biaLines.empty());
    ASSERT_FALSE(caioLines.empty());
    auto any = [](const std::vector<json>& lines, const std::function<bool(const json&)>& f) {
        for (const json& l : lines)
            if (f(l)) return true;
        return false;
    };
    // Every player sees the other two bikes with their name plates.
    EXPECT_TRUE(any(hostLines, [](const json& l) { return SeesPlayer(l, "Bia") && SeesPlayer(l, "Caio"); }));
    EXPECT_TRUE(any(biaLines, [](const json& l) { return SeesPlayer(l, "Ana") && SeesPlayer(l, "Caio"); }));
    EXPECT_TRUE(any(caioLines, [](const json& l) { return SeesPlayer(l, "Ana") && SeesPlayer(l, "Bia"); }));
    // Chat lines arrive everywhere with the sender's name.
    for (const auto* lines : {&hostLines, &biaLines, &caioLines}) {
        EXPECT_TRUE(any(*lines, [](const json& l) { return ChatHas(l, "Bia: oi de Bia"); }));
        EXPECT_TRUE(any(*lines, [](const json& l) { return ChatHas(l, "Ana: ola de Ana"); }));
    }
    // Caio's fall and his return are seen by the others.
    for (const auto* lines : {&hostLines, &biaLines}) {
        size_t fell = 0, back = 0;
        for (size_t i = 0; i < lines->size(); ++i)
            for (const json& p : (*lines)[i]["players"])
                if (p["name"] == "Caio") {
                    if (p["dislodged"] == true && !fell) fell = i;
                    if (p["dislodged"] == false && fell && !back) back = i;
                }
        EXPECT_GT(fell, 0u);
        EXPECT_GT(back, fell);
    }
}

TEST_F(Online, WhenTheHostLeavesItsClientsGoToTheMenuWithTheMessage) {
    Process& host = Game("host", [&] {
        auto a = Rider("host", "Ana", 0, 12);
        a.insert(a.end(), {"--pref-string", "LobbyName=Curta"});
        return a;
    }());
    const std::string id = WaitForLobby("Curta");
    ASSERT_FALSE(id.empty()) << ReadFile(dir / "host.log");
    auto a = Rider("bia", "Bia", 1, 20);
    a.insert(a.end(), {"--pref-string", "ID=" + id, "--dump-ui", (dir / "bia.json").string(), "--at", "19"});
    Process& bia = Game("bia", a);
    ASSERT_TRUE(host.Wait(40));
    ASSERT_TRUE(bia.Wait(40));
    // Bia was in the game, then the menu shows why it ended.
    EXPECT_TRUE(SeesPlayer(Report(dir / "bia.jsonl").back(), "Ana"));
    const json ui = json::parse(ReadFile(dir / "bia.json"));
    const json* notice = FindNode(ui, "AvisoErroTexto");
    ASSERT_NE(notice, nullptr) << ReadFile(dir / "bia.log");
    EXPECT_EQ((*notice)["text"], "O Host fechou o servidor.");
    EXPECT_NE(FindNode(ui, "Garagem"), nullptr);
    // Shown once: the stored message is cleared as the notice shows it, not on every menu visit.
    EXPECT_EQ(Prefs("bia").find("O Host fechou o servidor."), std::string::npos);
}

// The relay here lets a host stay alone and silent for 5 s only.
struct OnlineShortAlone : Online {
    std::vector<std::string> ServicesFlags() const override {
        return {"--relay-alone-ms", "5000", "--relay-idle-ms", "3000"};
    }
};

// A host that waits for players for several times the relay's alone limit keeps its allocation
// and its lobby (no new ride), and the player who joins then sees it and is seen.
TEST_F(OnlineShortAlone, AHostWaitingLongerThanTheAloneLimitKeepsItsLobbyAndAPlayerStillJoins) {
    Process& host = Game("host", [&] {
        auto a = Rider("host", "Ana", 0, 34);
        a.insert(a.end(), {"--pref-string", "LobbyName=Espera"});
        return a;
    }());
    const std::string id = WaitForLobby("Espera");
    ASSERT_FALSE(id.empty()) << ReadFile(dir / "host.log");
    std::this_thread::sleep_for(std::chrono::seconds(14));  // nearly three alone limits
    EXPECT_EQ(WaitForLobby("Espera"), id) << "the host started over\n" << ReadFile(dir / "host.log");
    auto a = Rider("bia", "Bia", 1, 12);
    a.insert(a.end(), {"--pref-string", "ID=" + id});
    Process& bia = Game("bia", a);
    ASSERT_TRUE(bia.Wait(40));
    ASSERT_TRUE(host.Wait(40));

    const auto hostLines = Report(dir / "host.jsonl"), biaLines = Report(dir / "bia.jsonl");
    auto any = [](const std::vector<json>& lines, const std::string& name) {
        return std::any_of(lines.begin(), lines.end(), [&](const json& l) { return SeesPlayer(l, name); });
    };
    EXPECT_TRUE(any(hostLines, "Bia")) << ReadFile(dir / "host.log");
    EXPECT_TRUE(any(biaLines, "Ana")) << ReadFile(dir / "bia.log");
    const std::string services = ReadFile(dir / "services.log");
    EXPECT_EQ(services.find("relay released"), std::string::npos) << services;
    size_t allocations = 0;
    for (size_t at = 0; (at = services.find("allocation created", at)) != std::string::npos; ++at)
        ++allocations;
    EXPECT_EQ(allocations, 1u) << services;
    EXPECT_EQ(ReadFile(dir / "host.log").find("Leaving"), std::string::npos);
}

// A lobby member's connection to the host through the relay, in this process, with the hello
// it is given: what the host answers to a member that names someone else.
struct RelayPeer {
    std::unique_ptr<engine::Engine> engine = std::make_unique<engine::Engine>();
    net::NetworkManager* manager = nullptr;

    explicit RelayPeer(const services::Allocation& joined) {
        engine::Engine::Scope scope(*engine);
        auto* go = engine::GameObject::Create("Forger");
        auto* transport = go->AddComponent<net::NetworkTransport>();
        transport->relayHooksFactory = services::MakeRelayHooks;
        auto data = net::RelayServerData::FromAllocation(services::ToNetAllocation(joined), "dtls");
        if (data) transport->SetRelayServerData(*data);
        manager = go->AddComponent<net::NetworkManager>();
    }
    // Connects with `hello`; the reason the host gave when it ended the connection (0: still in
    // after `seconds`).
    uint32_t Try(std::vector<uint8_t> hello, double seconds = 15) {
        engine::Engine::Scope scope(*engine);
        manager->connectionData = std::move(hello);
        if (!manager->StartClient()) return ~0u;
        bool wasConnected = false;
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until && manager->IsListening()) {
            engine->Frame(1.0f / 60);
            wasConnected |= manager->IsConnectedClient();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        const uint32_t reason = manager->IsListening() ? 0 : manager->lastDisconnectReason();
        if (manager->IsListening()) manager->Shutdown();
        for (int i = 0; i < 30; ++i) engine->Frame(1.0f / 60);
        return wasConnected && reason == 0 ? 0 : reason;
    }
};

// A member that names another member in its hello (with its own ticket, or none) is refused and
// the refusal logged, so it can neither keep that member out nor free that member's seat; one
// that has left the lobby is put out again though its ticket is good; an honest member gets in,
// and when it is dropped its own seat is free again.
TEST_F(Online, ADroppedPlayersLobbySeatIsFreeAgainAndNoMemberCanNameAnother) {
    Process& host = Game("host", [&] {
        auto a = Rider("host", "Ana", 0, 60);
        a.insert(a.end(), {"--pref-string", "LobbyName=Vaga"});
        return a;
    }());
    const std::string id = WaitForLobby("Vaga");
    ASSERT_FALSE(id.empty()) << ReadFile(dir / "host.log");

    // Caio is a member who has not connected yet; the forger is a member too, with its own ticket.
    services::ServicesClient caio({url, 3000}), forger({url, 3000});
    ASSERT_TRUE(caio.Wait(caio.SignInAnonymously()));
    ASSERT_TRUE(forger.Wait(forger.SignInAnonymously()));
    auto caioIn = caio.JoinLobbyById(id);
    ASSERT_TRUE(caio.Wait(caioIn) && caioIn.ok());
    auto forgerIn = forger.JoinLobbyById(id);
    ASSERT_TRUE(forger.Wait(forgerIn) && forgerIn.ok());
    const std::string ownTicket = forgerIn.value().ticket;
    ASSERT_FALSE(ownTicket.empty());
    auto relay = forger.JoinAllocation(forgerIn.value().data.at("START_KEY").value);
    ASSERT_TRUE(forger.Wait(relay) && relay.ok());
    {
        RelayPeer peer(relay.value());
        const std::string named = caio.PlayerId();
        const auto refused = static_cast<uint32_t>(net::DisconnectReason::Refused);
        EXPECT_EQ(peer.Try({named.begin(), named.end()}), refused);                       // no ticket at all
        EXPECT_EQ(peer.Try(game::RelayConnector::SeatHello(named, ownTicket)), refused);  // its own
        EXPECT_EQ(peer.Try(game::RelayConnector::SeatHello(named, std::string(43, 'A'))), refused);
        // Its own ticket is still good once it has left the lobby, but the host, asking the
        // services, finds it holds no seat and puts it out.
        auto gone = forger.RemovePlayer(id, forger.PlayerId());
        ASSERT_TRUE(forger.Wait(gone) && gone.ok());
        EXPECT_EQ(peer.Try(game::RelayConnector::SeatHello(forger.PlayerId(), ownTicket)), refused);
    }
    const std::string hostLog = ReadFile(dir / "host.log");
    EXPECT_NE(hostLog.find("names lobby player " + caio.PlayerId() + " without a membership ticket"),
              std::string::npos)
        << hostLog;
    EXPECT_EQ(Occurrences(hostLog, "its membership ticket is not lobby player " + caio.PlayerId() + "'s"), 2u)
        << hostLog;
    EXPECT_NE(hostLog.find("lobby player " + forger.PlayerId() + " is no longer a member of the lobby"),
              std::string::npos)
        << hostLog;
    EXPECT_EQ(hostLog.find(ownTicket), std::string::npos) << "the host's log holds a ticket";

    // An honest member gets in.
    auto a = Rider("bia", "Bia", 1, 60);
    a.insert(a.end(), {"--pref-string", "ID=" + id});
    Process& bia = Game("bia", a);
    // The lobby's players once they are `count`, waiting up to `seconds`.
    services::ServicesClient client({url, 3000});
    ASSERT_TRUE(client.Wait(client.SignInAnonymously()));
    auto playersBecome = [&](size_t count, double seconds) -> std::vector<services::LobbyPlayer> {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            auto t = client.QueryLobbies(services::QueryOptions{});
            if (client.Wait(t) && t.ok())
                for (const auto& l : t.value().results)
                    if (l.id == id && l.players.size() == count) return l.players;
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return {};
    };
    ASSERT_FALSE(playersBecome(3, 20).empty()) << ReadFile(dir / "bia.log");
    auto hostSeesBia = [&] {
        auto lines = Report(dir / "host.jsonl");
        return !lines.empty() && SeesPlayer(lines.back(), "Bia");
    };
    for (int i = 0; i < 80 && !hostSeesBia(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    ASSERT_TRUE(hostSeesBia()) << ReadFile(dir / "host.log");
    // Gone without a word (no leave procedure): the host drops it and gives its seat back, and
    // Caio, whom the forger named, keeps his.
    bia.Kill();
    const auto left = playersBecome(2, 25);
    EXPECT_FALSE(left.empty()) << ReadFile(dir / "host.log");
    EXPECT_TRUE(std::any_of(left.begin(), left.end(),
                            [&](const services::LobbyPlayer& p) { return p.id == caio.PlayerId(); }));
    const std::string log = ReadFile(dir / "host.log");
    EXPECT_EQ(Occurrences(log, "its lobby seat is free again"), 1u) << log;
    host.Stop();
}

TEST_F(Online, JoiningALobbyThatIsGoneEndsOnTheMenuWithTheMessage) {
    services::ServicesClient owner({url, 3000});
    ASSERT_TRUE(owner.Wait(owner.SignInAnonymously()));
    auto made = owner.CreateLobby("Fechada", 4);
    ASSERT_TRUE(owner.Wait(made) && made.ok());
    ASSERT_TRUE(owner.Wait(owner.DeleteLobby(made.value().id)));

    auto a = Rider("bia", "Bia", 1, 16);
    a.insert(a.end(), {"--pref-string", "ID=" + made.value().id, "--dump-ui", (dir / "bia.json").string(),
                       "--at", "15"});
    Process& bia = Game("bia", a);
    ASSERT_TRUE(bia.Wait(40));
    const std::string log = ReadFile(dir / "bia.log");
    // A few tries with growing waits, not a reload loop.
    EXPECT_EQ(Occurrences(log, "joining lobby: "), 4u) << log;
    const json ui = json::parse(ReadFile(dir / "bia.json"));
    const json* notice = FindNode(ui, "AvisoErroTexto");
    ASSERT_NE(notice, nullptr) << log;
    EXPECT_EQ((*notice)["text"].get<std::string>().rfind("Não foi possivel se conectar", 0), 0u);
    EXPECT_NE(FindNode(ui, "Garagem"), nullptr);
}

// The lobby browser's paging and failures, in this process against the services.
namespace pagetest {

using namespace engine;

struct Browser : Online {
    std::unique_ptr<Engine> engine;
    game::MultiplayerManager* page = nullptr;
    GameObject* content = nullptr;

    void SetUp() override {
        Online::SetUp();
        ::setenv("MOTO_SERVICES_URL", url.c_str(), 1);
        PlayerPrefs::Open(":memory:");
        engine = std::make_unique<Engine>();
        Engine::Scope scope(*engine);
        ui::Canvas* canvas = ui::CreateCanvas("Tela");
        content = GameObject::Create("Lista", canvas->transform());
        GameObject* logic = GameObject::Create("Menu");
        auto& client = game::ServicesPoll::Use();
        if (!client.IsSignedIn()) client.SignInAnonymously();
        page = logic->AddComponent<game::MultiplayerManager>();
        page->ContentParent = content;
        page->ServerPanelTemplate =
            Template{"Sala", [](GameObject& root) { root.AddComponent<game::ServerPanelManager>(); }};
        page->status = ui::CreateText(canvas->transform(), "Estado", "");
    }
    void TearDown() override {
        engine.reset();
        PlayerPrefs::Close();
        Online::TearDown();
    }
    void Frames(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            engine->Frame(1.0f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    int Rows() const { return static_cast<int>(content->transform()->childCount()); }
    std::string Status() const { return page->status->gameObject()->activeSelf() ? page->status->text : ""; }
};

TEST_F(Browser, PagesOfTenNewestFirstEndWithoutATokenAndFailuresSaySo) {
    // Thirteen lobbies, the oldest without a name of its own.
    std::vector<std::unique_ptr<services::ServicesClient>> hosts;
    for (int i = 0; i < 13; ++i) {
        hosts.push_back(
            std::make_unique<services::ServicesClient>(services::ServicesClient::Options{url, 3000}));
        ASSERT_TRUE(hosts.back()->Wait(hosts.back()->SignInAnonymously()));
        auto made = hosts.back()->CreateLobby(i == 0 ? "Error.Name.null" : "Sala" + std::to_string(i), 4);
        ASSERT_TRUE(hosts.back()->Wait(made) && made.ok());
    }
    Frames(3);  // the sign-in, the stale-lobby leave, then the first page
    ASSERT_EQ(Rows(), 10) << Status();
    EXPECT_EQ(content->transform()->GetChild(0)->gameObject()->name, "Sala:Sala12");
    EXPECT_EQ(Status(), "");
    {
        LogCapture log;
        page->Continue(0.05f);
        page->Continue(0.05f);  // a second scroll to the end while the page loads does nothing
        Frames(2.5f);
        EXPECT_EQ(log.Count(LogLevel::Info, "Completing"), 1);
    }
    EXPECT_EQ(Rows(), 12);  // the lobby named "Error.Name.null" stays out on every page
    ASSERT_TRUE(page->response);
    EXPECT_TRUE(page->response->continuationToken.empty());
    {
        // The last page had no continuation token: paging stops instead of starting over.
        LogCapture log;
        page->Continue(0.0f);
        Frames(2);
        EXPECT_EQ(log.Count(LogLevel::Info, "Completing"), 0);
        EXPECT_EQ(Rows(), 12);
    }

    // Without the services: a failed first page says so; it does not look like "no lobbies".
    services.reset();
    {
        LogCapture log;
        page->Refresh();
        Frames(7);
        EXPECT_TRUE(log.HasError("lobby query failed"));
    }
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Status().rfind("Não foi possível buscar as salas", 0), 0u) << Status();
}

// A host of another version would refuse this game's hello: its row says why instead of joining.
TEST_F(Browser, ARowOfAnotherVersionSaysWhyInsteadOfJoining) {
    const std::string ours = game::RelayConnector::AppVersion();
    struct Case {
        const char* what;
        std::optional<std::string> version;
        bool joins;
        bool outdatedNotice;  // this game is the older one
    };
    const Case cases[] = {
        {"same version", ours, true, false},
        {"no version given", std::nullopt, true, false},
        {"a newer host", "99.0.0", false, true},
        {"an older host", "1.0.0", false, false},
        {"a version that is not numbers", "beta", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::Scope scope(*engine);
        PlayerPrefs::SetInt("Mode", 7);
        PlayerPrefs::DeleteKey("ID");
        services::Lobby lobby;
        lobby.id = "lobby1";
        lobby.name = "Sala1";
        if (c.version) lobby.data["VERSION"] = {*c.version, services::DataObject::Visibility::Public};
        page->JoinLobby(lobby);
        EXPECT_EQ(PlayerPrefs::GetInt("Mode", 0), c.joins ? 1 : 7);
        EXPECT_EQ(PlayerPrefs::GetString("ID", ""), c.joins ? "lobby1" : "");
        EXPECT_EQ(PlayerPrefs::GetInt("message", 0), c.outdatedNotice ? 1 : 0);
        if (!c.joins && !c.outdatedNotice) EXPECT_EQ(Status(), "A sala Sala1 usa uma versão antiga do jogo.");
        PlayerPrefs::SetInt("message", 0);
    }
}

TEST(LobbyVersions, CompareNumberByNumber) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {{"1.1.0", "1.1.0", 0}, {"1.10.0", "1.9.2", 1}, {"1.0", "1.0.0", 0},
                          {"1.0.0", "1.1.0", -1}, {"2", "1.99", 1},     {"1.1.0-beta", "1.1.0", 1},
                          {"", "0", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(game::MultiplayerManager::CompareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(game::MultiplayerManager::CompareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

TEST(LobbyForm, NamesAreJudgedByWholeCharactersAndTheEndMarkIsNotStored) {
    const std::string mark = "\xE2\x80\x8B";
    struct Case {
        std::string displayed;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {"A" + mark, "A"},
        {"Sala_1:" + mark, "Sala_1:"},
        {"abcdefghijkl", "abcdefghijkl"},       // 12 without the mark
        {"abcdefghijkl" + mark, std::nullopt},  // 13 with it
        {"abcdefghijk" + mark, "abcdefghijk"},
        {"a", std::nullopt},           // too short
        {"a b" + mark, std::nullopt},  // space
        {"a-b" + mark, std::nullopt},  // hyphen
        {"\xC5\x81"
         "ab" +
             mark,
         std::nullopt},  // U+0141 is not "A"
        {"a\xC4\x8B"
         "b" +
             mark,
         std::nullopt},                    // U+010B is a letter beyond 'z', not the end mark
        {"a" + mark + "b", std::nullopt},  // the mark only at the end
        {mark + mark, std::nullopt},
        {"ab\xFF" + mark, std::nullopt},  // broken bytes
    };
    for (const Case& c : cases)
        EXPECT_EQ(game::MultiplayerManager::AcceptLobbyName(c.displayed), c.stored) << c.displayed;
    for (auto [text, n] : std::vector<std::pair<std::string, std::optional<int>>>{{"2", 2},
                                                                                  {"10", 10},
                                                                                  {"5", 5},
                                                                                  {"1", {}},
                                                                                  {"11", {}},
                                                                                  {"0", {}},
                                                                                  {"-3", {}},
                                                                                  {"5 ", {}},
                                                                                  {"", {}},
                                                                                  {"x", {}}})
        EXPECT_EQ(game::MultiplayerManager::AcceptPlayerCount(text), n) << text;
}

// The host's check of a hello, on hostile bytes too: only "<id>.<that id's ticket>" of a member
// other than the host, not connected yet, is let in; no reason ever shows the ticket.
TEST(LobbySeats, OnlyAHelloWithTheNamedPlayersOwnTicketGetsIn) {
    services::Lobby lobby;
    lobby.id = "0123456789abcdef01234567";
    lobby.hostKey = services::NewLobbyKey();
    const std::string host = "aaaaaaaaaaaaaaaaaaaaaaaa", bia = "bbbbbbbbbbbbbbbbbbbbbbbb",
                      caio = "cccccccccccccccccccccccc";
    const std::string biaTicket = services::MakeLobbyTicket(lobby.hostKey, lobby.id, bia);
    const std::string elsewhere = services::MakeLobbyTicket(lobby.hostKey, "fedcba9876543210fedcba98", bia);
    auto text = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    using game::RelayConnector;
    struct Case {
        std::vector<uint8_t> hello;
        const char* reason;  // a part of the refusal; null: approved
    };
    std::vector<uint8_t> binary(300, 0);
    binary[5] = '.';
    const Case cases[] = {
        {RelayConnector::SeatHello(bia, biaTicket), nullptr},
        {RelayConnector::SeatHello(caio, biaTicket), "is not lobby player cccc"},
        {RelayConnector::SeatHello(bia, elsewhere), "is not lobby player bbbb"},
        {RelayConnector::SeatHello(bia, biaTicket.substr(1)), "is not lobby player"},
        {RelayConnector::SeatHello(bia, biaTicket + "A"), "is not lobby player"},
        {RelayConnector::SeatHello(bia, biaTicket + "." + biaTicket), "is not lobby player"},
        {RelayConnector::SeatHello(bia, std::string(biaTicket.size(), '\0')), "is not lobby player"},
        {text(bia), "without a membership ticket"},
        {text(bia + "."), "without a membership ticket"},
        {RelayConnector::SeatHello(host, services::MakeLobbyTicket(lobby.hostKey, lobby.id, host)),
         "the host's own"},
        {text(""), "names no lobby player"},
        {text("." + biaTicket), "names no lobby player"},
        {RelayConnector::SeatHello("bia bia", biaTicket), "names no lobby player"},
        {RelayConnector::SeatHello(bia + "\n", biaTicket), "names no lobby player"},
        {RelayConnector::SeatHello(std::string(65, 'b'), biaTicket), "names no lobby player"},
        {binary, "names no lobby player"},
        {std::vector<uint8_t>(1024, '.'), "names no lobby player"},
    };
    for (const Case& c : cases) {
        std::string player, reason;
        const bool approved = RelayConnector::ApproveSeat(c.hello, lobby, host, {}, player, reason);
        const std::string shown(c.hello.begin(), c.hello.end());
        if (!c.reason) {
            EXPECT_TRUE(approved) << shown << ": " << reason;
            EXPECT_EQ(player, bia);
            continue;
        }
        EXPECT_FALSE(approved) << shown;
        EXPECT_TRUE(player.empty());
        EXPECT_NE(reason.find(c.reason), std::string::npos) << shown << ": " << reason;
        EXPECT_EQ(reason.find(biaTicket), std::string::npos) << reason;
    }
    std::string player, reason;
    // The right ticket while that player already has a connection.
    EXPECT_FALSE(RelayConnector::ApproveSeat(RelayConnector::SeatHello(bia, biaTicket), lobby, host,
                                             {{3, bia}}, player, reason));
    EXPECT_EQ(reason, "that lobby player is already connected");
    // A host without its lobby's key lets no one in.
    services::Lobby keyless = lobby;
    keyless.hostKey.clear();
    EXPECT_FALSE(RelayConnector::ApproveSeat(RelayConnector::SeatHello(bia, biaTicket), keyless, host, {},
                                             player, reason));
    EXPECT_NE(reason.find("no lobby key"), std::string::npos);
}

TEST(LobbyRow, FillBandsTakeTheLastMatchAndAZeroMaximumCountsAsFull) {
    EXPECT_EQ(game::ServerPanelManager::Fill(3, 10), 0.3f);
    EXPECT_EQ(game::ServerPanelManager::Fill(2, 0), 1.0f);
    std::vector<game::PlayersIndicator> bands = {
        {0, 0.5f, {"verde"}}, {0.5f, 1, {"amarelo"}}, {0.9f, 1, {"vermelho"}}};
    EXPECT_EQ(game::ServerPanelManager::BandFor(bands, 0.5f)->img.sprite, "amarelo");
    EXPECT_EQ(game::ServerPanelManager::BandFor(bands, 1.0f)->img.sprite, "vermelho");
    EXPECT_EQ(game::ServerPanelManager::BandFor(bands, 1.2f), nullptr);
}

TEST(LobbyForm, ARefusedFormStoresNothing) {
    PlayerPrefs::Open(":memory:");
    {
        Engine engine;
        Engine::Scope scope(engine);
        ui::Canvas* canvas = ui::CreateCanvas("Tela");
        auto* page = GameObject::Create("Menu")->AddComponent<game::MultiplayerManager>();
        page->ServerName = ui::CreateText(canvas->transform(), "Nome", "Sala\xE2\x80\x8B");
        page->PlayerAmount = ui::CreateText(canvas->transform(), "Jogadores", "muitos");
        page->warning = GameObject::Create("Aviso");
        page->warning->SetActive(false);
        LogCapture log;
        page->Host();
        EXPECT_TRUE(log.HasError("player count"));
        EXPECT_TRUE(page->warning->activeSelf());
        for (const char* key : {"Mode", "LobbyName", "LobbyMaxPlayers"})
            EXPECT_FALSE(PlayerPrefs::HasKey(key)) << key;
    }
    PlayerPrefs::Close();
}

}  // namespace pagetest

}  // namespace
