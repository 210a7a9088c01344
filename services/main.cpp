// moto-services: sign-in, lobbies and relay allocations over HTTP/JSON, and the UDP relay.
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "services/server/Api.h"
#include "services/server/Common.h"
#include "services/server/HttpServer.h"
#include "services/server/Relay.h"
#include "services/server/Store.h"

using namespace services;

namespace {

// The defaults quoted here are plain text, so a change to one must be made here too. Those for the
// addresses, ports, store, region, server kind, thread counts and log level are set in main; the
// rates and time limits come from ApiConfig and RelayConfig when no flag overrides them.
const char* kHelp = R"(moto-services: sign-in, lobbies and relay for online play.

Usage: moto-services [flags]
  --listen HOST:PORT     HTTP address (default 127.0.0.1:7350; port 0 = any free one)
  --relay-port PORT      UDP control port of the relay (default 7351; 0 = any free one)
  --relay-host ADDR      relay address told to peers (default: the listen host, or 127.0.0.1)
  --relay-bind ADDR      address the relay's sockets bind (default: the listen host)
  --store memory|redis://HOST:PORT[/DB]
                         where lobbies, allocations and counters live (default memory)
  --secret-file PATH     the token-signing secret; made (owner-only) when missing.
                         Without it: MOTO_SERVICES_SECRET, else a file made at first start
                         under $XDG_CONFIG_HOME (or ~/.config)/moto-services/secret
  --region NAME          the relay region this instance serves (default local)
  --http epoll|httplib   HTTP server: our epoll loops (default) or cpp-httplib
  --threads N            HTTP event loops (epoll, default 4) or worker threads (httplib, default 64)
  --signin-rate N        sign-ins per minute per address (default 30; 0 = no limit)
  --request-rate N       requests per minute per player (default 600; 0 = no limit)
  --join-rate N          join-code attempts per minute per player (default 20; 0 = no limit)
  --relay-idle-ms N      release an allocation after N ms without traffic (default 10000)
  --relay-alone-ms N     release it after the host stayed alone N ms without a keepalive
                         (default 60000; a waiting host sends one every few seconds)
  --relay-nonce-ms N     a bind challenge stays open N ms (default 5000)
  --relay-lookup-rate N  store lookups a second for hellos from one address naming an
                         allocation the relay does not serve yet (default 20; 0 = no limit)
  --relay-lookup-total N the same from all addresses together (default 2000; 0 = no limit)
  --lobby-inactive-ms N  lobbies drop out of queries after N ms without a change (default 30000)
  --test-clock           accept POST /v1/test/clock {"advanceMs":N} (tests only)
  --log-level LEVEL      debug, info, warn or error (default info)
  --help                 this text
)";

// Splits at the last colon, so a host that has colons itself stays whole: "::1:7350" gives "::1"
// and 7350. The outputs may already be written when it returns false, so callers use them only on
// true.
bool SplitHostPort(const std::string& s, std::string& host, int& port) {
    auto colon = s.rfind(':');
    if (colon == std::string::npos) return false;
    host = s.substr(0, colon);
    try {
        size_t used = 0;
        port = std::stoi(s.substr(colon + 1), &used);
        if (used != s.size() - colon - 1) return false;
    } catch (const std::exception&) {
        return false;
    }
    return !host.empty() && port >= 0 && port <= 65535;
}

bool ReadHexSecret(const std::string& path, std::array<uint8_t, 32>& out, std::string& error) {
    std::ifstream f(path);
    std::string text;
    // Reads one word, which drops the newline LoadSecret writes after the digits. A file that
    // cannot be opened leaves the text empty and fails the length check below.
    f >> text;
    size_t len = 0;
    if (text.size() != 64 ||
        sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr) != 0 ||
        len != 32) {
        error = "the secret file " + path + " does not hold 64 hex digits";
        return false;
    }
    return true;
}

