/*
 * Talks JSON over HTTP to the services for sign-in, relay allocations and lobbies without blocking
 * the caller on the network. A service call builds a path, a body and functions that turn the
 * answer into a result; Enqueue queues a request, a single worker thread sends queued requests one
 * at a time, and Poll runs the callbacks of finished ones on the thread that calls it. One mutex
 * guards the queues and flags shared by the two threads. Signing in stores the token that
 * authorised requests carry, and creating an allocation stores the host secret that GetJoinCode
 * later needs.
 */
#include "services/client/ServicesClient.h"

#include <httplib.h>
#include <sodium.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>

namespace services {

using nlohmann::json;

namespace {

// Two digits make one byte, so "0aff" gives 0x0a, 0xff. With no ignore list and no end pointer,
// sodium refuses any other character and an odd digit count, and both throw here.
std::vector<uint8_t> Unhex(const std::string& text) {
    std::vector<uint8_t> out(text.size() / 2);
    size_t len = 0;
    if (sodium_hex2bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr) != 0)
        throw std::runtime_error("bad hex");
    out.resize(len);
    return out;
}

std::vector<uint8_t> FromBase64(const std::string& text) {
    // Decoded data is shorter than its text, so a buffer of the text's length has room for either
    // variant; len then gives the real size.
    std::vector<uint8_t> out(text.size());
    size_t len = 0;
    // The URL-safe unpadded alphabet is tried first and the standard padded one only if that
    // fails. A 32-byte key is accepted as 43 characters in the first form or 44 in the second.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 &&
        sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        throw std::runtime_error("bad base64");
    out.resize(len);
    return out;
}

std::string ToBase64Url(const std::vector<uint8_t>& bytes) {
    // The encoded length macro counts the terminating NUL: 32 bytes need 43 characters, so 44 are
    // reserved here and the resize below drops the NUL again.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Path segments come from game data (lobby ids, player ids): keep them to a safe alphabet so
// they cannot change the request's path.
std::string Segment(const std::string& s) {
    std::string out;
    // The unsigned type matters: isalnum is undefined for negative values, which a plain char can
    // hold for bytes of 0x80 and above.
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the NUL. A slash becomes %2F, so "a/b"
            // stays one segment, "a%2Fb".
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

// Fields read with at() are required and throw when missing; region falls back to empty. The host
// secret is not in the answer, so hostSecret is left for the caller to fill.
Allocation ParseAllocation(const std::string& body, bool isJoin) {
    json j = json::parse(body);
    Allocation a;
    a.allocationId = j.at("allocationId").get<std::string>();
    a.allocationIdBytes = Unhex(a.allocationId);
    // The id arrives as hex, so a valid one has 32 digits.
    if (a.allocationIdBytes.size() != 16) throw std::runtime_error("allocation id is not 16 bytes");
    a.region = j.value("region", "");
    a.relayHost = j.at("relay").at("host").get<std::string>();
    a.relayPort = j.at("relay").at("port").get<uint16_t>();
    a.key = FromBase64(j.at("key").get<std::string>());
    if (a.key.size() != 32) throw std::runtime_error("allocation key is not 32 bytes");
    a.isJoin = isJoin;
    return a;
}

// Anything but exactly "member" is read as Public, including a value this client does not know.
DataObject::Visibility VisibilityOf(const std::string& s) {
    return s == "member" ? DataObject::Visibility::Member : DataObject::Visibility::Public;
}

// Only the lobby's id, and the id of each listed player, must be present. The other fields have
// defaults when absent, but one that is present with a type that cannot be converted still throws.
Lobby ParseLobby(const json& j) {
    Lobby l;
    l.id = j.at("id").get<std::string>();
    l.name = j.value("name", "");
    l.hostId = j.value("hostId", "");
    l.maxPlayers = j.value("maxPlayers", 0);
    l.availableSlots = j.value("availableSlots", 0);
    l.isPrivate = j.value("isPrivate", false);
    l.created = j.value("created", "");
    l.lastUpdated = j.value("lastUpdated", "");
    if (j.contains("players"))
        for (const auto& p : j.at("players")) l.players.push_back({p.at("id").get<std::string>()});
    if (j.contains("data"))
        for (const auto& [k, v] : j.at("data").items())
            l.data[k] = DataObject{v.value("value", ""), VisibilityOf(v.value("visibility", "public"))};
    // A missing hostKey is accepted and leaves l.hostKey as it was; one that is present must
    // decode to exactly kLobbyKeyBytes, or the whole lobby is rejected.
    if (j.contains("hostKey") && (!LobbyKeyFromText(j.at("hostKey").get<std::string>(), l.hostKey) ||
                                  l.hostKey.size() != kLobbyKeyBytes))
        throw std::runtime_error("the lobby key is not 32 bytes");
    l.ticket = j.value("ticket", "");
    return l;
}

}  // namespace

// The state shared with the worker thread. The mutex guards everything declared after it except
// the worker handle; url is fixed after construction, and http is used for requests by the worker
// alone.
struct ServicesClient::Impl {
    // One request as the worker needs it. The token is copied in when the job is queued, so the
    // worker never reads the client's own members.
    struct Job {
        std::string method, path, body, token;
        std::function<void(const RawAnswer&)> done;
    };
    // An answer waiting for Poll, together with the callback that will receive it.
    struct Finished {
        RawAnswer answer;
        std::function<void(const RawAnswer&)> done;
    };

    // Must stay declared before http, which is constructed from this member after the
    // constructor's argument has been moved from.
    std::string url;
    // Made here, on the thread that makes the client, so everything the HTTP library sets up
    // on first use exists before the exit hook of the shared client is registered (and so is
    // torn down after it).
    httplib::Client http;
    std::mutex mutex;
    std::condition_variable wake;  // the worker: a job, or stop
    std::condition_variable idle;  // Shutdown: the worker finished a job
    std::deque<Job> jobs;
    std::deque<Finished> finished;
    bool accepting = true;  // false once Shutdown began: new requests fail at once
    bool stopping = false;  // the worker takes no further job
    bool aborting = false;  // the request in flight (and any socket it opens) is cut
    bool busy = false;      // a request is in flight
    int socketCopy = -1;    // a duplicate of the HTTP library's current socket, to cut it from here
    // Set by the first Shutdown call, so that the worker is joined only once.
    bool shutDown = false;
    std::thread worker;

    Impl(std::string u, int timeoutMs) : url(std::move(u)), http(url) {
        http.set_keep_alive(true);
        http.set_connection_timeout(std::chrono::milliseconds(timeoutMs));
        http.set_read_timeout(std::chrono::milliseconds(timeoutMs));
        http.set_write_timeout(std::chrono::milliseconds(timeoutMs));
        // Every socket the library opens is duplicated here: shutting the duplicate down wakes a
        // connect, read or write that is waiting on it, and the duplicate's number stays ours, so
        // it can never name some other file the process opened meanwhile.
        http.set_socket_options([this](int sock) {
            // The library calls this on the worker in the middle of a request, so Run must not
            // hold the mutex while it sends, or the two would deadlock.
            std::lock_guard lock(mutex);
            // Only the newest socket is tracked; closing the older duplicate keeps reconnects from
            // using up descriptors.
            if (socketCopy >= 0) close(socketCopy);
            socketCopy = fcntl(sock, F_DUPFD_CLOEXEC, 0);
            // Shutdown can cut only the socket that exists at that moment. One opened later, by a
            // request that was still about to connect, is cut here instead.
            if (aborting && socketCopy >= 0) ::shutdown(socketCopy, SHUT_RDWR);
        });
        // Started last, when the settings above are in place and all the members Run uses exist.
        worker = std::thread([this] { Run(); });
    }
    ~Impl() { Shutdown(0); }

    // Gives queued and in-flight requests up to `graceMs` to finish, then cuts the one in flight,
    // fails the rest and joins the worker. Later calls do nothing.
    void Shutdown(int graceMs) {
        std::unique_lock lock(mutex);
        if (shutDown) return;
        shutDown = true;
        accepting = false;
        // A negative grace counts as zero, in which case the wait below checks its condition and
        // gives up at once.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, graceMs));
        // Run takes a job off the queue and sets busy under one lock, so this condition cannot be
        // true while a job is between the two.
        idle.wait_until(lock, until, [&] { return jobs.empty() && !busy; });
        stopping = aborting = true;
        if (socketCopy >= 0) ::shutdown(socketCopy, SHUT_RDWR);
        // Jobs that were never sent still get an answer, but their callbacks run only if Poll is
        // called afterwards.
        for (auto& job : jobs) finished.push_back({Refused(), std::move(job.done)});
        jobs.clear();
        // The worker needs the mutex to see stopping and to store its last answer, so joining with
        // the lock held would hang.
        lock.unlock();
        wake.notify_all();
        worker.join();
        lock.lock();
        // With the worker gone no new socket can appear, so the last duplicate can be closed for
        // good.
        if (socketCopy >= 0) close(socketCopy);
        socketCopy = -1;
    }

    // Fills in only the transport text, as there is no HTTP status to report. It takes no lock and
    // reads only url, so callers may hold the mutex.
    RawAnswer Refused() const {
        RawAnswer a;
        a.transport = "the services client at " + url + " is shut down";
        return a;
    }

    void Run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                // Checked before the queue, so a stopping worker leaves the remaining jobs to
                // Shutdown, which refuses them.
                if (stopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
                busy = true;
            }
            httplib::Headers headers;
            if (!job.token.empty()) headers.emplace("Authorization", "Bearer " + job.token);
            // The request runs without the lock, so Enqueue and Poll never wait for the network.
            // Any method other than GET and DELETE is sent as a POST with a JSON body.
            httplib::Result r = job.method == "GET" ? http.Get(job.path.c_str(), headers)
                                : job.method == "DELETE"
                                    ? http.Delete(job.path.c_str(), headers)
                                    : http.Post(job.path.c_str(), headers, job.body, "application/json");
            RawAnswer a;
            // True for any HTTP answer, error statuses included; false only when no complete
            // answer came, for example after a timeout or a cut socket.
            if (r) {
                a.status = r->status;
                a.body = r->body;
            } else {
                a.transport =
                    "the services at " + url + " did not answer (" + httplib::to_string(r.error()) + ")";
            }
            {
                std::lock_guard lock(mutex);
                // Clearing busy and storing the answer under one lock means that a Shutdown which
                // sees the worker idle also finds the answer in finished.
                busy = false;
                finished.push_back({std::move(a), std::move(job.done)});
            }
            idle.notify_all();
        }
    }
};

