// Lobby load on real moto-services processes (loopback only): many lobbies, a steady rate of
// heartbeats and lobby queries from many keep-alive connections, against one process on the
// in-memory store, one on Redis, and two sharing one Redis. Prints latency percentiles, rates and
// each process's memory, and checks that every lobby whose host stopped heartbeating is gone
// from queries once the inactivity time has passed, while every other lobby is still listed.
//
//   moto-services-load [--short] [--lobbies N] [--heartbeats N] [--connections N] [--seconds S]
//                      [--setups memory,redis,redis2]
//
// The long form (the default) waits the real 30 s; --short uses fewer lobbies and moves the
// services' test clock instead, for CI. Exits non-zero when a check fails or a request errs.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServiceProcess.h"

using nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

namespace {

// One keep-alive HTTP/1.1 connection with blocking reads: enough for a load client that
// measures each request from send to the end of its answer.
class Connection {
public:
    // Nothing is opened here. Request connects on first use and again after a failure, so a
    // Connection can be made before the server is needed and later survives a dropped socket.
    explicit Connection(uint16_t port) : port_(port) {}
    ~Connection() {
        if (fd_ >= 0) close(fd_);
    }
    // The status (0 when the connection failed); the answer's body in `body`.
    int Request(const std::string& method, const std::string& path, const std::string& payload,
                const std::string& token, std::string* body = nullptr) {
        // A server may close an idle keep-alive socket between two requests, which shows only when
        // the next one is sent or read. The second attempt then runs on a fresh socket. A request
        // whose answer was lost can therefore reach the server twice, and a caller's timing covers
        // both attempts. A failed connect is not retried.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (fd_ < 0 && !Open()) return 0;
            std::string req = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
            if (!token.empty()) req += "Authorization: Bearer " + token + "\r\n";
            req += "Content-Type: application/json\r\nContent-Length: " + std::to_string(payload.size()) +
                   "\r\n\r\n" + payload;
            int status = 0;
            if (Send(req) && Read(status, body)) return status;
            // After a failed send or read it is unknown how much of an answer is still on its way,
            // so the socket can't be used for another request. Setting fd_ to -1 makes the next
            // attempt call Open.
            close(fd_);
            fd_ = -1;
        }
        return 0;
    }

private:
    bool Open() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int one = 1;
        // Requests are small and each waits for its answer. Without this option the kernel could
        // hold back a small segment until earlier data is acknowledged, and that delay would end
        // up in the measured latencies.
        setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A receive that waits 10 s fails, so a hung server turns into a failed attempt instead of
        // blocking the thread and the join that waits for it.
        timeval tv{10, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(fd_);
            fd_ = -1;
            return false;
        }
        // Bytes left from the previous socket would otherwise be taken for the start of the first
        // answer on this one.
        buf_.clear();
        return true;
    }
    // send may accept just part of the data, so the loop goes on from the offset reached.
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; without it SIGPIPE
    // would end the whole process.
    bool Send(const std::string& s) {
        for (size_t off = 0; off < s.size();) {
            ssize_t n = send(fd_, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }
    // Appends whatever one recv delivers. A closed connection (0) and an error or timeout (-1)
    // both come back as false, since the caller treats them alike.
    bool Fill() {
        char tmp[16384];
        ssize_t n = recv(fd_, tmp, sizeof tmp, 0);
        if (n <= 0) return false;
        buf_.append(tmp, static_cast<size_t>(n));
        return true;
    }
    // Takes exactly one answer off the stream: reads up to the blank line, finds the body's length
    // in the headers, then reads until the body is complete. The body's end is known from
    // Content-Length alone, so an answer without that header is taken to have an empty body.
    bool Read(int& status, std::string* body) {
        size_t end;
        while ((end = buf_.find("\r\n\r\n")) == std::string::npos)
            if (!Fill()) return false;
        std::string head = buf_.substr(0, end);
        // "HTTP/1.1 200" is 12 characters long and its status starts at offset 9, so a shorter
        // head can't hold a full status.
        if (head.size() < 12 || head.compare(0, 5, "HTTP/") != 0) return false;
        status = std::atoi(head.c_str() + 9);
        size_t length = 0;
        // Each find stops at a line end and the step of 2 moves to the start of the next header.
        // The comparison ignores case because header names do, and strtoul skips the space after
        // the colon.
        for (size_t at = 0; (at = head.find("\r\n", at)) != std::string::npos;) {
            at += 2;
            if (strncasecmp(head.c_str() + at, "Content-Length:", 15) == 0)
                length = std::strtoul(head.c_str() + at + 15, nullptr, 10);
        }
        while (buf_.size() < end + 4 + length)
            if (!Fill()) return false;
        if (body) body->assign(buf_, end + 4, length);
        // Removes the head, the 4 bytes of the blank line and the body, nothing more. With a head
        // of 80 bytes and a body of 20, that is 104 bytes; anything after them stays for the next
        // Read.
        buf_.erase(0, end + 4 + length);
        return true;
    }

    uint16_t port_;
    int fd_ = -1;
    // Received bytes that no Read has consumed yet; they belong to the socket currently in fd_.
    std::string buf_;
};

// Defaults of the long form. In the short form main lowers lobbies to 2000 and seconds to 3,
// unless the matching flags were given.
struct Options {
    bool shortForm = false;
    int lobbies = 10000;
    int heartbeatsPerSecond = 1000;
    int connections = 64;
    // How long the queries run. RunSetup raises it to at least 31 in the long form.
    double seconds = 20;
    std::vector<std::string> setups{"memory", "redis", "redis2"};
};

struct Percentiles {
    size_t count = 0;
    double p50 = 0, p99 = 0, max = 0;  // ms
};

// Sorts the caller's vector in place and picks samples by index, without interpolation. For 200
// samples p50 is index 100 and p99 index 198; with 100 samples or fewer p99 is the same sample as
// max. No samples give all zeros.
Percentiles Summarise(std::vector<double>& ms) {
    Percentiles p;
    p.count = ms.size();
    if (ms.empty()) return p;
    std::sort(ms.begin(), ms.end());
    p.p50 = ms[ms.size() / 2];
    p.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    p.max = ms.back();
    return p;
}

// The process's resident memory now and at its peak (kB), from /proc.
std::pair<long, long> Memory(pid_t pid) {
    long rss = 0, hwm = 0;
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    // A process that is already gone has no status file, and its figures are then printed as 0.
    if (!f) return {0, 0};
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        // atol skips the padding before the number and stops at the unit after it.
        if (std::strncmp(line, "VmRSS:", 6) == 0) rss = std::atol(line + 6);
        if (std::strncmp(line, "VmHWM:", 6) == 0) hwm = std::atol(line + 6);
    }
    std::fclose(f);
    return {rss, hwm};
}