// Finds the signing secret in a fixed order: the flag's file, then the environment variable, then
// a file under the config folder, which is generated when missing. Returns false with `error` set
// when none can be used. It needs sodium_init() to have run and is called before main starts its
// threads.
bool LoadSecret(const std::string& flagPath, std::array<uint8_t, 32>& out, std::string& error) {
    std::string path = flagPath;
    if (path.empty()) {
        if (const char* env = std::getenv("MOTO_SERVICES_SECRET"); env && *env) {
            std::string s(env);
            if (s.size() < 16) {
                error = "MOTO_SERVICES_SECRET must be at least 16 characters";
                return false;
            }
            // The text may have any length from 16 up, so it is hashed down to the 32 bytes
            // needed. The hash has no salt: the same text gives the same secret after a restart,
            // and no file is written.
            crypto_generichash(out.data(), out.size(), reinterpret_cast<const uint8_t*>(s.data()), s.size(),
                               nullptr, 0);
            Log(Level::Info, "signing secret taken from MOTO_SERVICES_SECRET");
            return true;
        }
        std::string base;
        if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
            base = x;
        else if (const char* h = std::getenv("HOME"); h && *h)
            base = std::string(h) + "/.config";
        else {
            error = "no --secret-file, no MOTO_SERVICES_SECRET and no home folder for a generated secret";
            return false;
        }
        // The results of both mkdir calls are ignored, since the folders usually exist already. A
        // real failure shows up below, when the secret file cannot be created.
        mkdir(base.c_str(), 0700);
        std::string dir = base + "/moto-services";
        mkdir(dir.c_str(), 0700);
        path = dir + "/secret";
    }
    // An existing file is used or refused, but not replaced: one with bad content stops the start,
    // where a fresh secret would silently invalidate the tokens signed with the old one.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        // The mask is octal and covers the group and other bits: 0644 & 077 is 044, so the file is
        // tightened, while 0600 & 077 is 0 and passes.
        if (st.st_mode & 077) {
            Log(Level::Warn, "the secret file " + path + " was readable by others; made owner-only");
            chmod(path.c_str(), 0600);
        }
        if (!ReadHexSecret(path, out, error)) return false;
        Log(Level::Info, "signing secret read from " + path);
        return true;
    }
    randombytes_buf(out.data(), out.size());
    // 32 bytes make 64 hex digits, plus the terminating zero.
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, out.data(), out.size());
    // Created owner-only from the start (O_EXCL: never through someone else's file).
    mode_t old = umask(077);
    FILE* f = nullptr;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The umask belongs to the whole process, so it is put back right after the open, before the
    // result is looked at.
    umask(old);
    if (fd >= 0) f = fdopen(fd, "w");
    // The steps run left to right and stop at the first failure. The result of fclose counts too:
    // the text is buffered, so a full disk may be noticed only when it is flushed there.
    if (!f || std::fprintf(f, "%s\n", hex) < 0 || std::fclose(f) != 0) {
        error = "cannot write the secret file " + path;
        sodium_memzero(hex, sizeof hex);
        return false;
    }
    // Wipes the hex copy from the stack; the caller keeps the secret in `out`.
    sodium_memzero(hex, sizeof hex);
    Log(Level::Info, "generated a new signing secret in " + path);
    return true;
}

// Gives an error code to answers that cpp-httplib makes itself, without a body from the handler.
// Statuses not listed fall into two groups: 503 becomes "internal", 418 becomes "http_418".
std::string StatusCode(int status) {
    switch (status) {
        case 400:
            return "bad_request";
        case 404:
            return "not_found";
        case 405:
            return "method_not_allowed";
        case 408:
            return "request_timeout";
        case 413:
            return "body_too_large";
        case 414:
            return "uri_too_long";
        case 429:
            return "rate_limited";
        default:
            return status >= 500 ? "internal" : "http_" + std::to_string(status);
    }
}