// A variable that is set but empty counts as unset and gives the local default.
std::string ServicesClient::DefaultUrl() {
    const char* env = std::getenv("MOTO_SERVICES_URL");
    return env && *env ? std::string(env) : std::string("http://127.0.0.1:7350");
}

namespace {
// Stays null until Shared() is first called, so ShutdownShared can tell that there is nothing to
// stop instead of creating a client just to shut it down.
std::atomic<ServicesClient*> gShared{nullptr};
}

ServicesClient& ServicesClient::Shared() {
    static ServicesClient client;
    // A backstop for a process that exits without ShutdownShared(). Registered after the client
    // (and its HTTP client) exist, so it runs before they are destroyed. But the HTTP library
    // makes some statics only on first use (the pattern it reads a response's status line with,
    // on the first answer), and those are destroyed before this hook runs: a request that got
    // its answer during a grace here would read it with them gone. So the hook gives no grace and
    // cuts what is in flight at once.
    static const bool hooked = [] {
        // The initialiser of a local static runs once even if several threads arrive together, so
        // one hook is registered.
        std::atexit([] { Shared().Shutdown(0); });
        gShared.store(&client);
        return true;
    }();
    (void)hooked;
    return client;
}

void ServicesClient::ShutdownShared() {
    if (ServicesClient* c = gShared.load()) c->Shutdown(c->shutdownGraceMs_);
}

