#include "services/server/Relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "net/transport/RelayWire.h"

namespace services {

namespace relay = net::relay;

namespace {

using SteadyClock = std::chrono::steady_clock;

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now().time_since_epoch())
        .count();
}

struct Addr {
    uint32_t ip = 0;    // network order
    uint16_t port = 0;  // network order
    bool operator==(const Addr& o) const { return ip == o.ip && port == o.port; }
    bool operator<(const Addr& o) const { return ip != o.ip ? ip < o.ip : port < o.port; }
    sockaddr_in sa() const {
        sockaddr_in s{};
        s.sin_family = AF_INET;
        s.sin_addr.s_addr = ip;
        s.sin_port = port;
        return s;
    }
    static Addr Of(const sockaddr_in& s) { return {s.sin_addr.s_addr, s.sin_port}; }
    std::string Text() const {
        char buf[INET_ADDRSTRLEN];
        in_addr a{ip};
        inet_ntop(AF_INET, &a, buf, sizeof buf);
        return std::string(buf) + ":" + std::to_string(ntohs(port));
    }
};

std::string HexOf(const relay::AllocationId& id) {
    char buf[33];
    sodium_bin2hex(buf, sizeof buf, id.data(), id.size());
    return buf;
}

// The allocation id a control datagram names, as far as it is long enough to name one.
std::string AllocationText(const uint8_t* data, size_t len) {
    if (len < 5 + 16) return "-";
    relay::AllocationId id;
    std::memcpy(id.data(), data + 5, id.size());
    return HexOf(id);
}

// Allocation ids the store did not have (or that another relay serves), remembered for a
// while so that hellos repeating them cost no store lookup. Every entry lives the same time, so
// the oldest is always at the front; at capacity the oldest is forgotten first.
class UnknownIds {
public:
    UnknownIds(size_t capacity, int64_t ttlMs) : capacity_(std::max<size_t>(capacity, 1)), ttlMs_(ttlMs) {}
    bool Contains(const std::string& key, int64_t now) {
        Expire(now);
        return until_.count(key) != 0;
    }
    void Add(const std::string& key, int64_t now) {
        if (ttlMs_ <= 0) return;
        Expire(now);
        while (order_.size() >= capacity_) PopFront();
        until_[key] = now + ttlMs_;
        order_.emplace_back(key, now + ttlMs_);
    }

private:
    void Expire(int64_t now) {
        while (!order_.empty() && order_.front().second <= now) PopFront();
    }
    void PopFront() {
        auto it = until_.find(order_.front().first);
        // A key added again later has a newer entry further back; only its last entry removes it.
        if (it != until_.end() && it->second == order_.front().second) until_.erase(it);
        order_.pop_front();
    }
    size_t capacity_;
    int64_t ttlMs_;
    std::unordered_map<std::string, int64_t> until_;
    std::deque<std::pair<std::string, int64_t>> order_;
};

// A token bucket: `rate` tokens a second up to `burst`; a rate of 0 never runs out.
struct Bucket {
    double tokens = 0;
    int64_t lastMs = 0;
    void Refill(double rate, double burst, int64_t now) {
        tokens = std::min(burst, tokens + static_cast<double>(now - lastMs) * rate / 1000.0);
        lastMs = now;
    }
    bool Take(double rate, double burst, int64_t now) {
        if (rate <= 0) return true;
        Refill(rate, burst, now);
        if (tokens < 1) return false;
        tokens -= 1;
        return true;
    }
};

