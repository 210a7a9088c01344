// The services against a real moto-services process, once on the in-memory store and once on a
// real redis-server: lobbies, paging, member data, host rules, the last-slot race, inactivity,
// rate limits, refused input, and the relay data path with stock ENet peers.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <barrier>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <span>

#include "ServiceProcess.h"
#include "net/transport/EnetTransport.h"
#include "net/transport/RelayClient.h"
#include "net/transport/RelayWire.h"
#include "services/client/ServicesClient.h"

using nlohmann::json;
using services::ServiceError;
using services::ServicesClient;
using testsvc::CountIn;

namespace {

struct Answer {
    int status = 0;
    json body;
    std::string retryAfter;
};

class ServicesTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        dir_ = testsvc::TempDir(GetParam());
        if (GetParam() == "redis") {
            redis_ = std::make_unique<testsvc::Redis>();
            ASSERT_TRUE(redis_->Start(dir_)) << "redis-server did not start";
        }
        ASSERT_TRUE(StartServices(
            svc_, {"--test-clock", "--signin-rate", "0", "--request-rate", "0", "--join-rate", "0"}))
            << svc_.process.Log();
    }
    void TearDown() override {
        EXPECT_EQ(svc_.process.Stop(), 0) << "moto-services did not stop cleanly on SIGTERM\n"
                                          << svc_.process.Log();
        if (redis_) redis_->process.Stop();
        std::filesystem::remove_all(dir_);
    }

    std::string StoreUrl() const { return redis_ ? redis_->url() : "memory"; }
    bool StartServices(testsvc::Services& s, std::vector<std::string> extra,
                       const std::string& name = "services") {
        return s.Start(dir_, StoreUrl(), std::move(extra), name);
    }

    Answer Call(const std::string& method, const std::string& path, const std::string& body = "{}",
                const std::string& token = "", const testsvc::Services* on = nullptr) {
        httplib::Client http((on ? *on : svc_).url());
        http.set_read_timeout(5, 0);
        httplib::Headers h;
        if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
        httplib::Result r = method == "GET"      ? http.Get(path.c_str(), h)
                            : method == "DELETE" ? http.Delete(path.c_str(), h)
                                                 : http.Post(path.c_str(), h, body, "application/json");
        Answer a;
        if (!r) return a;
        a.status = r->status;
        a.body = json::parse(r->body, nullptr, false);
        a.retryAfter = r->get_header_value("Retry-After");
        return a;
    }
    struct Player {
        std::string id, token;
    };
    Player SignIn(const testsvc::Services* on = nullptr) {
        Answer a = Call("POST", "/v1/auth/anonymous", "{}", "", on);
        EXPECT_EQ(a.status, 200);
        return {a.body.value("playerId", ""), a.body.value("token", "")};
    }
    std::string MakeLobby(const Player& p, const std::string& name, int maxPlayers, bool isPrivate = false) {
        json body = {{"name", name}, {"maxPlayers", maxPlayers}, {"isPrivate", isPrivate}};
        Answer a = Call("POST", "/v1/lobbies", body.dump(), p.token);
        EXPECT_EQ(a.status, 201) << a.body.dump();
        return a.body.value("id", "");
    }
    void Advance(int64_t ms) {
        Answer a = Call("POST", "/v1/test/clock", json{{"advanceMs", ms}}.dump());
        ASSERT_EQ(a.status, 200);
    }
    std::unique_ptr<ServicesClient> Client() {
        ServicesClient::Options o;
        o.url = svc_.url();
        return std::make_unique<ServicesClient>(o);
    }

    std::string dir_;
    std::unique_ptr<testsvc::Redis> redis_;
    testsvc::Services svc_;
};

template <class T>
const T& Done(ServicesClient& c, const services::Task<T>& t) {
    EXPECT_TRUE(c.Wait(t)) << "request did not finish";
    EXPECT_TRUE(t.ok()) << (t.failed() ? t.error().code + ": " + t.error().message : "not done");
    return t.value();
}

// The value of one line of the services' metrics (a name with its labels), or -1 when absent.
long MetricOf(const std::string& url, const std::string& line) {
    httplib::Client http(url);
    auto r = http.Get("/metrics");
    if (!r) return -1;
    auto at = r->body.find("\n" + line + " ");
    if (at == std::string::npos) return -1;
    return std::stol(r->body.substr(at + line.size() + 2));
}

template <class T>
const ServiceError& Failed(ServicesClient& c, const services::Task<T>& t) {
    EXPECT_TRUE(c.Wait(t));
    EXPECT_TRUE(t.failed());
    static ServiceError none;
    return t.failed() ? t.error() : none;
}

TEST_P(ServicesTest, LobbyLifecycleThroughTheClientLibrary) {
    auto host = Client(), guest = Client(), other = Client();
    for (auto* c : {host.get(), guest.get(), other.get()}) {
        Done(*c, c->Initialize());
        EXPECT_TRUE(c->isInitialized());
        EXPECT_FALSE(c->IsSignedIn());
        Done(*c, c->SignInAnonymously());
        EXPECT_TRUE(c->IsSignedIn());
        EXPECT_EQ(c->PlayerId().size(), 24u);
    }
    EXPECT_EQ(Failed(*host, host->SignInAnonymously()).code, "already_signed_in");

    services::CreateLobbyOptions o;
    o.data["START_KEY"] = {"CODE.secret", services::DataObject::Visibility::Member};
    o.data["VERSION"] = {"1.0", services::DataObject::Visibility::Public};
    services::Lobby made = Done(*host, host->CreateLobby("Corrida", 2, o));
    EXPECT_EQ(made.hostId, host->PlayerId());
    ASSERT_EQ(made.players.size(), 1u);
    EXPECT_EQ(made.availableSlots, 1);
    EXPECT_EQ(made.data.at("START_KEY").value, "CODE.secret");
    EXPECT_EQ(Done(*host, host->GetJoinedLobbies()), std::vector<std::string>{made.id});

    // Outsiders see the public fields only.
    services::QueryOptions q;
    q.filters = {{"availableSlots", "GT", "-1"}};
    q.order = {{"created", false}};
    auto listed = Done(*guest, guest->QueryLobbies(q));
    ASSERT_EQ(listed.results.size(), 1u);
    EXPECT_EQ(listed.results[0].data.count("START_KEY"), 0u);
    EXPECT_EQ(listed.results[0].data.at("VERSION").value, "1.0");

    // Members see the member fields; the lobby is then full.
    services::Lobby joined = Done(*guest, guest->JoinLobbyById(made.id));
    EXPECT_EQ(joined.data.at("START_KEY").value, "CODE.secret");
    EXPECT_EQ(joined.players.size(), 2u);
    EXPECT_EQ(joined.availableSlots, 0);
    Done(*guest, guest->JoinLobbyById(made.id));  // joining again changes nothing
    const ServiceError full = Failed(*other, other->JoinLobbyById(made.id));
    EXPECT_EQ(full.kind, ServiceError::Kind::Lobby);
    EXPECT_EQ(full.status, 409);
    EXPECT_EQ(full.code, "lobby_full");

    // Host-only operations.
    EXPECT_EQ(Failed(*guest, guest->SendHeartbeatPing(made.id)).status, 403);
    EXPECT_EQ(Failed(*guest, guest->DeleteLobby(made.id)).status, 403);
    EXPECT_EQ(Failed(*other, other->RemovePlayer(made.id, guest->PlayerId())).status, 403);
    Done(*host, host->SendHeartbeatPing(made.id));

    // A member leaves; the host removes the next one; the host leaving deletes the lobby.
    Done(*guest, guest->RemovePlayer(made.id, guest->PlayerId()));
    EXPECT_TRUE(Done(*guest, guest->GetJoinedLobbies()).empty());
    Done(*other, other->JoinLobbyById(made.id));
    Done(*host, host->RemovePlayer(made.id, other->PlayerId()));
    Done(*host, host->RemovePlayer(made.id, host->PlayerId()));
    const ServiceError gone = Failed(*guest, guest->JoinLobbyById(made.id));
    EXPECT_EQ(gone.status, 404);
    EXPECT_EQ(gone.code, "lobby_not_found");
    EXPECT_TRUE(Done(*host, host->GetJoinedLobbies()).empty());

    // Delete by the host.
    services::Lobby second = Done(*host, host->CreateLobby("Outra", 4));
    Done(*host, host->DeleteLobby(second.id));
    EXPECT_EQ(Failed(*host, host->DeleteLobby(second.id)).code, "lobby_not_found");
}

// The host alone gets its lobby's key (in the answer that creates the lobby); each member gets
// its own ticket when it joins, which the key proves is that member's in that lobby only.
TEST_P(ServicesTest, OnlyTheHostGetsTheLobbyKeyAndEachMemberOnlyItsOwnTicket) {
    Player host = SignIn();
    json body = {{"name", "Chave"},
                 {"maxPlayers", 5},
                 {"data", {{"START_KEY", {{"value", "CODE.secret"}, {"visibility", "member"}}}}}};
    Answer created = Call("POST", "/v1/lobbies", body.dump(), host.token);
    ASSERT_EQ(created.status, 201);
    const std::string id = created.body["id"];
    const std::string keyText = created.body.value("hostKey", "");
    std::vector<uint8_t> key;
    ASSERT_TRUE(services::LobbyKeyFromText(keyText, key)) << created.body.dump();
    ASSERT_EQ(key.size(), 32u);

    auto guest = Client(), other = Client(), secondHost = Client();
    for (auto* c : {guest.get(), other.get(), secondHost.get()}) Done(*c, c->SignInAnonymously());
    services::Lobby second = Done(*secondHost, secondHost->CreateLobby("Outra", 4));
    ASSERT_EQ(second.hostKey.size(), 32u);
    EXPECT_NE(second.hostKey, key);
    EXPECT_TRUE(second.ticket.empty());

    services::Lobby joined = Done(*guest, guest->JoinLobbyById(id));
    EXPECT_TRUE(joined.hostKey.empty());
    EXPECT_TRUE(services::VerifyLobbyTicket(key, id, guest->PlayerId(), joined.ticket));
    EXPECT_EQ(Done(*guest, guest->JoinLobbyById(id)).ticket, joined.ticket);  // joining again
    services::Lobby otherJoined = Done(*other, other->JoinLobbyById(id));
    EXPECT_TRUE(services::VerifyLobbyTicket(key, id, other->PlayerId(), otherJoined.ticket));
    // A ticket proves one player in one lobby: not another member, not the host, not elsewhere.
    EXPECT_FALSE(services::VerifyLobbyTicket(key, id, other->PlayerId(), joined.ticket));
    EXPECT_FALSE(services::VerifyLobbyTicket(key, id, host.id, joined.ticket));
    EXPECT_FALSE(services::VerifyLobbyTicket(second.hostKey, second.id, guest->PlayerId(), joined.ticket));
    EXPECT_FALSE(services::VerifyLobbyTicket(key, second.id, guest->PlayerId(), joined.ticket));
    services::Lobby inSecond = Done(*guest, guest->JoinLobbyById(second.id));
    EXPECT_TRUE(services::VerifyLobbyTicket(second.hostKey, second.id, guest->PlayerId(), inSecond.ticket));
    EXPECT_FALSE(services::VerifyLobbyTicket(key, id, guest->PlayerId(), inSecond.ticket));

    // No read, query or list answer holds the key or a ticket, whoever asks (the host included).
    Player member = SignIn(), outsider = SignIn();
    ASSERT_EQ(Call("POST", "/v1/lobbies/" + id + "/join", "{}", member.token).status, 200);
    for (const Player* p : {&host, &member, &outsider})
        for (const Answer& a : {Call("GET", "/v1/lobbies/" + id, "", p->token),
                                Call("POST", "/v1/lobbies/query", R"({"count":100})", p->token),
                                Call("GET", "/v1/players/me/lobbies", "", p->token)}) {
            ASSERT_EQ(a.status, 200);
            const std::string text = a.body.dump();
            for (const std::string& secret : {keyText, joined.ticket, otherJoined.ticket})
                EXPECT_EQ(text.find(secret), std::string::npos) << text;
            EXPECT_EQ(text.find("hostKey"), std::string::npos) << text;
            EXPECT_EQ(text.find("ticket"), std::string::npos) << text;
        }
    const std::string log = svc_.process.Log();
    for (const std::string& secret : {keyText, joined.ticket, otherJoined.ticket, inSecond.ticket})
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds " << secret;
}