// cpp-httplib as the HTTP server (--http httplib): one worker thread per open connection.
int StartHttplib(std::unique_ptr<httplib::Server>& server,
                 std::function<ApiResponse(const ApiRequest&)> handle, const std::string& host, int port,
                 int threads) {
    // The server is handed to the caller, which must run listen_after_bind() on it: this function
    // sets it up and binds the port, but serves nothing yet.
    server = std::make_unique<httplib::Server>();
    // The library takes ownership of the pool and deletes it. A kept-alive connection holds its
    // thread while it is open, so `threads` also limits how many connections are served at once.
    server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server->set_payload_max_length(kMaxBodyBytes);
    // The library's own limit is far lower and would make clients that send many requests
    // reconnect again and again.
    server->set_keep_alive_max_count(1000000);
    // Headers and body go out as separate writes: without this, Nagle holds the body back until
    // the client acknowledges the headers (a delayed ack, tens of ms).
    server->set_tcp_nodelay(true);
    // Idle keep-alive connections are closed after this long (also bounds how long a stop waits).
    server->set_keep_alive_timeout(2);
    server->set_read_timeout(5, 0);
    server->set_write_timeout(5, 0);
    // Captures `handle` by value, because the routes keep this lambda long after StartHttplib has
    // returned.
    auto serve = [handle](const httplib::Request& req, httplib::Response& res) {
        ApiRequest r;
        r.method = req.method;
        r.path = req.path;
        r.body = req.body;
        r.authorization = req.get_header_value("Authorization");
        r.remoteAddress = req.remote_addr;
        ApiResponse a = handle(r);
        res.status = a.status;
        if (a.retryAfterSeconds > 0) res.set_header("Retry-After", std::to_string(a.retryAfterSeconds));
        // A 204 answer must not carry a body, so none is set.
        if (a.status != 204) res.set_content(a.body, a.contentType.c_str());
    };
    // Each method matches any path, which leaves routing and the answer to an unknown path to
    // `handle`.
    server->Get(".*", serve);
    server->Post(".*", serve);
    server->Delete(".*", serve);
    server->Put(".*", serve);
    server->Patch(".*", serve);
    server->Options(".*", serve);
    // Runs for error answers, including those `serve` produced. A body that is already there is
    // kept; an empty one, as when the library refuses an oversized request, gets JSON in the same
    // shape as the API's errors.
    server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty() || res.status == 204) return;
        std::string code = StatusCode(res.status);
        res.set_content("{\"error\":{\"code\":\"" + code + "\",\"message\":\"the request was refused (HTTP " +
                            std::to_string(res.status) + ")\"}}",
                        "application/json");
    });
    // The exception itself is not passed on: the client gets a fixed text, so no internal detail
    // leaks into the answer.
    server->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(R"({"error":{"code":"internal","message":"the request could not be carried out"}})",
                        "application/json");
    });
    // Returns the port really bound, or -1 on failure. With port 0 the system picks a free one,
    // and the caller learns it from this result.
    return port == 0 ? server->bind_to_any_port(host.c_str())
                     : (server->bind_to_port(host.c_str(), port) ? port : -1);
}

}  // namespace