// Budgets of store lookups: one per source address (the port is the sender's choice, so it does
// not count) and one for all sources together, which also holds a flood from forged addresses.
// The table of sources is bounded; sources beyond it share the overall budget only.
class LookupBudget {
public:
    explicit LookupBudget(const RelayConfig& c)
        : perSource_(c.lookupsPerSource),
          sourceBurst_(std::max(1.0, c.lookupsPerSourceBurst)),
          overall_(c.lookupsPerSecond),
          overallBurst_(std::max(1.0, c.lookupsPerSecond)),
          maxSources_(c.lookupSourcesTracked) {
        all_.tokens = overallBurst_;
    }
    bool Take(uint32_t ip, int64_t now) {
        if (perSource_ > 0) {
            auto it = sources_.find(ip);
            if (it == sources_.end() && sources_.size() < maxSources_)
                it = sources_.emplace(ip, Bucket{sourceBurst_, now}).first;
            if (it != sources_.end() && !it->second.Take(perSource_, sourceBurst_, now)) return false;
        }
        return all_.Take(overall_, overallBurst_, now);
    }
    // Forgets sources whose budget is full again: they are as new.
    void Prune(int64_t now) {
        for (auto it = sources_.begin(); it != sources_.end();) {
            it->second.Refill(perSource_, sourceBurst_, now);
            it = it->second.tokens >= sourceBurst_ ? sources_.erase(it) : std::next(it);
        }
    }

private:
    double perSource_, sourceBurst_, overall_, overallBurst_;
    size_t maxSources_;
    std::unordered_map<uint32_t, Bucket> sources_;
    Bucket all_;
};

int OpenSocket(const std::string& host, uint16_t port, uint16_t& bound, std::string& error) {
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    int size = 4 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) {
        error = "the relay address '" + host + "' is not an IPv4 address";
        close(fd);
        return -1;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        error = "cannot bind " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    bound = ntohs(a.sin_port);
    return fd;
}

}  // namespace

struct Relay::State {
    struct Allocation;
    struct Conn {
        int fd = -1;
        uint16_t port = 0;
        Addr client;
        int64_t lastClientMs = 0;
        Allocation* alloc = nullptr;
    };
    struct Allocation {
        relay::AllocationId id{};
        std::string idHex;
        relay::Key auth{};
        int maxConnections = 0;
        bool hostBound = false;
        Addr host;
        relay::Nonce hostNonce{};    // the nonce of the host's current binding
        uint64_t hostKeepalive = 0;  // the counter of the last keepalive taken in that binding
        int64_t lastHostMs = 0;
        int64_t aloneSinceMs = 0;
        int64_t touchedMs = 0;
        std::vector<std::unique_ptr<Conn>> conns;
        ~Allocation() { sodium_memzero(auth.data(), auth.size()); }
    };
    struct Pending {
        relay::Nonce nonce;
        relay::Role role;
        relay::AllocationId alloc;
        int64_t expiresMs;
    };

    int epfd = -1;
    int mainFd = -1;
    std::unordered_map<std::string, std::unique_ptr<Allocation>> allocations;  // by hex id
    std::unordered_map<int, Conn*> connsByFd;
    std::map<Addr, Pending> pending;   // one open challenge per address
    std::map<Addr, Pending> accepted;  // the last bind taken from each address, until its nonce expires
    std::unique_ptr<UnknownIds> unknown;
    std::unique_ptr<LookupBudget> lookups;

    static constexpr int kBatch = 32;
    mmsghdr in[kBatch];
    iovec inIov[kBatch];
    sockaddr_in inAddr[kBatch];
    uint8_t inBuf[kBatch][2048];
    mmsghdr out[kBatch];
    iovec outIov[kBatch];
    sockaddr_in outAddr[kBatch];

    State() {
        for (int i = 0; i < kBatch; ++i) {
            inIov[i] = {inBuf[i], sizeof inBuf[i]};
            std::memset(&in[i], 0, sizeof in[i]);
        }
    }
    void ResetIn() {
        for (int i = 0; i < kBatch; ++i) {
            in[i].msg_hdr = {};
            in[i].msg_hdr.msg_iov = &inIov[i];
            in[i].msg_hdr.msg_iovlen = 1;
            in[i].msg_hdr.msg_name = &inAddr[i];
            in[i].msg_hdr.msg_namelen = sizeof inAddr[i];
        }
    }
};