TEST_P(ServicesTest, ContinuationsRunOnThePollingThreadOnly) {
    auto c = Client();
    bool ran = false;
    auto t = c->Initialize();
    t.Then([&](const services::Task<services::Unit>&) { ran = true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(ran) << "a continuation ran outside Poll()";
    EXPECT_FALSE(t.done());
    ASSERT_TRUE(c->Wait(t));
    EXPECT_TRUE(ran);
}

TEST_P(ServicesTest, QueryPagesNewestFirstAndStayStableWhileLobbiesComeAndGo) {
    Player p = SignIn();
    std::vector<std::string> made;
    for (int i = 0; i < 25; ++i) {
        made.push_back(MakeLobby(p, "L" + std::to_string(i), 4));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // distinct creation times
    }
    MakeLobby(p, "hidden", 4, true);  // private: never listed

    json q = {{"count", 10},
              {"skip", 0},
              {"sampleResults", false},
              {"filters", {{{"field", "availableSlots"}, {"op", "GT"}, {"value", "-1"}}}},
              {"order", {{{"field", "created"}, {"asc", false}}}}};
    std::vector<std::string> seen;
    std::vector<std::string> created;
    std::string token;
    int pages = 0;
    for (;;) {
        if (!token.empty()) q["continuationToken"] = token;
        Answer a = Call("POST", "/v1/lobbies/query", q.dump(), p.token);
        ASSERT_EQ(a.status, 200) << a.body.dump();
        for (const auto& l : a.body["results"]) {
            seen.push_back(l["id"]);
            created.push_back(l["created"]);
            EXPECT_NE(l["name"], "hidden");
        }
        ++pages;
        if (pages == 1) {
            // New lobbies and a deleted one between pages must not shift what follows.
            for (int i = 0; i < 3; ++i) MakeLobby(p, "late" + std::to_string(i), 4);
            ASSERT_EQ(Call("DELETE", "/v1/lobbies/" + made[0], "", p.token).status, 204);
        }
        if (a.body["continuationToken"].is_null()) break;
        token = a.body["continuationToken"];
        ASSERT_LT(pages, 10);
    }
    EXPECT_EQ(pages, 3);
    // Everything made before the first page, newest first, each once, minus the deleted oldest;
    // none of the lobbies made after the first page.
    std::vector<std::string> expected(made.rbegin(), made.rend() - 1);
    EXPECT_EQ(seen, expected);
    EXPECT_TRUE(std::is_sorted(created.rbegin(), created.rend()));

    for (int count : {0, 101}) {
        Answer a = Call("POST", "/v1/lobbies/query", json{{"count", count}}.dump(), p.token);
        EXPECT_EQ(a.status, 400) << count;
    }
}

// Other orders, filters, skip and sampling page through the same lobbies as a plain sort of them.
TEST_P(ServicesTest, QueriesInAnyOrderPageLikeASortOfTheMatches) {
    Player p = SignIn();
    const char* names[] = {"kilo",    "alfa",  "juliet", "bravo", "india",
                           "charlie", "hotel", "delta",  "golf",  "echo"};
    for (int i = 0; i < 10; ++i) {
        std::string id = MakeLobby(p, names[i], 2 + i % 3);
        if (i % 4 == 0)
            ASSERT_EQ(Call("POST", "/v1/lobbies/" + id + "/join", "{}", SignIn().token).status, 200);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Answer everything = Call("POST", "/v1/lobbies/query", R"({"count":100})", p.token);
    ASSERT_EQ(everything.body["results"].size(), 10u);
    const std::vector<json> all(everything.body["results"].begin(), everything.body["results"].end());

    struct Case {
        json order, filters;
        std::function<bool(const json&)> match;
        std::function<bool(const json&, const json&)> before;  // the order, ids breaking ties
    };
    auto byId = [](const json& a, const json& b) { return a["id"] < b["id"]; };
    std::vector<Case> cases{
        {json::array({{{"field", "name"}, {"asc", true}}}), json::array(), [](const json&) { return true; },
         [](const json& a, const json& b) { return a["name"] < b["name"]; }},
        {json::array({{{"field", "maxPlayers"}, {"asc", false}}, {{"field", "created"}, {"asc", true}}}),
         json::array(), [](const json&) { return true; },
         [](const json& a, const json& b) {
             return a["maxPlayers"] != b["maxPlayers"] ? a["maxPlayers"] > b["maxPlayers"]
                                                       : a["created"] < b["created"];
         }},
        {json::array({{{"field", "created"}, {"asc", true}}}),
         json::array({{{"field", "availableSlots"}, {"op", "GE"}, {"value", "2"}}}),
         [](const json& l) { return l["availableSlots"] >= 2; },
         [](const json& a, const json& b) { return a["created"] < b["created"]; }},
        {json::array({{{"field", "availableSlots"}, {"asc", true}}}),
         json::array({{{"field", "name"}, {"op", "CONTAINS"}, {"value", "l"}}}),
         [](const json& l) { return l["name"].get<std::string>().find('l') != std::string::npos; },
         [&](const json& a, const json& b) {
             return a["availableSlots"] != b["availableSlots"] ? a["availableSlots"] < b["availableSlots"]
                                                               : byId(a, b);
         }},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        std::vector<json> expected;
        for (const auto& l : all)
            if (cases[c].match(l)) expected.push_back(l);
        std::stable_sort(expected.begin(), expected.end(), [&](const json& a, const json& b) {
            return cases[c].before(a, b) || (!cases[c].before(b, a) && byId(a, b));
        });
        for (int skip : {0, 1}) {
            std::vector<std::string> want, got;
            for (size_t i = static_cast<size_t>(skip); i < expected.size(); ++i)
                want.push_back(expected[i]["id"]);
            json q = {{"count", 3}, {"skip", skip}, {"order", cases[c].order}, {"filters", cases[c].filters}};
            for (int page = 0; page < 10; ++page) {
                Answer a = Call("POST", "/v1/lobbies/query", q.dump(), p.token);
                ASSERT_EQ(a.status, 200) << a.body.dump();
                for (const auto& l : a.body["results"]) got.push_back(l["id"]);
                if (a.body["continuationToken"].is_null()) break;
                q["continuationToken"] = a.body["continuationToken"];
                q["skip"] = 0;
            }
            EXPECT_EQ(got, want) << "case " << c << ", skip " << skip;
        }
    }

    // A sample is a few distinct listed lobbies.
    Answer sample = Call("POST", "/v1/lobbies/query", R"({"count":4,"sampleResults":true})", p.token);
    ASSERT_EQ(sample.body["results"].size(), 4u);
    std::set<std::string> ids;
    for (const auto& l : sample.body["results"]) ids.insert(l["id"].get<std::string>());
    EXPECT_EQ(ids.size(), 4u);
    for (const auto& id : ids)
        EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const json& l) { return l["id"] == id; }));
}

TEST_P(ServicesTest, PrivateLobbiesJoinByIdOnly) {
    Player host = SignIn(), guest = SignIn();
    std::string id = MakeLobby(host, "private", 3, true);
    Answer list = Call("POST", "/v1/lobbies/query", "{}", guest.token);
    ASSERT_EQ(list.status, 200);
    EXPECT_TRUE(list.body["results"].empty());
    Answer joined = Call("POST", "/v1/lobbies/" + id + "/join", "{}", guest.token);
    EXPECT_EQ(joined.status, 200);
    EXPECT_EQ(joined.body["players"].size(), 2u);
}

TEST_P(ServicesTest, TwoJoinsRacingForTheLastSlotOneWins) {
    Player host = SignIn();
    std::vector<Player> racers;
    for (int i = 0; i < 8; ++i) racers.push_back(SignIn());
    for (int round = 0; round < 3; ++round) {
        std::string id = MakeLobby(host, "race", 2);
        std::barrier start(static_cast<std::ptrdiff_t>(racers.size()));
        std::atomic<int> won{0}, full{0}, other{0};
        std::vector<std::thread> threads;
        for (const auto& r : racers)
            threads.emplace_back([&, token = r.token] {
                httplib::Client http(svc_.url());
                httplib::Headers h{{"Authorization", "Bearer " + token}};
                start.arrive_and_wait();
                auto res = http.Post(("/v1/lobbies/" + id + "/join").c_str(), h, "{}", "application/json");
                int s = res ? res->status : 0;
                (s == 200 ? won : s == 409 ? full : other)++;
            });
        for (auto& t : threads) t.join();
        EXPECT_EQ(won.load(), 1);
        EXPECT_EQ(full.load(), 7);
        EXPECT_EQ(other.load(), 0);
        Answer after = Call("POST", "/v1/lobbies/" + id + "/join", "{}", host.token);
        EXPECT_EQ(after.body["players"].size(), 2u);
    }
}