ServicesClient::ServicesClient() : ServicesClient(Options{}) {}

ServicesClient::ServicesClient(Options options)
    : url_(options.url.empty() ? DefaultUrl() : options.url), shutdownGraceMs_(options.shutdownGraceMs) {
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure.
    if (sodium_init() < 0) std::abort();
    impl_ = std::make_unique<Impl>(url_, options.timeoutMs);
}

ServicesClient::~ServicesClient() {
    // Answers still waiting in finished are destroyed without their callbacks being run. An owner
    // that needs them calls Shutdown and then Poll before destroying the client.
    Shutdown(0);
}

void ServicesClient::Shutdown(int graceMs) {
    impl_->Shutdown(graceMs);
}

// Never runs the callback itself: even a request refused after Shutdown goes through finished, so
// callers see the same order of events, with the outcome arriving in a later Poll.
void ServicesClient::Enqueue(std::string method, std::string path, std::string body, bool authorised,
                             std::function<void(const RawAnswer&)> done) {
    {
        std::lock_guard lock(impl_->mutex);
        if (!impl_->accepting) {
            impl_->finished.push_back({impl_->Refused(), std::move(done)});
            return;
        }
        // The token is read now, on the calling thread. A request queued before sign-in completes
        // therefore goes out without one, even if the worker reaches it later.
        impl_->jobs.push_back({std::move(method), std::move(path), std::move(body),
                               authorised ? token_ : std::string(), std::move(done)});
    }
    impl_->wake.notify_one();
}