Relay::Relay(RelayConfig config, Store& store, Clock& clock, Metrics& metrics)
    : config_(std::move(config)), store_(store), clock_(clock), metrics_(metrics) {}

Relay::~Relay() {
    Stop();
}

bool Relay::Start(std::string& error) {
    if (sodium_init() < 0) {
        error = "libsodium could not be initialised";
        return false;
    }
    s_ = new State();
    s_->unknown = std::make_unique<UnknownIds>(config_.unknownMemorySize, config_.unknownMemoryMs);
    s_->lookups = std::make_unique<LookupBudget>(config_);
    s_->mainFd = OpenSocket(config_.bindHost, config_.port, port_, error);
    if (s_->mainFd < 0) {
        delete s_;
        s_ = nullptr;
        return false;
    }
    s_->epfd = epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = s_->mainFd;
    epoll_ctl(s_->epfd, EPOLL_CTL_ADD, s_->mainFd, &ev);
    thread_ = std::thread([this] { Run(); });
    return true;
}

void Relay::Stop() {
    if (!s_) return;
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    close(s_->epfd);
    close(s_->mainFd);
    delete s_;
    s_ = nullptr;
}

void Relay::Run() {
    State& s = *s_;
    auto send = [&](int fd, const Addr& to, const std::vector<uint8_t>& bytes) {
        sockaddr_in sa = to.sa();
        sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    };
    auto signedControl = [&](State::Allocation& a, relay::Type type, relay::Role role,
                             const relay::Nonce& nonce, uint16_t port, relay::Code code) {
        relay::Control c;
        c.type = type;
        c.role = role;
        c.allocation = a.id;
        c.nonce = nonce;
        c.port = port;
        c.code = code;
        return relay::EncodeSigned(c, a.auth);
    };
    auto closeConn = [&](State::Conn& c) {
        epoll_ctl(s.epfd, EPOLL_CTL_DEL, c.fd, nullptr);
        s.connsByFd.erase(c.fd);
        close(c.fd);
        metrics_.relayConnections--;
    };
    auto release = [&](const std::string& key, relay::Code code, const char* why) {
        auto it = s.allocations.find(key);
        if (it == s.allocations.end()) return;
        State::Allocation& a = *it->second;
        // Signed notices, so every peer resets at once and nobody else can fake one.
        if (a.hostBound)
            send(s.mainFd, a.host, signedControl(a, relay::Type::Gone, relay::Role::Host, {}, 0, code));
        for (auto& c : a.conns) {
            send(c->fd, c->client, signedControl(a, relay::Type::Gone, relay::Role::Client, {}, 0, code));
            closeConn(*c);
        }
        store_.DeleteAllocation(a.idHex);
        Log(Level::Info, "relay released allocation id=" + a.idHex + " (" + why + ")");
        s.allocations.erase(it);
        metrics_.relayAllocations--;
    };

    // Every refusal is logged, up to a rate: a flood of forged datagrams cannot flood the log,
    // and what was left out is counted in the next line.
    int64_t refusalWindowMs = 0;
    int refusalsInWindow = 0, refusalsUnlogged = 0;
    auto nextRefusalWindow = [&](int64_t now) {
        if (now - refusalWindowMs < 1000) return;
        if (refusalsUnlogged > 0)
            Log(Level::Warn, "relay refused " + std::to_string(refusalsUnlogged) +
                                 " more datagrams in the last second without logging each");
        refusalWindowMs = now;
        refusalsInWindow = refusalsUnlogged = 0;
    };
    auto refuse = [&](const std::string& what, const std::string& allocation, const Addr& from) {
        nextRefusalWindow(SteadyMs());
        if (++refusalsInWindow > 20) {
            ++refusalsUnlogged;
            return;
        }
        Log(Level::Warn, "relay refused " + what + " allocation=" + allocation + " from=" + from.Text());
    };

    // A keepalive from the bound host is presence: the host is there even with nobody to talk to.
    // The cheap checks come first, so a forged keepalive from anywhere but the host's own address
    // costs no HMAC; nothing is refreshed before the proof holds.
    auto refuseKeepalive = [&](KeepaliveRefusal why, const std::string& what, const std::string& key,
                               const Addr& from) {
        metrics_.relayDropped++;
        metrics_.relayKeepalivesRefused[static_cast<int>(why)]++;
        refuse("a keepalive " + what, key, from);
    };
    auto keepalive = [&](const relay::Control& c, const std::string& key, const Addr& from, int64_t now) {
        if (c.role != relay::Role::Host)
            return refuseKeepalive(KeepaliveRefusal::Role, "from a client", key, from);
        auto it = s.allocations.find(key);
        if (it == s.allocations.end() || !it->second->hostBound)
            return refuseKeepalive(KeepaliveRefusal::Unknown, "for an allocation without a bound host", key,
                                   from);
        State::Allocation& a = *it->second;
        if (!(from == a.host))
            return refuseKeepalive(KeepaliveRefusal::Address, "from another address than the host's", key,
                                   from);
        if (c.nonce != a.hostNonce || c.counter <= a.hostKeepalive)
            return refuseKeepalive(KeepaliveRefusal::Stale, "sent again or from an earlier binding", key,
                                   from);
        if (!relay::Verify(c, a.auth))
            return refuseKeepalive(KeepaliveRefusal::Proof, "with a wrong proof", key, from);
        a.hostKeepalive = c.counter;
        a.lastHostMs = now;
        if (a.conns.empty()) a.aloneSinceMs = now;
        metrics_.relayKeepalives++;
    };

    auto control = [&](const uint8_t* data, size_t len, const Addr& from) {
        metrics_.relayControl++;
        auto c = relay::Parse({data, len});
        if (!c) {
            if (relay::TypeOf({data, len}) == relay::Type::Keepalive)
                refuseKeepalive(KeepaliveRefusal::Malformed, "of the wrong length", AllocationText(data, len),
                                from);
            else
                metrics_.relayDropped++;
            return;
        }
        const int64_t now = SteadyMs();
        std::string key = HexOf(c->allocation);
        if (c->type == relay::Type::Keepalive) return keepalive(*c, key, from, now);
        if (c->type == relay::Type::Hello) {
            if (c->version != relay::kVersion) {
                metrics_.relayDropped++;
                return;
            }
            State::Allocation* a = nullptr;
            auto it = s.allocations.find(key);
            if (it != s.allocations.end()) {
                a = it->second.get();
            } else {
                // Each lookup below is a store round trip on this thread: ids already found
                // missing are refused from memory, and lookups are rate limited, so a flood of
                // made-up hellos costs the store (and the forwarding) next to nothing.
                if (s.unknown->Contains(key, now)) {
                    metrics_.relayDropped++;
                    metrics_.relayRememberedHellos++;
                    refuse("a hello for an unknown allocation (remembered)", key, from);
                    return;
                }
                if (!s.lookups->Take(from.ip, now)) {
                    metrics_.relayDropped++;
                    metrics_.relayLimitedHellos++;
                    refuse("a hello over the store lookup rate", key, from);
                    return;
                }
                metrics_.relayLookups++;
                auto rec = store_.GetAllocation(key);
                // Only allocations that name this relay are served here.
                if (!rec || rec->relayPort != port_ || rec->relayHost != config_.advertisedHost) {
                    s.unknown->Add(key, now);
                    metrics_.relayDropped++;
                    metrics_.relayUnknownHellos++;
                    refuse(rec ? "a hello for an allocation of another relay"
                               : "a hello for an unknown allocation",
                           key, from);
                    return;
                }
                auto fresh = std::make_unique<State::Allocation>();
                fresh->id = c->allocation;
                fresh->idHex = key;
                size_t n = 0;
                if (sodium_hex2bin(fresh->auth.data(), fresh->auth.size(), rec->authKey.data(),
                                   rec->authKey.size(), nullptr, &n, nullptr) != 0 ||
                    n != 32) {
                    metrics_.relayDropped++;
                    return;
                }
                fresh->maxConnections = rec->maxConnections;
                fresh->aloneSinceMs = now;
                fresh->lastHostMs = now;
                a = fresh.get();
                s.allocations[key] = std::move(fresh);
                metrics_.relayAllocations++;
            }
            // A hello sent again (its challenge was lost, or is still on its way) gets the open
            // challenge again, with the expiry it had: a new one would make the one on its way useless.
            if (auto open = s.pending.find(from);
                open != s.pending.end() && open->second.alloc == c->allocation && open->second.role == c->role &&
                open->second.expiresMs >= now) {
                send(s.mainFd, from,
                     signedControl(*a, relay::Type::Challenge, c->role, open->second.nonce, 0, relay::Code::None));
                return;
            }
            State::Pending p{};
            randombytes_buf(p.nonce.data(), p.nonce.size());
            p.role = c->role;
            p.alloc = c->allocation;
            p.expiresMs = now + config_.nonceMs;
            s.pending[from] = p;
            send(s.mainFd, from,
                 signedControl(*a, relay::Type::Challenge, c->role, p.nonce, 0, relay::Code::None));
            return;
        }
        if (c->type != relay::Type::Bind) {
            metrics_.relayDropped++;
            return;
        }
        // A bind sent again because its bound was lost gets the same bound while its nonce lasts and
        // the binding it made stands: nothing is opened, reset (a host's keepalive count) or logged
        // again. Anything else about it is refused below as answering no open challenge.
        if (auto rit = s.accepted.find(from); rit != s.accepted.end() && rit->second.alloc == c->allocation &&
                                              rit->second.role == c->role && rit->second.nonce == c->nonce &&
                                              rit->second.expiresMs >= now) {
            auto ait = s.allocations.find(key);
            if (ait != s.allocations.end() && relay::Verify(*c, ait->second->auth)) {
                State::Allocation& a = *ait->second;
                uint16_t port = 0;
                if (c->role == relay::Role::Host) {
                    if (a.hostBound && a.host == from && a.hostNonce == c->nonce) port = port_;
                } else {
                    for (auto& conn : a.conns)
                        if (conn->client == from) port = conn->port;
                }
                if (port != 0) {
                    metrics_.relayRepeatedBinds++;
                    send(s.mainFd, from,
                         signedControl(a, relay::Type::Bound, c->role, c->nonce, port, relay::Code::None));
                    return;
                }
            }
        }
        auto pit = s.pending.find(from);
        auto ait = s.allocations.find(key);
        if (pit == s.pending.end() || ait == s.allocations.end() || pit->second.alloc != c->allocation ||
            pit->second.role != c->role || pit->second.nonce != c->nonce || pit->second.expiresMs < now) {
            metrics_.relayDropped++;
            refuse("a bind that answers no open challenge (replayed, expired or forged)", key, from);
            return;
        }
        // Each challenge answers once; the bind it took is remembered until the nonce expires.
        const State::Pending taken{c->nonce, c->role, c->allocation, pit->second.expiresMs};
        s.pending.erase(pit);
        State::Allocation& a = *ait->second;
        if (!relay::Verify(*c, a.auth)) {
            refuse("a bind with a wrong proof", key, from);
            send(s.mainFd, from,
                 signedControl(a, relay::Type::Refused, c->role, c->nonce, 0, relay::Code::BadProof));
            return;
        }
        if (c->role == relay::Role::Host) {
            a.host = from;
            a.hostBound = true;
            a.hostNonce = c->nonce;  // keepalives count from this binding on
            a.hostKeepalive = 0;
            a.lastHostMs = now;
            if (a.conns.empty()) a.aloneSinceMs = now;
            store_.TouchAllocation(key, clock_.NowMs(), config_.storeTtlMs);
            a.touchedMs = now;
            s.accepted[from] = taken;
            Log(Level::Info, "relay bound host allocation=" + key + " from=" + from.Text());
            send(s.mainFd, from,
                 signedControl(a, relay::Type::Bound, c->role, c->nonce, port_, relay::Code::None));
            return;
        }
        if (!a.hostBound) {
            refuse("a client bind before the host bound", key, from);
            send(s.mainFd, from,
                 signedControl(a, relay::Type::Refused, c->role, c->nonce, 0, relay::Code::NoHost));
            return;
        }
        for (auto& conn : a.conns)
            if (conn->client == from) {
                s.accepted[from] = taken;
                send(s.mainFd, from,
                     signedControl(a, relay::Type::Bound, c->role, c->nonce, conn->port, relay::Code::None));
                return;
            }
        if (static_cast<int>(a.conns.size()) >= a.maxConnections) {
            refuse("a client bind to a full allocation", key, from);
            send(s.mainFd, from,
                 signedControl(a, relay::Type::Refused, c->role, c->nonce, 0, relay::Code::Full));
            return;
        }
        auto conn = std::make_unique<State::Conn>();
        std::string error;
        conn->fd = OpenSocket(config_.bindHost, 0, conn->port, error);
        if (conn->fd < 0) {
            Log(Level::Error, "relay cannot open a connection port: " + error);
            return;
        }
        conn->client = from;
        conn->lastClientMs = now;
        conn->alloc = &a;
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = conn->fd;
        epoll_ctl(s.epfd, EPOLL_CTL_ADD, conn->fd, &ev);
        s.connsByFd[conn->fd] = conn.get();
        metrics_.relayConnections++;
        s.accepted[from] = taken;
        Log(Level::Info, "relay bound client allocation=" + key + " from=" + from.Text() +
                             " port=" + std::to_string(conn->port));
        send(s.mainFd, from,
             signedControl(a, relay::Type::Bound, c->role, c->nonce, conn->port, relay::Code::None));
        // A host with nobody to talk to sends no game traffic (a recent game sends keepalives): its
        // silence counts as idleness only from the moment its first client is here (how long it
        // may stay alone and silent is the alone limit's).
        if (a.conns.empty()) a.lastHostMs = now;
        a.conns.push_back(std::move(conn));
    };

    epoll_event events[64];
    int64_t lastSweep = SteadyMs();
    int64_t lastPrune = lastSweep;
    auto lastTraffic = SteadyClock::now() - std::chrono::seconds(1);
    while (!stop_) {
        // Right after traffic the loop polls without sleeping for a moment: a game's datagrams
        // come in bursts, and waking a sleeping thread costs more than the forwarding itself.
        bool spin = SteadyClock::now() - lastTraffic < std::chrono::microseconds(200);
        int n = epoll_wait(s.epfd, events, 64, spin ? 0 : 50);
        if (n > 0) lastTraffic = SteadyClock::now();
        for (int e = 0; e < n; ++e) {
            int fd = events[e].data.fd;
            for (int rounds = 0; rounds < 8; ++rounds) {
                s.ResetIn();
                int got = recvmmsg(fd, s.in, State::kBatch, MSG_DONTWAIT, nullptr);
                if (got <= 0) break;
                if (fd == s.mainFd) {
                    for (int i = 0; i < got; ++i) {
                        Addr from = Addr::Of(s.inAddr[i]);
                        const uint8_t* d = s.inBuf[i];
                        size_t len = s.in[i].msg_len;
                        if (relay::IsControl({d, len}))
                            control(d, len, from);
                        else
                            metrics_.relayDropped++;
                    }
                } else {
                    auto cit = s.connsByFd.find(fd);
                    if (cit == s.connsByFd.end()) break;
                    State::Conn& c = *cit->second;
                    State::Allocation& a = *c.alloc;
                    int64_t now = SteadyMs();
                    int outs = 0;
                    uint64_t bytes = 0;
                    for (int i = 0; i < got; ++i) {
                        Addr from = Addr::Of(s.inAddr[i]);
                        size_t len = s.in[i].msg_len;
                        const Addr* to = nullptr;
                        if (from == c.client) {
                            to = &a.host;
                            c.lastClientMs = now;
                        } else if (from == a.host) {
                            to = &c.client;
                            a.lastHostMs = now;
                        }
                        if (!to || relay::IsControl({s.inBuf[i], len})) {
                            metrics_.relayDropped++;
                            continue;
                        }
                        s.outAddr[outs] = to->sa();
                        s.outIov[outs] = {s.inBuf[i], len};
                        s.out[outs].msg_hdr = {};
                        s.out[outs].msg_hdr.msg_name = &s.outAddr[outs];
                        s.out[outs].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                        s.out[outs].msg_hdr.msg_iov = &s.outIov[outs];
                        s.out[outs].msg_hdr.msg_iovlen = 1;
                        bytes += len;
                        ++outs;
                    }
                    if (outs > 0) {
                        int sent = 0;
                        while (sent < outs) {
                            int k = sendmmsg(fd, s.out + sent, outs - sent, 0);
                            if (k <= 0) break;
                            sent += k;
                        }
                        metrics_.relayDatagrams += outs;
                        metrics_.relayBytes += bytes;
                    }
                }
                if (got < State::kBatch) break;
            }
        }

        int64_t now = SteadyMs();
        if (now - lastSweep < 100) continue;
        lastSweep = now;
        nextRefusalWindow(now);
        if (now - lastPrune >= 1000) {
            lastPrune = now;
            s.lookups->Prune(now);
        }
        for (auto* challenges : {&s.pending, &s.accepted})
            for (auto it = challenges->begin(); it != challenges->end();)
                it = it->second.expiresMs < now ? challenges->erase(it) : std::next(it);
        std::vector<std::pair<std::string, relay::Code>> gone;
        for (auto& [key, ap] : s.allocations) {
            State::Allocation& a = *ap;
            // Clients that went silent give their port back.
            for (auto c = a.conns.begin(); c != a.conns.end();) {
                if (now - (*c)->lastClientMs > config_.idleMs) {
                    Log(Level::Info, "relay closed an idle connection allocation=" + key +
                                         " port=" + std::to_string((*c)->port));
                    closeConn(**c);
                    c = a.conns.erase(c);
                    if (a.conns.empty()) a.aloneSinceMs = now;
                } else {
                    ++c;
                }
            }
            if (!a.hostBound) {
                if (now - a.aloneSinceMs > config_.idleMs) gone.push_back({key, relay::Code::Idle});
                continue;
            }
            // With clients, the host's traffic (or keepalives) must flow; alone, its keepalives
            // hold the allocation, and a host that sends none (gone, frozen, or a game without
            // them) is released once it stayed alone and silent for the alone limit.
            if (!a.conns.empty() && now - a.lastHostMs > config_.idleMs)
                gone.push_back({key, relay::Code::Idle});
            else if (a.conns.empty() && now - a.aloneSinceMs > config_.aloneMs)
                gone.push_back({key, relay::Code::HostAlone});
            else if (now - a.touchedMs > 1000) {
                a.touchedMs = now;
                if (!store_.TouchAllocation(key, clock_.NowMs(), config_.storeTtlMs))
                    gone.push_back({key, relay::Code::UnknownAllocation});
            }
        }
        for (auto& [key, code] : gone)
            release(key, code,
                    code == relay::Code::HostAlone ? "the host stayed alone"
                    : code == relay::Code::Idle    ? "no traffic"
                                                   : "its record is gone");
    }
    std::vector<std::string> keys;
    for (auto& [key, a] : s.allocations) keys.push_back(key);
    for (auto& key : keys) release(key, relay::Code::Stopped, "the relay is stopping");
}

}  // namespace services