TEST_P(ServicesTest, LobbyWithoutHeartbeatDropsOutAfter30sAndIsDeletedAfterAnHour) {
    Player host = SignIn(), guest = SignIn();
    std::string kept = MakeLobby(host, "kept", 4), idle = MakeLobby(host, "idle", 4);
    auto listed = [&](const Player& who) {
        std::set<std::string> ids;
        Answer a = Call("POST", "/v1/lobbies/query", "{}", who.token);
        for (const auto& l : a.body["results"]) ids.insert(l["id"].get<std::string>());
        return ids;
    };
    EXPECT_EQ(listed(guest).size(), 2u);
    Advance(29000);
    ASSERT_EQ(Call("POST", "/v1/lobbies/" + kept + "/heartbeat", "{}", host.token).status, 204);
    EXPECT_EQ(listed(guest).size(), 2u);
    Advance(2000);  // idle: 31 s without a change; kept: 2 s since its heartbeat
    EXPECT_EQ(listed(guest), std::set<std::string>{kept});
    // Inactive lobbies are still there for members and joins by id until the hour is up.
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + idle + "/join", "{}", guest.token).status, 200);
    EXPECT_EQ(listed(guest).size(), 2u);  // the join was a change
    Advance(3601 * 1000);
    // Tokens last an hour too.
    EXPECT_EQ(Call("POST", "/v1/lobbies/query", "{}", guest.token).status, 401);
    Player fresh = SignIn();
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + idle + "/join", "{}", fresh.token).status, 404);
    EXPECT_EQ(Call("POST", "/v1/lobbies/" + kept + "/join", "{}", fresh.token).status, 404);
}

TEST_P(ServicesTest, BadBodiesAndTokensAreRefusedWithJsonErrors) {
    Player p = SignIn();
    std::string id = MakeLobby(p, "target", 4);
    std::string expired = [&] {
        // A well-formed token with a wrong signature.
        std::string t = p.token;
        t.back() = t.back() == 'A' ? 'B' : 'A';
        return t;
    }();
    struct Case {
        const char* what;
        std::string method, path, body, token;
        int status;
        const char* code;
    };
    const std::string big(17 * 1024, 'x');
    std::vector<Case> cases = {
        {"no token", "POST", "/v1/lobbies/query", "{}", "", 401, "unauthorized"},
        {"garbage token", "POST", "/v1/lobbies/query", "{}", "abc", 401, "unauthorized"},
        {"forged signature", "POST", "/v1/lobbies/query", "{}", expired, 401, "unauthorized"},
        {"not JSON", "POST", "/v1/lobbies", "{name:", p.token, 400, "invalid_json"},
        {"not an object", "POST", "/v1/lobbies", "[1,2]", p.token, 400, "invalid_body"},
        {"missing name", "POST", "/v1/lobbies", R"({"maxPlayers":4})", p.token, 400, "invalid_body"},
        {"name wrong type", "POST", "/v1/lobbies", R"({"name":5,"maxPlayers":4})", p.token, 400,
         "invalid_body"},
        {"empty name", "POST", "/v1/lobbies", R"({"name":"","maxPlayers":4})", p.token, 400, "invalid_body"},
        {"zero players", "POST", "/v1/lobbies", R"({"name":"a","maxPlayers":0})", p.token, 400,
         "invalid_body"},
        {"huge players", "POST", "/v1/lobbies", R"({"name":"a","maxPlayers":1e12})", p.token, 400,
         "invalid_body"},
        {"bad visibility", "POST", "/v1/lobbies",
         R"({"name":"a","maxPlayers":2,"data":{"K":{"value":"v","visibility":"secret"}}})", p.token, 400,
         "invalid_body"},
        {"bad data key", "POST", "/v1/lobbies", R"({"name":"a","maxPlayers":2,"data":{"a b":{"value":"v"}}})",
         p.token, 400, "invalid_body"},
        {"body over 16 KiB", "POST", "/v1/lobbies", "{\"name\":\"" + big + "\",\"maxPlayers\":2}", p.token,
         413, "body_too_large"},
        {"bad filter field", "POST", "/v1/lobbies/query",
         R"({"filters":[{"field":"x","op":"GT","value":"1"}]})", p.token, 400, "invalid_body"},
        {"bad filter op", "POST", "/v1/lobbies/query",
         R"({"filters":[{"field":"maxPlayers","op":"LIKE","value":"1"}]})", p.token, 400, "invalid_body"},
        {"bad filter value", "POST", "/v1/lobbies/query",
         R"({"filters":[{"field":"maxPlayers","op":"GT","value":"many"}]})", p.token, 400, "invalid_body"},
        {"forged continuation", "POST", "/v1/lobbies/query", R"({"continuationToken":"bm90IGEgdG9rZW4"})",
         p.token, 400, "invalid_continuation_token"},
        {"unknown lobby", "POST", "/v1/lobbies/0123456789abcdef01234567/join", "{}", p.token, 404,
         "lobby_not_found"},
        {"malformed lobby id", "POST", "/v1/lobbies/ZZZ/join", "{}", p.token, 404, "lobby_not_found"},
        {"path climbing", "POST", "/v1/lobbies/..%2F..%2Fetc/join", "{}", p.token, 404, "lobby_not_found"},
        {"remove a stranger", "DELETE", "/v1/lobbies/" + id + "/players/0123456789abcdef01234567", "",
         p.token, 404, "player_not_found"},
        {"no allocation size", "POST", "/v1/relay/allocations", "{}", p.token, 400, "invalid_body"},
        {"foreign region", "POST", "/v1/relay/allocations", R"({"maxConnections":2,"region":"mars"})",
         p.token, 400, "invalid_region"},
        {"unknown allocation", "POST", "/v1/relay/allocations/0123456789abcdef0123456789abcdef/joincode",
         "{}", p.token, 404, "allocation_not_found"},
        {"join code too short", "POST", "/v1/relay/join", R"({"joinCode":"AB"})", p.token, 400,
         "invalid_body"},
        {"join code bad letters", "POST", "/v1/relay/join", R"({"joinCode":"OOOOOO"})", p.token, 400,
         "invalid_join_code"},
        {"unknown join code", "POST", "/v1/relay/join", R"({"joinCode":"ABCDEFGH"})", p.token, 404,
         "join_code_not_found"},
        {"unknown route", "GET", "/v1/nothing", "", p.token, 404, "not_found"},
    };
    for (const auto& c : cases) {
        Answer a = Call(c.method, c.path, c.body, c.token);
        EXPECT_EQ(a.status, c.status) << c.what << ": " << a.body.dump();
        ASSERT_TRUE(a.body.is_object()) << c.what;
        EXPECT_EQ(a.body["error"].value("code", ""), c.code) << c.what;
        EXPECT_FALSE(a.body["error"].value("message", "").empty()) << c.what;
    }
    // Nothing above changed the lobby, and the service still answers.
    EXPECT_EQ(Call("GET", "/healthz", "").status, 200);
    Answer still = Call("POST", "/v1/lobbies/query", "{}", p.token);
    EXPECT_EQ(still.body["results"].size(), 1u);
}

TEST_P(ServicesTest, RateLimitsAnswer429WithRetryAfter) {
    testsvc::Services limited;
    ASSERT_TRUE(
        StartServices(limited, {"--signin-rate", "3", "--request-rate", "5", "--join-rate", "2"}, "limited"))
        << limited.process.Log();
    Player p;
    for (int i = 0; i < 3; ++i) p = SignIn(&limited);
    Answer refused = Call("POST", "/v1/auth/anonymous", "{}", "", &limited);
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.body["error"]["code"], "rate_limited");
    int retry = std::stoi(refused.retryAfter.empty() ? "0" : refused.retryAfter);
    EXPECT_GE(retry, 1);
    EXPECT_LE(retry, 60);

    // Join-code guesses have their own, tighter budget.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(Call("POST", "/v1/relay/join", R"({"joinCode":"ABCDEFGH"})", p.token, &limited).status,
                  404);
    EXPECT_EQ(Call("POST", "/v1/relay/join", R"({"joinCode":"ABCDEFGH"})", p.token, &limited).status, 429);
    for (int i = 0; i < 2; ++i) Call("POST", "/v1/lobbies/query", "{}", p.token, &limited);
    Answer tooMany = Call("POST", "/v1/lobbies/query", "{}", p.token, &limited);
    EXPECT_EQ(tooMany.status, 429);
    EXPECT_FALSE(tooMany.retryAfter.empty());
    EXPECT_EQ(limited.process.Stop(), 0);
}

// The HTTP layer itself: pipelined requests on one connection, and requests it refuses.
TEST_P(ServicesTest, HttpKeepsOrderOfPipelinedRequestsAndRefusesWhatItCannotRead) {
    auto exchange = [&](const std::string& bytes) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(svc_.httpPort);
        timeval tv{2, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        std::string out;
        if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            send(fd, bytes.data(), bytes.size(), 0);
            char buf[8192];
            ssize_t n;
            while ((n = recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, static_cast<size_t>(n));
        }
        close(fd);
        return out;
    };
    std::string two = exchange(
        "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
        "POST /v1/lobbies/query HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}"
        "GET /healthz HTTP/1.1\r\nConnection: close\r\n\r\n");
    size_t first = two.find("HTTP/1.1 200"), second = two.find("HTTP/1.1 401"),
           third = two.rfind("HTTP/1.1 200");
    EXPECT_NE(first, std::string::npos) << two;
    EXPECT_NE(second, std::string::npos) << two;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);

    struct Case {
        const char* what;
        std::string bytes;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"chunked body", "POST /v1/lobbies HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "501"},
        {"body over the cap", "POST /v1/lobbies HTTP/1.1\r\nContent-Length: 999999\r\n\r\n", "413"},
        {"two lengths", "POST /v1/lobbies HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n{}",
         "400"},
        {"garbage", "\x01\x02 nonsense\r\n\r\n", "400"},
        {"headers too large", "GET /healthz HTTP/1.1\r\nX: " + std::string(20000, 'a') + "\r\n\r\n", "431"},
        {"unknown version", "GET /healthz HTTP/2.0\r\n\r\n", "505"},
    };
    for (const auto& c : cases) {
        std::string answer = exchange(c.bytes);
        EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << c.what << ": " << answer;
        EXPECT_NE(answer.find("{\"error\":{\"code\":"), std::string::npos) << c.what;
    }
    EXPECT_EQ(Call("GET", "/healthz", "").status, 200);
}

// ---- the relay data path ----

// Sees every datagram the relay delivered to a peer before ENet does.
class TapBinding final : public net::RelayBinding {
public:
    TapBinding(std::unique_ptr<net::RelayBinding> inner, std::vector<std::vector<uint8_t>>& seen)
        : inner_(std::move(inner)), seen_(seen) {}
    void Begin(ENetHost* host, bool asServer) override { inner_->Begin(host, asServer); }
    int Intercept(ENetHost* host, ENetEvent* event) override {
        seen_.emplace_back(host->receivedData, host->receivedData + host->receivedDataLength);
        return inner_->Intercept(host, event);
    }
    State Poll(ENetHost* host) override { return inner_->Poll(host); }
    ENetAddress connectAddress() const override { return inner_->connectAddress(); }
    const char* failure() const override { return inner_->failure(); }

private:
    std::unique_ptr<net::RelayBinding> inner_;
    std::vector<std::vector<uint8_t>>& seen_;
};