void ServicesClient::Poll() {
    std::deque<Impl::Finished> ready;
    {
        std::lock_guard lock(impl_->mutex);
        // Taking the whole list lets the callbacks run without the lock. A callback may then queue
        // another request, which locks the same mutex; answers that arrive meanwhile wait for the
        // next Poll.
        ready.swap(impl_->finished);
    }
    for (auto& f : ready) f.done(f.answer);
}

// Makes one error from three cases: no HTTP answer (status 0), an answer with the service's own
// error object, and any other answer, such as a proxy's HTML page.
ServiceError ServicesClient::ErrorOf(ServiceError::Kind kind, const RawAnswer& a) {
    ServiceError e;
    e.kind = kind;
    e.status = a.status;
    if (a.status == 0) {
        e.code = "unreachable";
        e.message = a.transport;
        return e;
    }
    try {
        json j = json::parse(a.body);
        e.code = j.at("error").at("code").get<std::string>();
        e.message = j.at("error").at("message").get<std::string>();
    } catch (const std::exception&) {
        // Reached when the body is not JSON or lacks either field. Both texts are set again, so a
        // code that was already read is not paired with a generic message; status 502 gives
        // "http_502".
        e.code = "http_" + std::to_string(a.status);
        e.message = "the service answered HTTP " + std::to_string(a.status);
    }
    return e;
}

Task<Unit> ServicesClient::Initialize() {
    // Once initialised, a task that is already done is returned and nothing is sent. Until the
    // health check's answer has set initialized_, each call sends a request of its own.
    if (initialized_) {
        Task<Unit> t;
        t.state()->value = Unit{};
        t.state()->done = true;
        return t;
    }
    return Submit<Unit>(
        ServiceError::Kind::SignIn, "GET", "/healthz", "", [](const std::string&) { return Unit{}; },
        [this](const Unit&) { initialized_ = true; }, false);
}