// The threshold of -1 lets any slot count from 0 up pass, so the query carries a filter without
// narrowing the list.
const std::string kBrowserQuery =
    R"({"count":10,"skip":0,"sampleResults":false,"filters":[{"field":"availableSlots","op":"GT","value":"-1"}],)"
    R"("order":[{"field":"created","asc":false}]})";

// A lobby's heartbeats are sent with the token that created it, so the two are kept together. The
// lobby id stays empty until its creation has been answered with 201.
struct Host {
    std::string token;
    std::string lobby;
};

// Every public, active lobby a query lists, paging with continuation tokens; false on an error.
bool ListAll(uint16_t port, const std::string& token, std::set<std::string>& ids) {
    Connection c(port);
    std::string next;
    // The bound ends a listing whose tokens don't run out. At 100 ids a page it covers up to
    // 100,000 lobbies; a listing that still returns a token after the last page counts as an
    // error.
    for (int page = 0; page < 1000; ++page) {
        json q = {{"count", 100}, {"order", {{{"field", "created"}, {"asc", false}}}}};
        if (!next.empty()) q["continuationToken"] = next;
        std::string body;
        if (c.Request("POST", "/v1/lobbies/query", q.dump(), token, &body) != 200) return false;
        // With exceptions turned off a malformed body gives a discarded value, which the is_object
        // test below refuses.
        json a = json::parse(body, nullptr, false);
        if (!a.is_object()) return false;
        // Collecting into a set means a lobby that appears on two pages counts once.
        for (const auto& l : a["results"]) ids.insert(l.value("id", ""));
        // Indexing a missing key on a mutable json object yields null, so an absent token and a
        // null one both mean that this was the last page.
        if (!a["continuationToken"].is_string()) return true;
        next = a["continuationToken"].get<std::string>();
    }
    return false;
}

// Returning false lets a caller either give up with "return Fail(...)" or note the failure with
// "ok = Fail(...)" and carry on.
bool Fail(const std::string& setup, const std::string& what) {
    std::printf("  FAIL [%s] %s\n", setup.c_str(), what.c_str());
    std::fflush(stdout);
    return false;
}