net::RelayPeerConfig ConfigOf(const services::Allocation& a, bool encrypt) {
    net::RelayPeerConfig c;
    c.relayHost = a.relayHost;
    c.relayPort = a.relayPort;
    std::copy(a.allocationIdBytes.begin(), a.allocationIdBytes.end(), c.allocationId.begin());
    c.key = a.key;
    c.hostSecret = a.hostSecret;
    c.encrypt = encrypt;
    c.bindTimeoutMs = 2000;
    return c;
}

std::unique_ptr<net::EnetTransport> Peer(const net::RelayPeerConfig& c, bool server,
                                         std::vector<std::vector<uint8_t>>& seen) {
    net::EnetSettings s;
    s.address = "127.0.0.1";
    s.port = 0;
    auto binding = std::make_unique<TapBinding>(net::MakeRelayBinding(c, server), seen);
    return std::make_unique<net::EnetTransport>(s, std::move(binding),
                                                c.encrypt ? net::MakeRelayPayloadCodec(c, server) : nullptr);
}

bool Contains(const std::vector<std::vector<uint8_t>>& datagrams, const std::string& marker) {
    for (const auto& d : datagrams)
        if (std::search(d.begin(), d.end(), marker.begin(), marker.end()) != d.end()) return true;
    return false;
}

struct RelayRun {
    std::vector<std::vector<uint8_t>> seen;
    std::map<std::string, std::string> received;  // "who<-text"
};