Task<Unit> ServicesClient::SignInAnonymously() {
    // Signing in again would replace the player id and token in use, so it fails at once without a
    // request; status 0 shows that no service was asked.
    if (IsSignedIn()) {
        Task<Unit> t;
        t.state()->error = ServiceError{ServiceError::Kind::SignIn, 0, "already_signed_in",
                                        "the player is already signed in"};
        t.state()->done = true;
        return t;
    }
    struct Session {
        std::string id, token;
    };
    // Carries the parsed values between the two functions below, since the task's own result is an
    // empty Unit. An answer without an id or token throws while only this object has been touched,
    // so playerId_ and token_ never change by halves.
    auto s = std::make_shared<Session>();
    return Submit<Unit>(
        ServiceError::Kind::SignIn, "POST", "/v1/auth/anonymous", "{}",
        [s](const std::string& body) {
            json j = json::parse(body);
            s->id = j.at("playerId").get<std::string>();
            s->token = j.at("token").get<std::string>();
            return Unit{};
        },
        [this, s](const Unit&) {
            playerId_ = s->id;
            token_ = s->token;
        },
        false);
}

Task<Allocation> ServicesClient::CreateAllocation(int maxConnections, std::optional<std::string> region) {
    json body = {{"maxConnections", maxConnections}};
    // Without a region the key is left out altogether rather than sent as null or empty.
    if (region) body["region"] = *region;
    return Submit<Allocation>(
        ServiceError::Kind::Relay, "POST", "/v1/relay/allocations", body.dump(),
        [](const std::string& answer) {
            Allocation a = ParseAllocation(answer, false);
            // The host secret is 32 random bytes made on this machine; the request body above does
            // not contain it. It is kept by allocation id so that GetJoinCode can hand it to
            // joiners.
            a.hostSecret.resize(32);
            randombytes_buf(a.hostSecret.data(), a.hostSecret.size());
            return a;
        },
        [this](const Allocation& a) { hostSecrets_[a.allocationId] = a.hostSecret; });
}

Task<std::string> ServicesClient::GetJoinCode(const std::string& allocationId) {
    // Looked up before the request is sent and captured by value. It stays empty for an allocation
    // this client did not create, and the plain code is then returned.
    std::string secret;
    auto it = hostSecrets_.find(allocationId);
    if (it != hostSecrets_.end()) secret = ToBase64Url(it->second);
    return Submit<std::string>(ServiceError::Kind::Relay, "POST",
                               "/v1/relay/allocations/" + Segment(allocationId) + "/joincode", "{}",
                               [secret](const std::string& answer) {
                                   std::string code = json::parse(answer).at("joinCode").get<std::string>();
                                   // The secret is appended after a dot, so the service's code
                                   // "AB12" becomes "AB12." followed by 43 characters.
                                   // JoinAllocation takes the two apart again.
                                   return secret.empty() ? code : code + "." + secret;
                               });
}

Task<Allocation> ServicesClient::JoinAllocation(const std::string& joinCode) {
    std::string code = joinCode;
    std::vector<uint8_t> secret;
    // The first dot separates the code from the secret; the URL-safe base64 alphabet has no dot of
    // its own. A code without one is accepted and leaves the host secret empty.
    auto dot = joinCode.find('.');
    if (dot != std::string::npos) {
        code = joinCode.substr(0, dot);
        try {
            secret = FromBase64(joinCode.substr(dot + 1));
        } catch (const std::exception&) {
            secret.clear();
        }
        // Covers text that did not decode, which was cleared above, as well as a wrong length. An
        // empty part after the dot fails here too, before anything is sent.
        if (secret.size() != 32) {
            Task<Allocation> t;
            t.state()->error = ServiceError{ServiceError::Kind::Relay, 0, "invalid_join_code",
                                            "the join code's host part is malformed"};
            t.state()->done = true;
            return t;
        }
    }
    // Only the part before the dot goes to the service; the secret is added to the allocation
    // locally once the answer arrives.
    json body = {{"joinCode", code}};
    return Submit<Allocation>(ServiceError::Kind::Relay, "POST", "/v1/relay/join", body.dump(),
                              [secret](const std::string& answer) {
                                  Allocation a = ParseAllocation(answer, true);
                                  a.hostSecret = secret;
                                  return a;
                              });
}