// Runs one setup from start to stop: make lobbies, check the full listing, apply the load, check
// the listing again after the inactivity time, then print. Start-up and lobby-making failures
// return at once because later steps depend on them; later failures clear ok, so the figures are
// still printed.
bool RunSetup(const std::string& setup, const Options& o) {
    const std::string dir = testsvc::TempDir("load-" + setup);
    // Declared before svc, so on an early return it is destroyed after the services that use it.
    std::unique_ptr<testsvc::Redis> redis;
    std::string store = "memory";
    if (setup != "memory") {
        redis = std::make_unique<testsvc::Redis>();
        if (!redis->Start(dir)) return Fail(setup, "redis-server did not start");
        store = redis->url();
    }
    const int instances = setup == "redis2" ? 2 : 1;
    std::vector<std::unique_ptr<testsvc::Services>> svc;
    std::vector<std::string> flags{"--signin-rate", "0", "--request-rate", "0"};
    // The flag goes with the call to /v1/test/clock further down, which is also made in the short
    // form alone.
    if (o.shortForm) flags.push_back("--test-clock");
    for (int i = 0; i < instances; ++i) {
        svc.push_back(std::make_unique<testsvc::Services>());
        if (!svc.back()->Start(dir, store, flags, "services" + std::to_string(i)))
            return Fail(setup, "moto-services did not start:\n" + svc.back()->process.Log());
    }
    // Spreads indexes over the instances by remainder: with two, even workers use instance 0 and
    // odd ones instance 1; with one, all share it.
    auto portOf = [&](int i) { return svc[static_cast<size_t>(i) % svc.size()]->httpPort; };

    // Hosts sign in and make their lobbies, spread over the instances, 16 connections at once.
    std::vector<Host> hosts(static_cast<size_t>(o.lobbies));
    std::atomic<int> nextHost{0}, setupErrors{0};
    auto made = SteadyClock::now();
    {
        std::vector<std::thread> workers;
        for (int w = 0; w < 16; ++w)
            workers.emplace_back([&, w] {
                Connection c(portOf(w));
                // The atomic counter gives each index to a single worker. The vector already has
                // its full size, so workers write to separate elements without a lock.
                for (int i; (i = nextHost++) < o.lobbies;) {
                    std::string body;
                    if (c.Request("POST", "/v1/auth/anonymous", "{}", "", &body) != 200) {
                        ++setupErrors;
                        continue;
                    }
                    Host& h = hosts[static_cast<size_t>(i)];
                    h.token = json::parse(body).value("token", "");
                    // The player limit cycles through 2 to 8: lobby 6 gets 8 and lobby 7 gets 2
                    // again.
                    json lobby = {
                        {"name", "Sala " + std::to_string(i)},
                        {"maxPlayers", 2 + i % 7},
                        {"isPrivate", false},
                        {"data",
                         {{"VERSION", {{"value", "1.0"}, {"visibility", "public"}}},
                          {"START_KEY", {{"value", "ABCDEFGH.s3cr3t"}, {"visibility", "member"}}}}}};
                    if (c.Request("POST", "/v1/lobbies", lobby.dump(), h.token, &body) != 201) {
                        ++setupErrors;
                        continue;
                    }
                    h.lobby = json::parse(body).value("id", "");
                }
            });
        for (auto& t : workers) t.join();
    }
    const double makeSeconds = std::chrono::duration<double>(SteadyClock::now() - made).count();
    // A host without a lobby would put an empty id into the sets below and blur every later check,
    // so one error is enough to stop.
    if (setupErrors) return Fail(setup, std::to_string(setupErrors.load()) + " sign-ins or lobbies failed");
    auto madeMemory = Memory(svc[0]->process.pid());

    // One lobby in five stops heartbeating from the start; the others share the heartbeat rate.
    std::vector<size_t> live;
    std::set<std::string> liveIds, stoppedIds, allIds;
    for (size_t i = 0; i < hosts.size(); ++i) {
        allIds.insert(hosts[i].lobby);
        // Of ten lobbies, numbers 4 and 9 stop. Since main accepts no fewer than 10 lobbies, both
        // groups have members and the remainder by live.size() in the heartbeat threads is never
        // taken by zero.
        if (i % 5 == 4) {
            stoppedIds.insert(hosts[i].lobby);
        } else {
            live.push_back(i);
            liveIds.insert(hosts[i].lobby);
        }
    }
    // One extra identity, signed in on instance 0, sends the queries to all instances.
    std::string browser;
    {
        Connection c(portOf(0));
        std::string body;
        c.Request("POST", "/v1/auth/anonymous", "{}", "", &body);
        browser = json::parse(body).value("token", "");
    }
    bool ok = true;
    // Comparing whole sets catches unexpected lobbies as well as missing ones. With two instances
    // it also shows that each lists what the other made. No heartbeat has gone out yet, so making
    // and listing must finish within the inactivity time.
    for (int i = 0; i < instances; ++i) {
        std::set<std::string> seen;
        if (!ListAll(portOf(i), browser, seen) || seen != allIds)
            ok = Fail(setup, "instance " + std::to_string(i) +
                                 " does not list every lobby after they were made (" +
                                 std::to_string(seen.size()) + " of " + std::to_string(allIds.size()) + ")");
    }

    // Heartbeats on a fixed schedule over 32 connections, as hosts send them (each answer's time
    // is counted from its send, and how far the senders fell behind their schedule is reported);
    // queries from the other connections, each asking as soon as its last answer came, every
    // fourth one for the next page.
    std::atomic<bool> stopHeartbeats{false}, stopQueries{false};
    std::atomic<int64_t> heartbeatErrors{0}, queryErrors{0};
    // Guards heartbeatMs and queryMs. Each thread gathers its samples in a vector of its own and
    // takes the lock once, at its end, so the lock doesn't disturb the timing.
    std::mutex resultsMutex;
    std::vector<double> heartbeatMs, queryMs;
    std::atomic<int64_t> behindUs{0};  // the most a heartbeat went out after its moment (us)
    // nextLive counts heartbeats begun and answeredHeartbeats those finished, failed ones
    // included. The short form compares the two to tell when a full round has passed.
    std::atomic<size_t> nextLive{0}, answeredHeartbeats{0};
    const int heartbeatConns = 32;
    const auto start = SteadyClock::now();
    std::vector<std::thread> heartbeaters, queriers;
    for (int w = 0; w < heartbeatConns; ++w)
        heartbeaters.emplace_back([&, w] {
            Connection c(portOf(w));
            std::vector<double> mine;
            // Time between two heartbeats of one thread. At 1000 per second over 32 threads it is
            // 32 ms, with the threads offset by 1 ms each: thread 8 sends its heartbeat k = 2 at
            // 0.032 * 2.25 = 72 ms.
            const double every = static_cast<double>(heartbeatConns) / o.heartbeatsPerSecond;  // s
            for (int64_t k = 0; !stopHeartbeats; ++k) {
                auto due =
                    start + std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(
                                every * (k + static_cast<double>(w) / heartbeatConns)));
                // The due time comes from k and not from the last send, so a thread that fell
                // behind returns from here at once and catches up, which keeps the average rate.
                std::this_thread::sleep_until(due);
                // The shared counter walks all live lobbies in turn, whichever thread sends. With
                // 8000 live lobbies at 1000 per second each one's turn comes every 8 s, well
                // within the inactivity time; a much lower rate would let live lobbies expire.
                const Host& h = hosts[live[nextLive++ % live.size()]];
                auto sent = SteadyClock::now();
                int64_t late = std::chrono::duration_cast<std::chrono::microseconds>(sent - due).count();
                // Keeps the largest value without a lock. A failed exchange reloads seen, and the
                // loop ends once the stored value is at least as large as late.
                for (int64_t seen = behindUs.load();
                     late > seen && !behindUs.compare_exchange_weak(seen, late);) {
                }
                int status = c.Request("POST", "/v1/lobbies/" + h.lobby + "/heartbeat", "{}", h.token);
                if (status != 204) ++heartbeatErrors;
                ++answeredHeartbeats;
                mine.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - sent).count());
            }
            std::lock_guard lock(resultsMutex);
            heartbeatMs.insert(heartbeatMs.end(), mine.begin(), mine.end());
        });
    for (int w = 0; w < o.connections; ++w)
        queriers.emplace_back([&, w] {
            Connection c(portOf(w));
            std::vector<double> mine;
            std::string next, body;
            for (int64_t k = 0; !stopQueries; ++k) {
                std::string q = kBrowserQuery;
                // Requests 3, 7, 11 and so on ask for the page after the last answer. Without a
                // token from that answer they ask for the first page again.
                if (k % 4 == 3 && !next.empty()) {
                    json j = json::parse(kBrowserQuery);
                    j["continuationToken"] = next;
                    q = j.dump();
                }
                auto sent = SteadyClock::now();
                int status = c.Request("POST", "/v1/lobbies/query", q, browser, &body);
                mine.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - sent).count());
                // The sample was stored before this test, so failed queries count in the
                // percentiles too. The old token is kept for a later page request.
                if (status != 200) {
                    ++queryErrors;
                    continue;
                }
                json a = json::parse(body, nullptr, false);
                next = a.is_object() && a["continuationToken"].is_string()
                           ? a["continuationToken"].get<std::string>()
                           : "";
            }
            std::lock_guard lock(resultsMutex);
            queryMs.insert(queryMs.end(), mine.begin(), mine.end());
        });

    // The long form lets real time pass the inactivity limit during the load; the short form
    // moves every instance's clock past it and waits for one round of heartbeats.
    const double cycle = static_cast<double>(live.size()) / o.heartbeatsPerSecond;  // s per round
    double loadSeconds = o.seconds;
    // One second beyond the 30 s limit, so lobbies that got no heartbeat have expired by the time
    // they are checked.
    if (!o.shortForm) loadSeconds = std::max(loadSeconds, 31.0);
    std::this_thread::sleep_for(std::chrono::duration<double>(loadSeconds));
    // Queries end first while heartbeats go on: the live lobbies must stay fresh until the listing
    // below is done.
    stopQueries = true;
    for (auto& t : queriers) t.join();
    const double querySeconds = std::chrono::duration<double>(SteadyClock::now() - start).count();
    auto loadMemory = Memory(svc[0]->process.pid());
    if (o.shortForm) {
        // Each instance is told separately, as its clock belongs to its own process. The jump of
        // 30.5 s also ages the live lobbies past the limit, which is why their heartbeats are
        // awaited before the listing.
        for (int i = 0; i < instances; ++i) {
            Connection c(portOf(i));
            if (c.Request("POST", "/v1/test/clock", R"({"advanceMs":30500})", "") != 200)
                ok = Fail(setup, "the test clock did not move");
        }
        // Every live lobby is heartbeated again after the move (a slow machine takes longer
        // than the schedule says: wait for the answers, not for the time).
        // Twice round, so that one slow answer still in flight leaves no lobby out.
        const size_t round = nextLive.load() + 2 * live.size() + heartbeatConns;
        // A generous limit for a slow machine: with a cycle of 1.6 s it is 42 s. If 5000
        // heartbeats had begun by now, the loop would wait for 5000 + 3200 + 32 answers.
        auto until = SteadyClock::now() + std::chrono::duration<double>(cycle * 20 + 10);
        while (answeredHeartbeats.load() < round && SteadyClock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (answeredHeartbeats.load() < round)
            ok = Fail(setup, "the heartbeats fell far behind their schedule");
    }
    for (int i = 0; i < instances; ++i) {
        std::set<std::string> seen;
        if (!ListAll(portOf(i), browser, seen)) {
            ok = Fail(setup, "listing every lobby failed");
            continue;
        }
        size_t stale = 0, missing = 0;
        // count on a set is 0 or 1, so the sums are the numbers of expired lobbies still listed
        // and of live ones not found.
        for (const auto& id : stoppedIds) stale += seen.count(id);
        for (const auto& id : liveIds) missing += !seen.count(id);
        if (stale || missing)
            ok = Fail(setup, "instance " + std::to_string(i) + " lists " + std::to_string(stale) +
                                 " lobbies that stopped heartbeating and misses " + std::to_string(missing) +
                                 " that did not");
    }
    // Has to come after the listing, or live lobbies would begin to age while they are being
    // checked.
    stopHeartbeats = true;
    for (auto& t : heartbeaters) t.join();
    const double hbSeconds = std::chrono::duration<double>(SteadyClock::now() - start).count();

    Percentiles hb = Summarise(heartbeatMs), q = Summarise(queryMs);
    std::printf("%-7s %6d lobbies made in %.1f s (%.0f/s); %zu live, %zu stopped\n", setup.c_str(), o.lobbies,
                makeSeconds, o.lobbies / makeSeconds, liveIds.size(), stoppedIds.size());
    std::printf(
        "        heartbeats: %.0f/s, p50 %.2f ms, p99 %.2f ms, max %.1f ms, errors %lld; at most %.1f ms "
        "behind schedule\n",
        hb.count / hbSeconds, hb.p50, hb.p99, hb.max, static_cast<long long>(heartbeatErrors.load()),
        behindUs.load() / 1000.0);
    std::printf(
        "        queries (%d connections): %.0f/s, p50 %.2f ms, p99 %.2f ms, max %.1f ms, errors %lld\n",
        o.connections, q.count / querySeconds, q.p50, q.p99, q.max,
        static_cast<long long>(queryErrors.load()));
    std::printf(
        "        memory of instance 0: %ld kB after making the lobbies, %ld kB after the load (peak %ld "
        "kB)\n",
        madeMemory.first, loadMemory.first, loadMemory.second);
    if (instances > 1) {
        // Read here, after the heartbeats have ended, while instance 0's figures were taken right
        // after the lobbies were made and right after the queries stopped.
        auto m1 = Memory(svc[1]->process.pid());
        std::printf("        memory of instance 1: %ld kB (peak %ld kB)\n", m1.first, m1.second);
    }
    std::printf("        lobbies that stopped heartbeating gone from queries after 30 s: %s\n",
                ok ? "yes" : "NO");
    std::fflush(stdout);
    // Tested after the printout, so the yes or NO above reflects the listing, clock and pace
    // checks, while request errors still fail the setup.
    if (heartbeatErrors || queryErrors) ok = Fail(setup, "requests failed during the load");
    // The services stop before Redis, so their store is still there while they shut down.
    for (auto& s : svc)
        if (s->process.Stop() != 0)
            ok = Fail(setup, "moto-services did not stop cleanly:\n" + s->process.Log());
    if (redis) redis->process.Stop();
    // After a failure the directory is kept for inspection.
    if (ok) std::filesystem::remove_all(dir);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    bool lobbiesSet = false, secondsSet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the flag and moves i past it, so the loop doesn't read it as a
        // flag. Bad values end the program with status 2, apart from the 1 that a failed check
        // gives.
        auto value = [&](double lo, double hi) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "moto-services-load: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            char* end = nullptr;
            double v = std::strtod(argv[++i], &end);
            // A non-zero *end means trailing text, as in "12x". An empty argument parses as 0,
            // which lies below every lower bound used here.
            if (!end || *end || v < lo || v > hi) {
                std::fprintf(stderr, "moto-services-load: %s wants a number from %g to %g\n", a.c_str(), lo,
                             hi);
                std::exit(2);
            }
            return v;
        };
        if (a == "--short") {
            o.shortForm = true;
        } else if (a == "--lobbies") {
            o.lobbies = static_cast<int>(value(10, 1e6));
            lobbiesSet = true;
        } else if (a == "--heartbeats") {
            o.heartbeatsPerSecond = static_cast<int>(value(8, 1e6));
        } else if (a == "--connections") {
            o.connections = static_cast<int>(value(1, 1024));
        } else if (a == "--seconds") {
            o.seconds = value(0.5, 3600);
            secondsSet = true;
        } else if (a == "--setups" && i + 1 < argc) {
            o.setups.clear();
            std::string list = argv[++i];
            // For "memory,redis" the first comma is at 6, then at becomes 7 and the missing second
            // comma is replaced by the length 12. Using <= makes an empty list or a trailing comma
            // yield an empty name, which is refused.
            for (size_t at = 0; at <= list.size();) {
                size_t comma = std::min(list.find(',', at), list.size());
                std::string s = list.substr(at, comma - at);
                if (s != "memory" && s != "redis" && s != "redis2") {
                    std::fprintf(stderr, "moto-services-load: setups are memory, redis and redis2\n");
                    return 2;
                }
                o.setups.push_back(s);
                at = comma + 1;
            }
        } else if (a == "--help" || a == "-h") {
            std::printf(
                "Usage: moto-services-load [--short] [--lobbies N] [--heartbeats PER_S] [--connections N]\n"
                "                          [--seconds S] [--setups memory,redis,redis2]\n");
            return 0;
        } else {
            std::fprintf(stderr, "moto-services-load: unknown flag '%s' (see --help)\n", a.c_str());
            return 2;
        }
    }
    // Applied after all flags are read, so --short may stand before or after --lobbies and
    // --seconds.
    if (o.shortForm) {
        if (!lobbiesSet) o.lobbies = 2000;
        if (!secondsSet) o.seconds = 3;
    }
    std::printf("lobby load (%s form): %d lobbies, %d heartbeats/s, queries from %d connections\n",
                o.shortForm ? "short" : "long", o.lobbies, o.heartbeatsPerSecond, o.connections);
    int failed = 0;
    // Setups run one after another, and a failed one doesn't keep the rest from running.
    for (const auto& s : o.setups) failed += !RunSetup(s, o);
    std::printf("%d passed, %d failed\n", static_cast<int>(o.setups.size()) - failed, failed);
    return failed ? 1 : 0;
}