// A host and two clients through the relay; every side sends a marked message to the others.
void RoundTrip(ServicesTest* t, ServicesClient& host, ServicesClient& c1, ServicesClient& c2, bool encrypt,
               RelayRun& run) {
    services::Allocation alloc = Done(host, host.CreateAllocation(2));
    std::string startKey = Done(host, host.GetJoinCode(alloc.allocationId));
    ASSERT_NE(startKey.find('.'), std::string::npos);
    std::string code = startKey.substr(0, startKey.find('.'));
    EXPECT_GE(code.size(), 6u);
    EXPECT_LE(code.size(), 8u);
    EXPECT_EQ(Done(host, host.GetJoinCode(alloc.allocationId)), startKey);  // stable
    services::Allocation j1 = Done(c1, c1.JoinAllocation(startKey));
    services::Allocation j2 = Done(c2, c2.JoinAllocation(startKey));
    EXPECT_EQ(j1.allocationId, alloc.allocationId);
    EXPECT_EQ(j1.hostSecret, alloc.hostSecret);

    auto h = Peer(ConfigOf(alloc, encrypt), true, run.seen);
    auto a = Peer(ConfigOf(j1, encrypt), false, run.seen);
    auto b = Peer(ConfigOf(j2, encrypt), false, run.seen);
    ASSERT_TRUE(h->StartServer());
    std::vector<net::ConnectionId> hostConns;
    bool aUp = false, bUp = false, clientsStarted = false;
    auto pump = [&](net::EnetTransport& tr, const std::string& who,
                    std::function<void(const net::TransportEvent&)> on) {
        net::TransportEvent ev;
        while (tr.Poll(ev)) {
            ASSERT_NE(ev.kind, net::TransportEvent::Kind::Failed) << who << " failed";
            if (ev.kind == net::TransportEvent::Kind::Data)
                run.received[who + "<-" + std::string(ev.payload.begin(), ev.payload.end())] = who;
            on(ev);
        }
        tr.Flush();
    };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while ((hostConns.size() < 2 || !aUp || !bUp) && std::chrono::steady_clock::now() < until) {
        pump(*h, "host", [&](const net::TransportEvent& ev) {
            if (ev.kind == net::TransportEvent::Kind::Connected) hostConns.push_back(ev.connection);
        });
        // Clients start once the host is bound (its first pumps bind it).
        if (!clientsStarted && std::chrono::steady_clock::now() > until - std::chrono::milliseconds(7700)) {
            ASSERT_TRUE(a->StartClient());
            ASSERT_TRUE(b->StartClient());
            clientsStarted = true;
        }
        if (clientsStarted) {
            pump(*a, "a", [&](const net::TransportEvent& ev) {
                aUp |= ev.kind == net::TransportEvent::Kind::Connected;
            });
            pump(*b, "b", [&](const net::TransportEvent& ev) {
                bUp |= ev.kind == net::TransportEvent::Kind::Connected;
            });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(hostConns.size(), 2u);
    ASSERT_TRUE(aUp && bUp);

    auto send = [](net::EnetTransport& tr, net::ConnectionId to, const std::string& text, net::Delivery d) {
        std::vector<uint8_t> bytes(text.begin(), text.end());
        EXPECT_TRUE(tr.Send(to, 0, d, bytes));
    };
    for (int i = 0; i < 3; ++i) {
        for (auto c : hostConns)
            send(*h, c, "HOSTMARKER" + std::to_string(i) + "-" + std::to_string(c), net::Delivery::Reliable);
        send(*a, a->serverConnection(), "ALPHAMARKER" + std::to_string(i), net::Delivery::Reliable);
        send(*b, b->serverConnection(), "BRAVOMARKER" + std::to_string(i), net::Delivery::Unreliable);
    }
    until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (run.received.size() < 12 && std::chrono::steady_clock::now() < until) {
        pump(*h, "host", [](const net::TransportEvent&) {});
        pump(*a, "a", [](const net::TransportEvent&) {});
        pump(*b, "b", [](const net::TransportEvent&) {});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    a->Shutdown(0);
    b->Shutdown(0);
    h->Shutdown(0);
}

TEST_P(ServicesTest, RelayCarriesHostAndTwoClientsWithPayloadsTheRelayCannotRead) {
    auto host = Client(), c1 = Client(), c2 = Client();
    for (auto* c : {host.get(), c1.get(), c2.get()}) Done(*c, c->SignInAnonymously());

    RelayRun sealed;
    RoundTrip(this, *host, *c1, *c2, true, sealed);
    EXPECT_EQ(sealed.received.size(), 12u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(sealed.received.count("host<-ALPHAMARKER" + std::to_string(i)));
        EXPECT_TRUE(sealed.received.count("host<-BRAVOMARKER" + std::to_string(i)));
    }
    EXPECT_GT(sealed.seen.size(), 10u);
    EXPECT_FALSE(Contains(sealed.seen, "MARKER")) << "a payload crossed the relay readable";

    // The same run without sealing shows the tap does see payloads.
    RelayRun plain;
    RoundTrip(this, *host, *c1, *c2, false, plain);
    EXPECT_EQ(plain.received.size(), 12u);
    EXPECT_TRUE(Contains(plain.seen, "MARKER"));

    // The relay counted what it forwarded.
    httplib::Client http(svc_.url());
    auto metrics = http.Get("/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_NE(metrics->body.find("moto_relay_datagrams_total"), std::string::npos);
    EXPECT_EQ(metrics->body.find("moto_relay_datagrams_total 0\n"), std::string::npos);
}

// A raw UDP peer speaking the control datagrams by hand.
struct RawPeer {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    // `from`: the loopback address to send from (127.x.y.z); any when 0.
    explicit RawPeer(uint16_t port, uint32_t from = 0) {
        if (from) {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(from);
            bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        timeval tv{0, 500000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~RawPeer() { close(fd); }
    void Send(const std::vector<uint8_t>& d) {
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    // Waits up to half a second (or not at all) for one control datagram.
    std::optional<net::relay::Control> Receive(bool wait = true) {
        uint8_t buf[2048];
        ssize_t n = recv(fd, buf, sizeof buf, wait ? 0 : MSG_DONTWAIT);
        if (n <= 0) return std::nullopt;
        return net::relay::Parse({buf, static_cast<size_t>(n)});
    }
};

TEST_P(ServicesTest, BindWithAWrongHmacIsRefusedAndAReplayIsIgnored) {
    auto host = Client();
    Done(*host, host->SignInAnonymously());
    services::Allocation alloc = Done(*host, host->CreateAllocation(2));
    net::relay::Key auth = net::relay::AuthKey(alloc.key);
    net::relay::AllocationId id;
    std::copy(alloc.allocationIdBytes.begin(), alloc.allocationIdBytes.end(), id.begin());

    RawPeer peer(alloc.relayPort);
    net::relay::Control hello;
    hello.type = net::relay::Type::Hello;
    hello.role = net::relay::Role::Host;
    hello.allocation = id;
    peer.Send(net::relay::Encode(hello));
    auto challenge = peer.Receive();
    ASSERT_TRUE(challenge);
    ASSERT_EQ(challenge->type, net::relay::Type::Challenge);
    EXPECT_TRUE(net::relay::Verify(*challenge, auth)) << "the relay's challenge is not signed";

    net::relay::Control bind = *challenge;
    bind.type = net::relay::Type::Bind;
    std::vector<uint8_t> wrongKey(32, 7);
    auto forged = net::relay::EncodeSigned(bind, net::relay::AuthKey(wrongKey));
    peer.Send(forged);
    auto refused = peer.Receive();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->type, net::relay::Type::Refused);
    EXPECT_EQ(refused->code, net::relay::Code::BadProof);
    EXPECT_TRUE(net::relay::Verify(*refused, auth));

    // The challenge was used up: even the right proof for it is not accepted now.
    peer.Send(net::relay::EncodeSigned(bind, auth));
    EXPECT_FALSE(peer.Receive());

    // A fresh challenge with the right proof binds.
    peer.Send(net::relay::Encode(hello));
    auto again = peer.Receive();
    ASSERT_TRUE(again);
    bind.nonce = again->nonce;
    peer.Send(net::relay::EncodeSigned(bind, auth));
    auto bound = peer.Receive();
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->type, net::relay::Type::Bound);
    EXPECT_TRUE(net::relay::Verify(*bound, auth));

    // A peer with the wrong key cannot bind through the transport either.
    services::Allocation wrong = alloc;
    wrong.key = wrongKey;
    std::vector<std::vector<uint8_t>> seen;
    auto client = Peer(ConfigOf(wrong, true), false, seen);
    ASSERT_TRUE(client->StartClient());
    net::TransportEvent ev;
    bool failed = false;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (!failed && std::chrono::steady_clock::now() < until) {
        while (client->Poll(ev)) failed |= ev.kind == net::TransportEvent::Kind::Failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(failed);
}

// A host that sends no keepalives (an older game, or one that froze) and stays alone is released
// after the alone limit, and told so with a signed notice.
TEST_P(ServicesTest, AnAllocationWhoseHostStaysAloneAndSilentIsReleasedWithASignedNotice) {
    testsvc::Services quick;
    ASSERT_TRUE(StartServices(quick, {"--relay-alone-ms", "800", "--relay-idle-ms", "1500"}, "quick"))
        << quick.process.Log();
    ServicesClient::Options o;
    o.url = quick.url();
    ServicesClient host(o);
    Done(host, host.SignInAnonymously());
    services::Allocation alloc = Done(host, host.CreateAllocation(2));
    std::vector<std::vector<uint8_t>> seen;
    net::RelayPeerConfig config = ConfigOf(alloc, true);
    config.keepaliveMs = 0;
    auto h = Peer(config, true, seen);
    ASSERT_TRUE(h->StartServer());
    net::TransportEvent ev;
    bool failed = false;
    auto started = std::chrono::steady_clock::now();
    while (!failed && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
        while (h->Poll(ev)) failed |= ev.kind == net::TransportEvent::Kind::Failed;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(failed) << "the host was not told";
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    bool toldAlone = false;
    for (const auto& d : seen)
        if (auto c = net::relay::Parse(d); c && c->type == net::relay::Type::Gone)
            toldAlone |= c->code == net::relay::Code::HostAlone;
    EXPECT_TRUE(toldAlone);
    const ServiceError e = Failed(host, host.GetJoinCode(alloc.allocationId));
    EXPECT_EQ(e.kind, ServiceError::Kind::Relay);
    EXPECT_EQ(e.status, 404);
    EXPECT_EQ(quick.process.Stop(), 0);
}

// A host bound through the relay waits alone for `aloneSeconds`, then a client binds and the two
// exchange a message each way. Stops at the first failure; says what happened.
struct WaitThenJoin {
    bool failedAlone = false, failed = false, connected = false;
    std::string hostGot, clientGot;
};
WaitThenJoin HostWaitsThenAClientJoins(const std::string& url, double aloneSeconds, uint32_t keepaliveMs) {
    WaitThenJoin r;
    ServicesClient::Options o;
    o.url = url;
    ServicesClient host(o), guest(o);
    Done(host, host.SignInAnonymously());
    Done(guest, guest.SignInAnonymously());
    services::Allocation alloc = Done(host, host.CreateAllocation(2));
    services::Allocation joined = Done(guest, guest.JoinAllocation(Done(host, host.GetJoinCode(alloc.allocationId))));
    std::vector<std::vector<uint8_t>> seen;
    net::RelayPeerConfig hostConfig = ConfigOf(alloc, true);
    hostConfig.keepaliveMs = keepaliveMs;
    auto h = Peer(hostConfig, true, seen);
    auto c = Peer(ConfigOf(joined, true), false, seen);
    net::ConnectionId toClient = net::kNoConnection;
    auto pump = [&](net::EnetTransport& tr) {
        net::TransportEvent ev;
        while (tr.Poll(ev)) {
            r.failed |= ev.kind == net::TransportEvent::Kind::Failed;
            if (&tr == c.get() && ev.kind == net::TransportEvent::Kind::Connected) r.connected = true;
            if (&tr == h.get() && ev.kind == net::TransportEvent::Kind::Connected) toClient = ev.connection;
            if (ev.kind == net::TransportEvent::Kind::Data)
                (&tr == h.get() ? r.hostGot : r.clientGot).assign(ev.payload.begin(), ev.payload.end());
        }
        tr.Flush();
    };
    auto pumpUntil = [&](double seconds, bool withClient, const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!r.failed && !done() && std::chrono::steady_clock::now() < until) {
            pump(*h);
            if (withClient) pump(*c);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    if (!h->StartServer()) return r;
    pumpUntil(aloneSeconds, false, [] { return false; });
    r.failedAlone = r.failed;
    if (r.failed || !c->StartClient()) return r;
    pumpUntil(5, true, [&] { return r.connected && toClient != net::kNoConnection; });
    if (!r.connected) return r;
    const auto bytes = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    c->Send(c->serverConnection(), 0, net::Delivery::Reliable, bytes("ola"));
    h->Send(toClient, 0, net::Delivery::Reliable, bytes("oi"));
    pumpUntil(3, true, [&] { return !r.hostGot.empty() && !r.clientGot.empty(); });
    c->Shutdown(0);
    h->Shutdown(0);
    return r;
}

// A host that waited alone for longer than the idle limit (nobody to send to) keeps its
// allocation when its first client binds, and the two talk.
TEST_P(ServicesTest, AHostThatWaitedAloneKeepsItsAllocationWhenItsFirstClientBinds) {
    testsvc::Services quick;
    ASSERT_TRUE(StartServices(quick, {"--relay-idle-ms", "600", "--relay-alone-ms", "30000"}, "quick"))
        << quick.process.Log();
    // Alone for two and a half idle limits, without keepalives: the idle limit alone must not end it.
    const WaitThenJoin r = HostWaitsThenAClientJoins(quick.url(), 1.5, 0);
    EXPECT_FALSE(r.failedAlone) << quick.process.Log();
    EXPECT_TRUE(r.connected && !r.failed) << quick.process.Log();
    EXPECT_EQ(r.hostGot, "ola");
    EXPECT_EQ(r.clientGot, "oi");
    EXPECT_EQ(quick.process.Stop(), 0);
}

// A host whose keepalives reach the relay waits alone for several alone limits and keeps its
// allocation; then a client joins and the two talk.
TEST_P(ServicesTest, AHostSendingKeepalivesWaitsAlonePastTheAloneLimitAndAClientStillJoins) {
    testsvc::Services quick;
    ASSERT_TRUE(StartServices(quick, {"--relay-alone-ms", "800", "--relay-idle-ms", "1500"}, "quick"))
        << quick.process.Log();
    const WaitThenJoin r = HostWaitsThenAClientJoins(quick.url(), 3.2, 200);
    EXPECT_FALSE(r.failedAlone) << "released while waiting alone\n" << quick.process.Log();
    EXPECT_TRUE(r.connected && !r.failed) << quick.process.Log();
    EXPECT_EQ(r.hostGot, "ola");
    EXPECT_EQ(r.clientGot, "oi");
    EXPECT_GE(MetricOf(quick.url(), "moto_relay_keepalives_total"), 10);
    EXPECT_EQ(quick.process.Log().find("relay released"), std::string::npos) << quick.process.Log();
    EXPECT_EQ(quick.process.Stop(), 0);
}

// The host's side of the control datagrams, by hand: binds, and signs keepalives.
struct RawHost {
    RawPeer peer;
    net::relay::AllocationId id{};
    net::relay::Key auth{};
    explicit RawHost(const services::Allocation& a, uint16_t port) : peer(port) {
        std::copy(a.allocationIdBytes.begin(), a.allocationIdBytes.end(), id.begin());
        auth = net::relay::AuthKey(a.key);
    }
    // Binds (again) as `role`; the nonce of the binding, or nothing when it was not bound.
    std::optional<net::relay::Nonce> Bind(net::relay::Role role = net::relay::Role::Host) {
        net::relay::Control hello;
        hello.type = net::relay::Type::Hello;
        hello.role = role;
        hello.allocation = id;
        peer.Send(net::relay::Encode(hello));
        auto challenge = peer.Receive();
        if (!challenge || challenge->type != net::relay::Type::Challenge) return std::nullopt;
        net::relay::Control bind = *challenge;
        bind.type = net::relay::Type::Bind;
        peer.Send(net::relay::EncodeSigned(bind, auth));
        auto bound = peer.Receive();
        if (!bound || bound->type != net::relay::Type::Bound) return std::nullopt;
        return challenge->nonce;
    }
    net::relay::Control Keepalive(const net::relay::Nonce& nonce, uint64_t counter) const {
        net::relay::Control ka;
        ka.type = net::relay::Type::Keepalive;
        ka.role = net::relay::Role::Host;
        ka.allocation = id;
        ka.nonce = nonce;
        ka.counter = counter;
        return ka;
    }
};

// Keepalives that are not the bound host's own fresh ones refresh nothing: while only those come,
// the host that sends nothing else is released as alone, and each is refused, counted and logged.
TEST_P(ServicesTest, KeepalivesThatAreNotTheBoundHostsOwnKeepNothingAliveAndAreLogged) {
    testsvc::Services quick;
    ASSERT_TRUE(StartServices(quick, {"--relay-alone-ms", "800", "--relay-idle-ms", "1500"}, "quick"))
        << quick.process.Log();
    ServicesClient::Options o;
    o.url = quick.url();
    ServicesClient owner(o);
    Done(owner, owner.SignInAnonymously());
    const services::Allocation alloc = Done(owner, owner.CreateAllocation(2));
    const services::Allocation other = Done(owner, owner.CreateAllocation(2));
    RawHost host(alloc, quick.relayPort), stranger(other, quick.relayPort);
    const auto earlier = host.Bind();
    ASSERT_TRUE(earlier);
    const auto nonce = host.Bind();  // the binding that counts; `earlier` is over
    ASSERT_TRUE(nonce);

    // The host's own keepalives hold the allocation past several alone limits.
    uint64_t counter = 0;
    std::vector<uint8_t> taken;
    auto lastGood = std::chrono::steady_clock::now();
    for (int i = 0; i < 12; ++i) {
        taken = net::relay::EncodeSigned(host.Keepalive(*nonce, ++counter), host.auth);
        host.peer.Send(taken);
        lastGood = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ASSERT_FALSE(host.peer.Receive(false)) << "released although its keepalives came\n"
                                           << quick.process.Log();

    struct Case {
        const char* what;
        const char* reason;  // the refusal counter's label
        const char* logged;
        std::function<void()> send;
    };
    const std::vector<uint8_t> wrongKey(32, 7);
    // A counter above every one taken, growing with each use: a check that let one through
    // would keep the allocation alive round after round.
    uint64_t next = counter;
    const auto fresh = [&] { return host.Keepalive(*nonce, ++next); };
    const std::vector<Case> cases = {
        {"signed with another key", "proof", "relay refused a keepalive with a wrong proof",
         [&] { host.peer.Send(net::relay::EncodeSigned(fresh(), net::relay::AuthKey(wrongKey))); }},
        {"the last one taken, sent again", "stale",
         "relay refused a keepalive sent again or from an earlier binding", [&] { host.peer.Send(taken); }},
        {"an older counter", "stale", "relay refused a keepalive sent again",
         [&] { host.peer.Send(net::relay::EncodeSigned(host.Keepalive(*nonce, 1), host.auth)); }},
        {"from the earlier binding", "stale", "relay refused a keepalive sent again",
         [&] { host.peer.Send(net::relay::EncodeSigned(host.Keepalive(*earlier, ++next), host.auth)); }},
        {"for another allocation (no host bound)", "unknown",
         "relay refused a keepalive for an allocation without a bound host",
         [&] {
             stranger.peer.Send(net::relay::EncodeSigned(stranger.Keepalive(*nonce, ++next), stranger.auth));
         }},
        {"from another address", "address", "relay refused a keepalive from another address than the host's",
         [&] { stranger.peer.Send(net::relay::EncodeSigned(fresh(), host.auth)); }},
        {"as a client", "role", "relay refused a keepalive from a client",
         [&] {
             net::relay::Control c = fresh();
             c.role = net::relay::Role::Client;
             host.peer.Send(net::relay::EncodeSigned(c, host.auth));
         }},
        {"truncated", "malformed", "relay refused a keepalive of the wrong length",
         [&] {
             auto d = net::relay::EncodeSigned(fresh(), host.auth);
             d.pop_back();
             host.peer.Send(d);
         }},
        {"padded", "malformed", "relay refused a keepalive of the wrong length",
         [&] {
             auto d = net::relay::EncodeSigned(fresh(), host.auth);
             d.push_back(0);
             host.peer.Send(d);
         }},
    };
    std::map<std::string, long> want;
    for (const auto& c : cases) ++want[c.reason];
    const auto refused = [&](const std::string& reason) {
        return MetricOf(quick.url(), "moto_relay_keepalives_refused_total{reason=\"" + reason + "\"}");
    };
    // Rounds of every bad keepalive (9 a round, under the log's 20 lines a second) until the
    // relay lets the allocation go.
    std::optional<net::relay::Control> gone;
    int rounds = 0;
    while (!gone && std::chrono::steady_clock::now() - lastGood < std::chrono::seconds(4)) {
        for (const auto& c : cases) c.send();
        ++rounds;
        gone = host.peer.Receive();  // waits up to half a second
    }
    ASSERT_TRUE(gone) << "the bad keepalives kept the allocation\n" << quick.process.Log();
    EXPECT_EQ(gone->type, net::relay::Type::Gone);
    EXPECT_EQ(gone->code, net::relay::Code::HostAlone);
    EXPECT_TRUE(net::relay::Verify(*gone, host.auth));
    EXPECT_GE(std::chrono::steady_clock::now() - lastGood, std::chrono::milliseconds(800));
    EXPECT_GE(rounds, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(MetricOf(quick.url(), "moto_relay_keepalives_total"), 12);
    // Each refused as what it was (after the release the rest of a round counts as unknown).
    for (const auto& [reason, n] : want)
        if (reason != "unknown") EXPECT_GE(refused(reason), n * (rounds - 1)) << reason;
    EXPECT_GE(refused("unknown"), rounds);

    const std::string log = quick.process.Log();
    for (const auto& c : cases) EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
    EXPECT_EQ(quick.process.Stop(), 0);
}


// A hello or bind sent again (its answer was lost) gets the same answer, and binds nothing new: no
// second connection port, no second log line, and a host's keepalives still count on from where
// they were. What was refused stays refused: the bind from another address, with another key, or
// after its challenge expired.
TEST_P(ServicesTest, AHelloOrABindSentAgainGetsTheSameAnswerAndBindsNothingNew) {
    testsvc::Services quick;
    ASSERT_TRUE(StartServices(quick, {"--relay-nonce-ms", "1000"}, "quick")) << quick.process.Log();
    ServicesClient::Options o;
    o.url = quick.url();
    ServicesClient owner(o), guest(o);
    Done(owner, owner.SignInAnonymously());
    Done(guest, guest.SignInAnonymously());
    const services::Allocation alloc = Done(owner, owner.CreateAllocation(2));
    const services::Allocation joined =
        Done(guest, guest.JoinAllocation(Done(owner, owner.GetJoinCode(alloc.allocationId))));
    namespace relay = net::relay;
    const auto hello = [](const RawHost& p, relay::Role role) {
        relay::Control h;
        h.type = relay::Type::Hello;
        h.role = role;
        h.allocation = p.id;
        return relay::Encode(h);
    };
    // Sends `datagram` and returns the answer, checking it is signed with the allocation's key.
    const auto ask = [](RawHost& p, const std::vector<uint8_t>& datagram) {
        p.peer.Send(datagram);
        auto answer = p.peer.Receive();
        if (answer) EXPECT_TRUE(relay::Verify(*answer, p.auth));
        return answer;
    };
    const auto bindFor = [](const RawHost& p, const relay::Control& challenge, const relay::Key& key) {
        relay::Control b = challenge;
        b.type = relay::Type::Bind;
        return relay::EncodeSigned(b, key);
    };
    const std::vector<uint8_t> wrongKey(32, 7);

    // The host: two hellos, one challenge; two binds, the same bound.
    RawHost host(alloc, quick.relayPort);
    auto c1 = ask(host, hello(host, relay::Role::Host));
    auto c2 = ask(host, hello(host, relay::Role::Host));
    ASSERT_TRUE(c1 && c2);
    ASSERT_EQ(c1->type, relay::Type::Challenge);
    EXPECT_EQ(c2->nonce, c1->nonce) << "a hello sent again made a new challenge";
    const auto hostBind = bindFor(host, *c1, host.auth);
    auto b1 = ask(host, hostBind);
    ASSERT_TRUE(b1);
    ASSERT_EQ(b1->type, relay::Type::Bound);
    host.peer.Send(relay::EncodeSigned(host.Keepalive(c1->nonce, 1), host.auth));
    auto b2 = ask(host, hostBind);
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->type, relay::Type::Bound);
    EXPECT_EQ(b2->nonce, b1->nonce);
    EXPECT_EQ(b2->port, b1->port);
    // The bind sent again did not start the keepalive count over: the one taken is still spent.
    host.peer.Send(relay::EncodeSigned(host.Keepalive(c1->nonce, 1), host.auth));
    host.peer.Send(relay::EncodeSigned(host.Keepalive(c1->nonce, 2), host.auth));

    // A client: the same, and one relay port.
    RawHost client(joined, quick.relayPort);
    auto cc = ask(client, hello(client, relay::Role::Client));
    ASSERT_TRUE(cc);
    ASSERT_EQ(cc->type, relay::Type::Challenge);
    const auto clientBind = bindFor(client, *cc, client.auth);
    auto first = ask(client, clientBind);
    auto again = ask(client, clientBind);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->type, relay::Type::Bound);
    EXPECT_EQ(again->type, relay::Type::Bound);
    EXPECT_EQ(again->port, first->port);
    EXPECT_NE(first->port, 0);

    // Still refused, and not answered: the bind from another address, and one under another key
    // for the nonce just bound (a refusal would end a binding that stands). The binding stands.
    RawHost stranger(joined, quick.relayPort);
    stranger.peer.Send(clientBind);
    client.peer.Send(bindFor(client, *cc, relay::AuthKey(wrongKey)));
    auto still = ask(client, clientBind);  // a refusal of the bind under another key would come first
    ASSERT_TRUE(still);
    EXPECT_EQ(still->type, relay::Type::Bound);
    EXPECT_EQ(still->port, first->port);
    EXPECT_FALSE(stranger.peer.Receive()) << "a bind sent again from another address was answered";
    EXPECT_FALSE(client.peer.Receive(false));

    // A challenge nobody answered expires; the hello after it gets a new one, and the old nonce binds
    // nothing. Binds sent again after their nonce expired are not answered.
    auto open = ask(stranger, hello(stranger, relay::Role::Client));
    ASSERT_TRUE(open);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    auto fresh = ask(stranger, hello(stranger, relay::Role::Client));
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh->nonce, open->nonce);
    stranger.peer.Send(bindFor(stranger, *open, stranger.auth));
    client.peer.Send(clientBind);
    host.peer.Send(hostBind);
    EXPECT_FALSE(stranger.peer.Receive()) << "a bind for an expired challenge was answered";
    EXPECT_FALSE(client.peer.Receive(false)) << "a bind sent again after its nonce expired was answered";
    EXPECT_FALSE(host.peer.Receive(false)) << "a bind sent again after its nonce expired was answered";

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(MetricOf(quick.url(), "moto_relay_connections"), 1);
    EXPECT_EQ(MetricOf(quick.url(), "moto_relay_keepalives_total"), 2);
    EXPECT_EQ(MetricOf(quick.url(), "moto_relay_keepalives_refused_total{reason=\"stale\"}"), 1);
    EXPECT_EQ(MetricOf(quick.url(), "moto_relay_binds_repeated_total"), 3);
    const std::string log = quick.process.Log();
    EXPECT_EQ(CountIn(log, "relay bound host"), 1u) << log;
    EXPECT_EQ(CountIn(log, "relay bound client"), 1u) << log;
    EXPECT_EQ(CountIn(log, "relay refused a bind that answers no open challenge"), 5u) << log;
    EXPECT_EQ(quick.process.Stop(), 0);
}

// A lossy link on loopback between one peer and the relay's control port: the peer sends to
// port(), the relay sees the link's own address, and `drop` decides which datagrams are lost on
// the way up (to the relay) or down. Pumped by the test's loop, so the order stays the one sent.
class LossyLink {
public:
    enum class Way { Up, Down };
    using Rule = std::function<bool(Way, std::span<const uint8_t>)>;
    LossyLink(uint16_t relayPort, Rule drop) : drop_(std::move(drop)) {
        port_ = testsvc::BindLoopback(down_);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(relayPort);
        connect(up_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~LossyLink() {
        close(down_);
        close(up_);
    }
    uint16_t port() const { return port_; }
    int dropped() const { return dropped_; }
    void Pump() {
        uint8_t buf[2048];
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(down_, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0) break;
            peer_ = from;
            if (Lost(Way::Up, {buf, static_cast<size_t>(n)})) continue;
            send(up_, buf, n, 0);
        }
        for (;;) {
            ssize_t n = recv(up_, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0) break;
            if (Lost(Way::Down, {buf, static_cast<size_t>(n)}) || peer_.sin_port == 0) continue;
            sendto(down_, buf, n, 0, reinterpret_cast<sockaddr*>(&peer_), sizeof peer_);
        }
    }

private:
    bool Lost(Way way, std::span<const uint8_t> d) {
        const bool lost = drop_(way, d);
        dropped_ += lost;
        return lost;
    }
    int down_ = socket(AF_INET, SOCK_DGRAM, 0);
    int up_ = socket(AF_INET, SOCK_DGRAM, 0);
    uint16_t port_ = 0;
    sockaddr_in peer_{};
    Rule drop_;
    int dropped_ = 0;
};

// Drops the first datagram of each type named.
LossyLink::Rule DropFirst(std::set<net::relay::Type> types) {
    return [types, seen = std::set<net::relay::Type>()](LossyLink::Way, std::span<const uint8_t> d) mutable {
        auto t = net::relay::TypeOf(d);
        return t && types.count(*t) && seen.insert(*t).second;
    };
}

// Drops each datagram either way with probability `p`, from a seeded sequence.
LossyLink::Rule DropSome(double p, unsigned seed) {
    return [lose = std::bernoulli_distribution(p), rng = std::mt19937(seed)](LossyLink::Way,
                                                                             std::span<const uint8_t>) mutable {
        return lose(rng);
    };
}

// A relay binding that remembers when it was first ready.
class ReadyWatch final : public net::RelayBinding {
public:
    explicit ReadyWatch(std::unique_ptr<net::RelayBinding> inner) : inner_(std::move(inner)) {}
    void Begin(ENetHost* host, bool asServer) override { inner_->Begin(host, asServer); }
    int Intercept(ENetHost* host, ENetEvent* event) override { return inner_->Intercept(host, event); }
    State Poll(ENetHost* host) override {
        State s = inner_->Poll(host);
        ready |= s == State::Ready;
        failed |= s == State::Failed && !ready;
        return s;
    }
    ENetAddress connectAddress() const override { return inner_->connectAddress(); }
    const char* failure() const override { return inner_->failure(); }
    bool ready = false, failed = false;

private:
    std::unique_ptr<net::RelayBinding> inner_;
};

// One peer binding to the relay through its own lossy link.
struct LossyPeer {
    std::unique_ptr<LossyLink> link;
    ReadyWatch* watch = nullptr;
    std::unique_ptr<net::EnetTransport> transport;
    LossyPeer(const services::Allocation& a, bool server, uint32_t bindTimeoutMs, LossyLink::Rule drop)
        : link(std::make_unique<LossyLink>(a.relayPort, std::move(drop))) {
        net::RelayPeerConfig c = ConfigOf(a, true);
        c.relayPort = link->port();
        c.bindTimeoutMs = bindTimeoutMs;
        auto w = std::make_unique<ReadyWatch>(net::MakeRelayBinding(c, server));
        watch = w.get();
        net::EnetSettings s;
        s.address = "127.0.0.1";
        s.port = 0;
        transport = std::make_unique<net::EnetTransport>(s, std::move(w), net::MakeRelayPayloadCodec(c, server));
    }
};

// Pumps every peer and its link until each is bound or has given up (or `seconds` passed).
void BindAll(std::vector<LossyPeer*> peers, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const auto settled = [&] {
        for (auto* p : peers)
            if (!p->watch->ready && !p->watch->failed) return false;
        return true;
    };
    while (!settled() && std::chrono::steady_clock::now() < until) {
        for (auto* p : peers) {
            p->link->Pump();
            net::TransportEvent ev;
            while (p->transport->Poll(ev)) {
            }
            p->link->Pump();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// The challenge and the bound of a host's and of a client's bind are each lost once: resending the
// hello gets the same challenge, resending the bind the same bound, and both bind in a fraction of
// the time that starting over takes.
TEST_P(ServicesTest, ABindWhoseChallengeAndBoundAreLostOnceStillBindsSoon) {
    auto owner = Client(), guest = Client();
    Done(*owner, owner->SignInAnonymously());
    Done(*guest, guest->SignInAnonymously());
    const services::Allocation alloc = Done(*owner, owner->CreateAllocation(2));
    const services::Allocation joined =
        Done(*guest, guest->JoinAllocation(Done(*owner, owner->GetJoinCode(alloc.allocationId))));
    using T = net::relay::Type;
    LossyPeer host(alloc, true, 1200, DropFirst({T::Challenge, T::Bound}));
    LossyPeer client(joined, false, 1200, DropFirst({T::Challenge, T::Bound}));
    ASSERT_TRUE(host.transport->StartServer());
    BindAll({&host}, 3);
    EXPECT_TRUE(host.watch->ready) << host.watch->failure() << "\n" << svc_.process.Log();
    ASSERT_TRUE(client.transport->StartClient());
    BindAll({&client}, 3);
    EXPECT_TRUE(client.watch->ready) << client.watch->failure() << "\n" << svc_.process.Log();
    EXPECT_EQ(host.link->dropped(), 2);
    EXPECT_EQ(client.link->dropped(), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(MetricOf(svc_.url(), "moto_relay_connections"), 1);
    const std::string log = svc_.process.Log();
    EXPECT_EQ(CountIn(log, "relay bound host"), 1u) << log;
    EXPECT_EQ(CountIn(log, "relay bound client"), 1u) << log;
    client.transport->Shutdown(0);
    host.transport->Shutdown(0);
}

// A host and six clients bind, each through a link that loses a third of the datagrams both ways,
// well inside a bind timeout that starting over at every loss would often miss.
TEST_P(ServicesTest, PeersBindThroughLinksThatLoseAThirdOfTheDatagramsBothWays) {
    auto owner = Client(), guest = Client();
    Done(*owner, owner->SignInAnonymously());
    Done(*guest, guest->SignInAnonymously());
    constexpr int kClients = 6;
    const services::Allocation alloc = Done(*owner, owner->CreateAllocation(kClients));
    const services::Allocation joined =
        Done(*guest, guest->JoinAllocation(Done(*owner, owner->GetJoinCode(alloc.allocationId))));
    LossyPeer host(alloc, true, 4000, DropSome(0.3, 1));
    ASSERT_TRUE(host.transport->StartServer());
    BindAll({&host}, 6);
    ASSERT_TRUE(host.watch->ready) << host.watch->failure() << "\n" << svc_.process.Log();
    std::vector<std::unique_ptr<LossyPeer>> clients;
    std::vector<LossyPeer*> all;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<LossyPeer>(joined, false, 4000, DropSome(0.3, 2 + i)));
        all.push_back(clients.back().get());
        ASSERT_TRUE(clients.back()->transport->StartClient());
    }
    all.push_back(&host);
    BindAll(all, 6);
    int dropped = host.link->dropped();
    for (int i = 0; i < kClients; ++i) {
        EXPECT_TRUE(clients[i]->watch->ready) << "client " << i << ": " << clients[i]->watch->failure();
        dropped += clients[i]->link->dropped();
    }
    EXPECT_GE(dropped, kClients) << "the links lost next to nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(MetricOf(svc_.url(), "moto_relay_connections"), kClients);
    EXPECT_EQ(CountIn(svc_.process.Log(), "relay bound client"), static_cast<size_t>(kClients))
        << svc_.process.Log();
    for (auto& c : clients) c->transport->Shutdown(0);
    host.transport->Shutdown(0);
}

TEST_P(ServicesTest, ALobbyMadeOnOneInstanceIsJoinedThroughAnother) {
    if (!redis_) GTEST_SKIP() << "instances share lobbies through Redis only";
    testsvc::Services second;
    ASSERT_TRUE(StartServices(second, {"--signin-rate", "0", "--request-rate", "0"}, "second"))
        << second.process.Log();
    Player host = SignIn(), guest = SignIn(&second);
    Answer created = Call("POST", "/v1/lobbies", R"({"name":"shared","maxPlayers":3})", host.token);
    ASSERT_EQ(created.status, 201);
    const std::string id = created.body["id"];
    Answer joined = Call("POST", "/v1/lobbies/" + id + "/join", "{}", guest.token, &second);
    ASSERT_EQ(joined.status, 200) << joined.body.dump();
    EXPECT_EQ(joined.body["players"].size(), 2u);
    // The lobby's key is kept in the store: the second instance signs the ticket the host's key proves.
    std::vector<uint8_t> key;
    ASSERT_TRUE(services::LobbyKeyFromText(created.body.value("hostKey", ""), key));
    EXPECT_TRUE(services::VerifyLobbyTicket(key, id, guest.id, joined.body.value("ticket", "")));
    Answer mine = Call("GET", "/v1/players/me/lobbies", "", guest.token);
    EXPECT_EQ(mine.body["ids"], json::array({id}));

    // An allocation made through the first is served by the first instance's relay.
    Answer alloc = Call("POST", "/v1/relay/allocations", R"({"maxConnections":2})", host.token);
    ASSERT_EQ(alloc.status, 201);
    Answer code =
        Call("POST", "/v1/relay/allocations/" + alloc.body["allocationId"].get<std::string>() + "/joincode",
             "{}", host.token, &second);
    ASSERT_EQ(code.status, 200);
    Answer join = Call("POST", "/v1/relay/join", json{{"joinCode", code.body["joinCode"]}}.dump(),
                       guest.token, &second);
    ASSERT_EQ(join.status, 200);
    EXPECT_EQ(join.body["relay"]["port"], svc_.relayPort);

    // Queries through either instance list lobbies made and drop lobbies deleted through the other.
    auto listed = [&](const testsvc::Services* on, const std::string& lobby) {
        Answer q = Call("POST", "/v1/lobbies/query", R"({"count":100})", guest.token, on);
        EXPECT_EQ(q.status, 200);
        for (const auto& l : q.body["results"])
            if (l["id"] == lobby) return true;
        return false;
    };
    std::string other = MakeLobby(guest, "made on the second", 4);
    EXPECT_TRUE(listed(nullptr, other));
    EXPECT_TRUE(listed(&second, id));
    EXPECT_EQ(Call("DELETE", "/v1/lobbies/" + other, "", guest.token, &second).status, 204);
    EXPECT_EQ(Call("DELETE", "/v1/lobbies/" + id, "", host.token).status, 204);
    EXPECT_FALSE(listed(nullptr, other));
    EXPECT_FALSE(listed(&second, id));
    EXPECT_EQ(second.process.Stop(), 0);
}

// An instance that asked nothing while the list of deletions was trimmed reloads its copy whole,
// so what was deleted meanwhile does not linger in its queries.
TEST_P(ServicesTest, AnInstanceWhoseCopyFellBehindTheTrimmedChangesReloadsIt) {
    if (!redis_) GTEST_SKIP() << "only instances on Redis keep a copy";
    testsvc::Services second;
    ASSERT_TRUE(StartServices(second, {"--signin-rate", "0", "--request-rate", "0"}, "second"))
        << second.process.Log();
    Player p = SignIn();
    auto listed = [&](const testsvc::Services* on) {
        std::set<std::string> ids;
        Answer q = Call("POST", "/v1/lobbies/query", R"({"count":100})", p.token, on);
        EXPECT_EQ(q.status, 200);
        for (const auto& l : q.body["results"]) ids.insert(l["id"].get<std::string>());
        return ids;
    };
    std::string early = MakeLobby(p, "early", 4);
    EXPECT_EQ(listed(&second), std::set<std::string>{early});
    ASSERT_EQ(Call("DELETE", "/v1/lobbies/" + early, "", p.token).status, 204);
    // Each clock move runs the sweep; deletions are trimmed a minute after the sweep that marked them.
    Advance(61000);
    Advance(61000);
    std::string late = MakeLobby(p, "late", 4);
    EXPECT_EQ(listed(&second), std::set<std::string>{late});
    EXPECT_EQ(second.process.Stop(), 0);
}

// Every refused attempt on another player's lobby or on a relay allocation without its key is
// refused each time it is tried and leaves a log line; no secret, token, key or join code is
// ever written to the log.
TEST_P(ServicesTest, RefusalsAreLoggedEachTimeAndNoSecretReachesTheLog) {
    Player host = SignIn(), intruder = SignIn();
    json body = {{"name", "Corrida"},
                 {"maxPlayers", 4},
                 {"data", {{"START_KEY", {{"value", "JOINCODE.hostsecret"}, {"visibility", "member"}}}}}};
    Answer made = Call("POST", "/v1/lobbies", body.dump(), host.token);
    ASSERT_EQ(made.status, 201);
    const std::string id = made.body["id"];
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(Call("POST", "/v1/lobbies/" + id + "/heartbeat", "{}", intruder.token).status, 403);
        EXPECT_EQ(Call("DELETE", "/v1/lobbies/" + id, "", intruder.token).status, 403);
        EXPECT_EQ(Call("DELETE", "/v1/lobbies/" + id + "/players/" + host.id, "", intruder.token).status,
                  403);
        Answer read = Call("GET", "/v1/lobbies/" + id, "", intruder.token);
        EXPECT_EQ(read.status, 200);
        EXPECT_FALSE(read.body["data"].contains("START_KEY")) << read.body.dump();
        Answer listed = Call("POST", "/v1/lobbies/query", "{}", intruder.token);
        ASSERT_EQ(listed.body["results"].size(), 1u);
        EXPECT_FALSE(listed.body["results"][0]["data"].contains("START_KEY"));
    }
    EXPECT_EQ(Call("GET", "/v1/lobbies/" + id, "", host.token).body["data"]["START_KEY"]["value"],
              "JOINCODE.hostsecret");

    // The host binds; its bind, captured and sent again from another address, binds nothing and gets
    // no answer. From the host's own address it gets the same bound again (the first may have been
    // lost on the way) and binds nothing new either.
    Answer alloc = Call("POST", "/v1/relay/allocations", R"({"maxConnections":2})", host.token);
    ASSERT_EQ(alloc.status, 201);
    Answer code =
        Call("POST", "/v1/relay/allocations/" + alloc.body["allocationId"].get<std::string>() + "/joincode",
             "{}", host.token);
    ASSERT_EQ(code.status, 200);
    EXPECT_EQ(
        Call("POST", "/v1/relay/allocations/" + alloc.body["allocationId"].get<std::string>() + "/joincode",
             "{}", intruder.token)
            .status,
        403);
    std::vector<uint8_t> key(32);
    size_t keyLen = 0;
    const std::string keyText = alloc.body["key"];
    ASSERT_EQ(sodium_base642bin(key.data(), key.size(), keyText.data(), keyText.size(), nullptr, &keyLen,
                                nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    const net::relay::Key auth = net::relay::AuthKey(key);
    net::relay::AllocationId allocation;
    ASSERT_EQ(
        sodium_hex2bin(allocation.data(), allocation.size(),
                       alloc.body["allocationId"].get<std::string>().data(), 32, nullptr, nullptr, nullptr),
        0);
    net::relay::Control hello;
    hello.type = net::relay::Type::Hello;
    hello.role = net::relay::Role::Host;
    hello.allocation = allocation;
    RawPeer hostPeer(svc_.relayPort), eavesdropper(svc_.relayPort);
    hostPeer.Send(net::relay::Encode(hello));
    auto challenge = hostPeer.Receive();
    ASSERT_TRUE(challenge);
    net::relay::Control bind = *challenge;
    bind.type = net::relay::Type::Bind;
    const std::vector<uint8_t> captured = net::relay::EncodeSigned(bind, auth);
    hostPeer.Send(captured);
    auto bound = hostPeer.Receive();
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound->type, net::relay::Type::Bound);
    for (int attempt = 0; attempt < 2; ++attempt) {
        hostPeer.Send(captured);
        auto again = hostPeer.Receive();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->type, net::relay::Type::Bound);
        EXPECT_EQ(again->port, bound->port);
        eavesdropper.Send(captured);
        EXPECT_FALSE(eavesdropper.Receive()) << "a replayed bind was answered";
    }
    // Without the key: a fresh challenge answered with a proof under any other key is refused.
    std::vector<uint8_t> guessed(32, 0x5a);
    for (int attempt = 0; attempt < 2; ++attempt) {
        net::relay::Control clientHello = hello;
        clientHello.role = net::relay::Role::Client;
        eavesdropper.Send(net::relay::Encode(clientHello));
        auto c = eavesdropper.Receive();
        ASSERT_TRUE(c);
        net::relay::Control forged = *c;
        forged.type = net::relay::Type::Bind;
        eavesdropper.Send(net::relay::EncodeSigned(forged, net::relay::AuthKey(guessed)));
        auto refused = eavesdropper.Receive();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->type, net::relay::Type::Refused);
    }

    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string log = svc_.process.Log();
    auto count = [&](const std::string& text) { return CountIn(log, text); };
    const std::string who = "player=" + intruder.id;
    EXPECT_EQ(count("refused a heartbeat from a player who does not host the lobby id=" + id + " " + who), 2u)
        << log;
    EXPECT_EQ(count("refused deleting a lobby by a player who does not host it id=" + id + " " + who), 2u);
    EXPECT_EQ(
        count("refused removing another player from a lobby the caller does not host id=" + id + " " + who),
        2u);
    EXPECT_EQ(count("withheld member-only lobby data from a non-member id=" + id + " " + who), 2u);
    EXPECT_EQ(count("refused a join code to a player who does not own the allocation"), 1u);
    EXPECT_EQ(count("relay refused a bind that answers no open challenge"), 2u) << log;
    EXPECT_EQ(count("relay bound host"), 1u) << log;
    EXPECT_EQ(count("relay refused a bind with a wrong proof"), 2u) << log;

    std::ifstream secretFile(dir_ + "/secret");
    std::string secret;
    secretFile >> secret;
    ASSERT_EQ(secret.size(), 64u);
    std::vector<std::string> secrets{secret,
                                     host.token,
                                     intruder.token,
                                     keyText,
                                     code.body["joinCode"].get<std::string>(),
                                     "hostsecret",
                                     std::string(host.token, host.token.rfind('.') + 1)};
    char keyHex[65];
    sodium_bin2hex(keyHex, sizeof keyHex, key.data(), key.size());
    secrets.push_back(keyHex);
    for (const auto& s : secrets) EXPECT_EQ(log.find(s), std::string::npos) << "the log holds " << s;
}

// Hellos naming allocations the relay does not serve make it ask the store (a Redis round trip on
// the relay thread). An id found missing is answered from memory afterwards, lookups from one
// address are rate limited (per address, whatever the port), and every refusal is counted and
// logged at a bounded rate; a real host on another address binds at once meanwhile.
TEST_P(ServicesTest, MadeUpHellosCostFewStoreLookupsAndDoNotHoldUpRealBinds) {
    auto metric = [&](const std::string& line) { return MetricOf(svc_.url(), line); };
    const std::string lookups = "moto_relay_store_lookups_total";
    const std::string remembered = "moto_relay_hellos_refused_total{reason=\"remembered\"}";
    const std::string unknown = "moto_relay_hellos_refused_total{reason=\"unknown\"}";
    const std::string limited = "moto_relay_hellos_refused_total{reason=\"rate\"}";
    auto helloFor = [](const net::relay::AllocationId& id) {
        net::relay::Control hello;
        hello.type = net::relay::Type::Hello;
        hello.role = net::relay::Role::Host;
        hello.allocation = id;
        return net::relay::Encode(hello);
    };
    auto settle = [&](const std::string& counter, long want) {
        for (int i = 0; i < 200 && metric(counter) < want; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return metric(counter);
    };

    // One made-up id, 30 times from one address: one lookup, then refused from memory.
    net::relay::AllocationId ghost;
    ghost.fill(0x42);
    {
        RawPeer stale(svc_.relayPort, 0x7f000003);
        for (int i = 0; i < 30; ++i) stale.Send(helloFor(ghost));
        EXPECT_EQ(settle(remembered, 29), 29);
        EXPECT_FALSE(stale.Receive()) << "a hello for an unknown allocation was answered";
    }
    EXPECT_EQ(metric(lookups), 1);
    EXPECT_EQ(metric(unknown), 1);

    // 300 different made-up ids from one address: the lookups stop at that address's budget
    // (a burst of 40, then 20 a second), the rest are refused over the rate.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a fresh second for the log
    const auto started = std::chrono::steady_clock::now();
    {
        RawPeer flood(svc_.relayPort, 0x7f000001);
        for (int i = 0; i < 300; ++i) {
            net::relay::AllocationId id;
            randombytes_buf(id.data(), id.size());
            flood.Send(helloFor(id));
        }
        settle(limited, 200);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const long made = metric(lookups) - 1;
        EXPECT_GE(made, 40);
        EXPECT_LE(made, 40 + static_cast<long>(20 * seconds) + 2) << "over " << seconds << " s";
        EXPECT_EQ(metric(limited) + metric(unknown) - 1, 300);

        // A real host on another address is served while that address has no budget left.
        auto host = Client();
        Done(*host, host->SignInAnonymously());
        services::Allocation alloc = Done(*host, host->CreateAllocation(2));
        net::relay::AllocationId real;
        std::copy(alloc.allocationIdBytes.begin(), alloc.allocationIdBytes.end(), real.begin());
        RawPeer honest(svc_.relayPort, 0x7f000002);
        honest.Send(helloFor(real));
        auto challenge = honest.Receive();
        ASSERT_TRUE(challenge) << "a real host was held up by another address's flood";
        EXPECT_EQ(challenge->type, net::relay::Type::Challenge);
        // The flooding address itself gets a lookup again once its budget refills.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        flood.Send(helloFor(real));
        auto again = flood.Receive();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->type, net::relay::Type::Challenge);
    }

    // Logged, at most 20 lines a second, with a count of the rest.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    const std::string log = svc_.process.Log();
    auto count = [&](const std::string& text) { return CountIn(log, text); };
    EXPECT_EQ(count("relay refused a hello for an unknown allocation allocation=4242"), 1u) << log;
    EXPECT_GE(count("relay refused a hello for an unknown allocation (remembered) allocation=4242"), 1u);
    EXPECT_LE(count("relay refused a hello"), 40u);
    EXPECT_GE(count("more datagrams in the last second without logging each"), 2u);
}

INSTANTIATE_TEST_SUITE_P(Stores, ServicesTest, ::testing::Values("memory", "redis"),
                         [](const auto& info) { return info.param; });

}  // namespace