Task<Lobby> ServicesClient::CreateLobby(const std::string& name, int maxPlayers,
                                        const CreateLobbyOptions& options) {
    // Started as an object so that a lobby without data sends {} and not null.
    json data = json::object();
    for (const auto& [k, v] : options.data)
        data[k] = {{"value", v.value},
                   {"visibility", v.visibility == DataObject::Visibility::Member ? "member" : "public"}};
    json body = {
        {"name", name}, {"maxPlayers", maxPlayers}, {"isPrivate", options.isPrivate}, {"data", data}};
    return Submit<Lobby>(ServiceError::Kind::Lobby, "POST", "/v1/lobbies", body.dump(),
                         [](const std::string& answer) { return ParseLobby(json::parse(answer)); });
}

Task<Lobby> ServicesClient::JoinLobbyById(const std::string& lobbyId) {
    return Submit<Lobby>(ServiceError::Kind::Lobby, "POST", "/v1/lobbies/" + Segment(lobbyId) + "/join", "{}",
                         [](const std::string& answer) { return ParseLobby(json::parse(answer)); });
}

Task<Lobby> ServicesClient::GetLobby(const std::string& lobbyId) {
    return Submit<Lobby>(ServiceError::Kind::Lobby, "GET", "/v1/lobbies/" + Segment(lobbyId), "",
                         [](const std::string& answer) { return ParseLobby(json::parse(answer)); });
}

Task<Unit> ServicesClient::SendHeartbeatPing(const std::string& lobbyId) {
    return Submit<Unit>(ServiceError::Kind::Lobby, "POST", "/v1/lobbies/" + Segment(lobbyId) + "/heartbeat",
                        "{}", [](const std::string&) { return Unit{}; });
}

Task<Unit> ServicesClient::DeleteLobby(const std::string& lobbyId) {
    return Submit<Unit>(ServiceError::Kind::Lobby, "DELETE", "/v1/lobbies/" + Segment(lobbyId), "",
                        [](const std::string&) { return Unit{}; });
}

Task<Unit> ServicesClient::RemovePlayer(const std::string& lobbyId, const std::string& playerId) {
    // Each id is escaped on its own, which keeps the slashes between the segments as the only
    // separators.
    return Submit<Unit>(ServiceError::Kind::Lobby, "DELETE",
                        "/v1/lobbies/" + Segment(lobbyId) + "/players/" + Segment(playerId), "",
                        [](const std::string&) { return Unit{}; });
}

Task<QueryResponse> ServicesClient::QueryLobbies(const QueryOptions& o) {
    // Started as arrays so that a query without filters or order sends [] and not null.
    json filters = json::array(), order = json::array();
    for (const auto& f : o.filters) filters.push_back({{"field", f.field}, {"op", f.op}, {"value", f.value}});
    for (const auto& s : o.order) order.push_back({{"field", s.field}, {"asc", s.asc}});
    json body = {{"count", o.count},
                 {"skip", o.skip},
                 {"sampleResults", o.sampleResults},
                 {"filters", filters},
                 {"order", order}};
    if (!o.continuationToken.empty()) body["continuationToken"] = o.continuationToken;
    return Submit<QueryResponse>(
        ServiceError::Kind::Lobby, "POST", "/v1/lobbies/query", body.dump(), [](const std::string& answer) {
            json j = json::parse(answer);
            QueryResponse r;
            // One lobby that cannot be parsed throws and fails the whole query; no partial list is
            // returned.
            for (const auto& l : j.at("results")) r.results.push_back(ParseLobby(l));
            // The token may be missing or null, so its type is checked before it is read, and
            // otherwise continuationToken keeps its initial value.
            if (j.contains("continuationToken") && j["continuationToken"].is_string())
                r.continuationToken = j["continuationToken"].get<std::string>();
            return r;
        });
}

Task<std::vector<std::string>> ServicesClient::GetJoinedLobbies() {
    return Submit<std::vector<std::string>>(
        ServiceError::Kind::Lobby, "GET", "/v1/players/me/lobbies", "", [](const std::string& answer) {
            // Throws when ids is missing or holds anything but strings, so a malformed answer is
            // not mistaken for an empty list.
            return json::parse(answer).at("ids").get<std::vector<std::string>>();
        });
}

}  // namespace services
