// The services client's shutdown: it waits a bounded time for queued and in-flight requests,
// then cuts what is left, even against services that never answer; the shared client is shut
// down before exit, or cut at once by its exit hook.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <nlohmann/json.hpp>

#include "ServiceProcess.h"
#include "services/client/ServicesClient.h"

using services::ServicesClient;
using SteadyClock = std::chrono::steady_clock;

namespace {

// A loopback TCP port that takes connections and never answers; with `fullQueue` its backlog
// is already full, so a connect to it never completes either.
class SilentService {
public:
    explicit SilentService(bool fullQueue) {
        port_ = testsvc::BindLoopback(listener_);
        listen(listener_, fullQueue ? 0 : 16);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port_);
        for (int i = 0; fullQueue && i < 2; ++i) {
            int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers_.push_back(fd);
        }
        if (fullQueue) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~SilentService() {
        for (int fd : fillers_) close(fd);
        close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port_ = 0;
    std::vector<int> fillers_;
};

// A loopback HTTP service that answers every request with a sign-in's body, each on its own
// connection: the first at once, the later ones after `laterDelayMs`. Its thread is left
// running when the process exits (the tests below exit from inside a request).
class SlowService {
public:
    explicit SlowService(int laterDelayMs) : delayMs_(laterDelayMs) {
        port_ = testsvc::BindLoopback(listener_);
        listen(listener_, 16);
        std::thread([this] { Serve(); }).detach();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    void Serve() {
        for (int n = 0;; ++n) {
            int fd = accept(listener_, nullptr, nullptr);
            if (fd < 0) return;
            std::string request;
            char buf[1024];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t got = read(fd, buf, sizeof buf);
                if (got <= 0) break;
                request.append(buf, static_cast<size_t>(got));
            }
            if (n > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
            const std::string body = R"({"playerId":"p1","token":"t1"})";
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                       std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            (void)!write(fd, answer.data(), answer.size());
            close(fd);
        }
    }

    int listener_ = socket(AF_INET, SOCK_STREAM, 0);
    uint16_t port_ = 0;
    int delayMs_;
};

double SecondsSince(SteadyClock::time_point t) {
    return std::chrono::duration<double>(SteadyClock::now() - t).count();
}

// Hang checks: far above the grace given, far below the 60 s request timeout the clients use.
constexpr double kHang = 15;

TEST(ServicesClientShutdown, CutsRequestsToServicesThatDoNotAnswer) {
    struct Case {
        const char* name;
        bool fullQueue;
    };
    for (const Case c : {Case{"answers nothing", false}, Case{"never accepts the connection", true}}) {
        SCOPED_TRACE(c.name);
        SilentService silent(c.fullQueue);
        ServicesClient::Options o;
        o.url = silent.url();
        o.timeoutMs = 60000;
        ServicesClient client(o);
        auto inFlight = client.Initialize();
        auto queued = client.SignInAnonymously();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the first is under way
        const auto started = SteadyClock::now();
        client.Shutdown(200);
        const double took = SecondsSince(started);
        EXPECT_GE(took, 0.15) << "the grace was not given";
        EXPECT_LT(took, kHang) << "the shutdown waited for the request's own timeout";

        // Both fail as unreachable, handed out by Poll as usual; so does a request made after.
        auto late = client.GetJoinedLobbies();
        client.Poll();
        for (bool failed : {inFlight.failed(), queued.failed(), late.failed()}) EXPECT_TRUE(failed);
        EXPECT_EQ(inFlight.error().status, 0);
        EXPECT_EQ(queued.error().code, "unreachable");
        EXPECT_EQ(late.error().code, "unreachable");
        client.Shutdown(200);  // again: nothing happens
    }
}

TEST(ServicesClientShutdown, QueuedRequestsStillReachTheServicesWithinTheGrace) {
    const std::string dir = testsvc::TempDir("shutdown");
    testsvc::Services svc;
    ASSERT_TRUE(svc.Start(dir, "memory", {"--signin-rate", "0", "--request-rate", "0"})) << svc.process.Log();
    ServicesClient::Options o;
    o.url = svc.url();
    std::string lobbyId, token;
    {
        ServicesClient host(o);
        auto signIn = host.SignInAnonymously();
        ASSERT_TRUE(host.Wait(signIn) && signIn.ok());
        auto made = host.CreateLobby("Saindo", 4);
        ASSERT_TRUE(host.Wait(made) && made.ok());
        lobbyId = made.value().id;
        // The game's leave as it closes: queued, then the client shuts down at once.
        host.SendHeartbeatPing(lobbyId);
        auto gone = host.DeleteLobby(lobbyId);
        host.Shutdown(5000);
        host.Poll();
        EXPECT_TRUE(gone.ok()) << (gone.failed() ? gone.error().message : "not done");
    }
    ServicesClient other(o);
    auto signIn = other.SignInAnonymously();
    ASSERT_TRUE(other.Wait(signIn) && signIn.ok());
    auto join = other.JoinLobbyById(lobbyId);
    ASSERT_TRUE(other.Wait(join));
    ASSERT_TRUE(join.failed());
    EXPECT_EQ(join.error().code, "lobby_not_found");
    EXPECT_EQ(svc.process.Stop(), 0);
    std::filesystem::remove_all(dir);
}

// The shared client with a request in flight to services that never answer: the process exits
// on its own, at once, and cleanly (no abort from a worker still inside the HTTP
// library while the statics go).
TEST(ServicesClientShutdownDeathTest, TheSharedClientLetsTheProcessExitCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SilentService silent(false);
    const auto started = SteadyClock::now();
    EXPECT_EXIT(
        {
            setenv("MOTO_SERVICES_URL", silent.url().c_str(), 1);
            auto& client = ServicesClient::Shared();
            client.Initialize();
            client.SignInAnonymously();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The exit hook gives no grace; the shared client's request timeout (what an uncut request
    // waits) is 5 s.
    EXPECT_LT(SecondsSince(started), 4.0);
}

// A request still on its way when the game closes, after the shared client has read an answer
// before (so the HTTP library has made the statics it reads answers with). Shut down before exit,
// the request gets its grace and its answer; left to the exit hook, it is cut at once, because
// the library's statics are gone by then. Either way the process exits cleanly.
TEST(ServicesClientShutdownDeathTest, ARequestInFlightAtExitEndsCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool shutDownFirst : {true, false}) {
        SCOPED_TRACE(shutDownFirst ? "shut down before exit" : "left to the exit hook");
        EXPECT_EXIT(
            {
                SlowService slow(300);
                setenv("MOTO_SERVICES_URL", slow.url().c_str(), 1);
                auto& client = ServicesClient::Shared();
                // Runs at exit after the HTTP library's first-use statics are destroyed and before
                // the client's exit hook: like a busy game's heap, it reuses what they freed.
                std::atexit([] {
                    for (size_t size = 16; size <= 4096; size += 16) {
                        void* p = std::malloc(size);
                        std::memset(p, 0xA5, size);
                    }
                });
                auto first = client.Initialize();
                if (!client.Wait(first) || !first.ok()) std::exit(3);
                auto signIn = client.SignInAnonymously();
                std::this_thread::sleep_for(std::chrono::milliseconds(50));  // under way
                if (shutDownFirst) {
                    ServicesClient::ShutdownShared();
                    client.Poll();
                    if (!signIn.ok()) std::exit(4);  // the grace (1 s) covers the 300 ms answer
                }
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