// Reads the flags, then builds the parts in the order they depend on each other: secret, store,
// relay, API handler, HTTP server, sweeper. The main thread then sleeps until a stop signal and
// takes the running parts down, HTTP first and the relay last. Exit codes are 0 after a normal
// stop or --help, 2 for a bad command line and 1 when something cannot start.
int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:7350", storeUrl = "memory", secretFile, relayHost, relayBind,
                region = "local";
    // Zero threads means the flag was not given. The default depends on --http, which may come
    // later on the command line, so it is chosen when the server is made.
    int relayPort = 7351, threads = 0;
    std::string httpKind = "epoll";
    ApiConfig api;
    RelayConfig rc;
    Level level = Level::Info;
    // Returns the value after flag `i` and moves `i` onto it, so the loop's own ++i goes on to the
    // next flag. The value is taken as it stands, even if it begins with "--".
    auto need = [&](int& i) -> std::string {
        if (i + 1 >= argc) {
            std::fprintf(stderr, "moto-services: %s needs a value (see --help)\n", argv[i]);
            std::exit(2);
        }
        return argv[++i];
    };
    auto number = [&](int& i, long lo, long hi) -> long {
        // Copied before need() moves `i`, so the message below names the flag and not its value.
        std::string flag = argv[i];
        std::string v = need(i);
        try {
            size_t used = 0;
            long x = std::stol(v, &used);
            // Trailing text is refused: "10s" uses 2 of 3 characters. That case, a value out of
            // range and an exception from stol all end in the same message.
            if (used == v.size() && x >= lo && x <= hi) return x;
        } catch (const std::exception&) {
        }
        std::fprintf(stderr, "moto-services: %s wants a number from %ld to %ld\n", flag.c_str(), lo, hi);
        std::exit(2);
    };
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        } else if (a == "--listen")
            listen = need(i);
        else if (a == "--relay-port")
            relayPort = static_cast<int>(number(i, 0, 65535));
        else if (a == "--relay-host")
            relayHost = need(i);
        else if (a == "--relay-bind")
            relayBind = need(i);
        else if (a == "--store")
            storeUrl = need(i);
        else if (a == "--secret-file")
            secretFile = need(i);
        else if (a == "--region")
            region = need(i);
        else if (a == "--threads")
            threads = static_cast<int>(number(i, 1, 4096));
        else if (a == "--http") {
            httpKind = need(i);
            if (httpKind != "epoll" && httpKind != "httplib") {
                std::fprintf(stderr, "moto-services: --http is epoll or httplib\n");
                return 2;
            }
        } else if (a == "--signin-rate")
            api.signInPerMinute = static_cast<int>(number(i, 0, 1000000000));
        else if (a == "--request-rate")
            api.requestsPerMinute = static_cast<int>(number(i, 0, 1000000000));
        else if (a == "--join-rate")
            api.joinCodePerMinute = static_cast<int>(number(i, 0, 1000000000));
        else if (a == "--relay-idle-ms")
            rc.idleMs = number(i, 1, 86400000);
        else if (a == "--relay-alone-ms")
            rc.aloneMs = number(i, 1, 86400000);
        else if (a == "--relay-nonce-ms")
            rc.nonceMs = number(i, 1, 60000);
        else if (a == "--relay-lookup-rate") {
            rc.lookupsPerSource = static_cast<double>(number(i, 0, 1000000000));
            // The burst follows the rate at twice its size: 20 a second allows 40. For 0 it stays
            // at 1 instead of dropping to zero.
            rc.lookupsPerSourceBurst = std::max(1.0, 2 * rc.lookupsPerSource);
        } else if (a == "--relay-lookup-total")
            rc.lookupsPerSecond = static_cast<double>(number(i, 0, 1000000000));
        else if (a == "--lobby-inactive-ms")
            api.inactiveMs = number(i, 1, 86400000);
        else if (a == "--test-clock")
            api.testClock = true;
        else if (a == "--log-level") {
            if (!ParseLevel(need(i), level)) {
                std::fprintf(stderr, "moto-services: --log-level is debug, info, warn or error\n");
                return 2;
            }
        } else {
            std::fprintf(stderr, "moto-services: unknown flag '%s' (see --help)\n", a.c_str());
            return 2;
        }
    }
    SetLogLevel(level);
    // Must come before LoadSecret, which uses libsodium to hash or generate the secret. Only a
    // negative result is a failure; 1 means it was already initialised.
    if (sodium_init() < 0) {
        Log(Level::Error, "libsodium could not be initialised");
        return 1;
    }
    std::string host;
    int port = 0;
    if (!SplitHostPort(listen, host, port)) {
        Log(Level::Error, "--listen wants HOST:PORT, got '" + listen + "'");
        return 2;
    }

    // Stop signals are taken by the main thread only (every thread started later inherits the mask).
    sigset_t stopSignals;
    // Both signals must be blocked before sigwait() can collect them. Unblocked, their default
    // action would end the process without the orderly stop at the end of main.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the peer has closed would otherwise raise SIGPIPE and end the whole
    // process; ignored, the write just fails with an error.
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    if (!LoadSecret(secretFile, api.secret, error)) {
        Log(Level::Error, error);
        return 1;
    }

    // The store, relay and handler below use this clock and the metrics by reference. Locals are
    // destroyed in reverse order, so these two must stay declared first.
    Clock clock;
    Metrics metrics;
    std::unique_ptr<Store> store;
    if (storeUrl == "memory") {
        store = MakeMemoryStore([&clock] { return clock.NowMs(); });
    } else {
        store = MakeRedisStore(storeUrl, error);
        if (!store) {
            // A URL may carry credentials before an '@': those stay out of the log.
            std::string shown = storeUrl;
            if (auto at = shown.rfind('@'); at != std::string::npos && shown.rfind("redis://", 0) == 0)
                shown = "redis://***" + shown.substr(at);
            Log(Level::Error, "cannot use the store " + shown + ": " + error);
            return 1;
        }
    }

    rc.bindHost = relayBind.empty() ? (host == "0.0.0.0" ? "0.0.0.0" : host) : relayBind;
    rc.advertisedHost = relayHost.empty() ? (host == "0.0.0.0" ? "127.0.0.1" : host) : relayHost;
    rc.port = static_cast<uint16_t>(relayPort);
    // The relay starts before the API is set up, because with --relay-port 0 its real port is
    // known only after Start().
    Relay relay(rc, *store, clock, metrics);
    if (!relay.Start(error)) {
        Log(Level::Error, "relay: " + error);
        return 1;
    }

    // Filled in before the handler is built, from the values the relay really runs with: the bound
    // port instead of the requested one, and the same idle time.
    api.region = region;
    api.relayHost = rc.advertisedHost;
    api.relayPort = relay.port();
    api.allocationIdleMs = rc.idleMs;
    Api handler(*store, api, clock, metrics);

    // Holds the handler by reference, so the servers using this must be stopped before the handler
    // goes away.
    auto handle = [&handler](const ApiRequest& r) { return handler.Handle(r); };
    std::unique_ptr<HttpServer> epollServer;
    std::unique_ptr<httplib::Server> server;
    std::thread http;
    int bound = -1;
    if (httpKind == "epoll") {
        epollServer = std::make_unique<HttpServer>(handle, threads > 0 ? threads : 4);
        // From here on the relay is running, so a failure has to stop it before main returns.
        if (!epollServer->Start(host, static_cast<uint16_t>(port), error)) {
            Log(Level::Error, error);
            relay.Stop();
            return 1;
        }
        bound = epollServer->port();
    } else {
        bound = StartHttplib(server, handle, host, port, threads > 0 ? threads : 64);
        if (bound <= 0) {
            Log(Level::Error, "cannot listen on " + listen);
            relay.Stop();
            return 1;
        }
        // listen_after_bind() blocks until stop() is called, so it gets a thread of its own and
        // leaves the main thread free to wait for signals.
        http = std::thread([&server] { server->listen_after_bind(); });
        // stop() only works on a running server: wait for it before taking signals.
        while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::mutex sweepMutex;
    std::condition_variable sweepWake;
    bool stopping = false;
    // Calls Sweep() about every 5 seconds. wait_for returns false when the time runs out, which
    // runs a sweep, and true once `stopping` is set, which ends the loop at once.
    std::thread sweeper([&] {
        std::unique_lock lock(sweepMutex);
        while (!sweepWake.wait_for(lock, std::chrono::seconds(5), [&] { return stopping; })) {
            // The mutex is released during the sweep, so main can set `stopping` meanwhile; the
            // next wait_for checks it before sleeping.
            lock.unlock();
            handler.Sweep();
            lock.lock();
        }
    });

    // Logs the bound ports, which is how a caller that asked for port 0 finds them. Just the kind
    // of store is named, as its URL may hold credentials.
    Log(Level::Info, "moto-services ready http=" + host + ":" + std::to_string(bound) +
                         " relay=" + rc.advertisedHost + ":" + std::to_string(relay.port()) +
                         " store=" + (storeUrl == "memory" ? std::string("memory") : std::string("redis")));

    int sig = 0;
    sigwait(&stopSignals, &sig);
    Log(Level::Info, std::string("stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
    // HTTP stops first, so no new requests come in while the sweeper and relay are taken down.
    // Just one of the two servers exists, depending on --http.
    if (epollServer) epollServer->Stop();
    if (server) {
        server->stop();
        http.join();
    }
    {
        // Set under the mutex: otherwise the change could fall between the sweeper's check and its
        // sleep, the wake-up would be missed, and the stop could take up to 5 seconds longer.
        std::lock_guard lock(sweepMutex);
        stopping = true;
    }
    sweepWake.notify_all();
    sweeper.join();
    relay.Stop();
    Log(Level::Info, "stopped");
    return 0;
}
