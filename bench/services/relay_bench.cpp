// Relay figures from one run on this machine (loopback):
//   1. datagrams per second the relay forwards on one core, against a raw UDP forwarder (the
//      same recvmmsg/sendmmsg path with no lookups, checks or counters) on the same core;
//   2. round trip of 64-byte reliable ENet messages through the relay (sealed end to end) against
//      direct ENet, p50 and p99;
//   3. with --flood: the same forwarding and round trip while hellos naming made-up allocations
//      arrive from 8 addresses as fast as one thread sends them, and the store lookups they cost.
// --redis starts a redis-server on a free loopback port and runs the services on it.
// Usage: moto-services-bench [--seconds S] [--core N] [--services PATH] [--redis] [--flood]
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "net/transport/EnetTransport.h"
#include "net/transport/RelayClient.h"
#include "net/transport/RelayWire.h"
#include "services/client/ServicesClient.h"

// Handed to posix_spawnp so that the child processes get this process's environment.
extern char** environ;
using Clock = std::chrono::steady_clock;
namespace relay = net::relay;

namespace {

// The core that carries what is being measured, the relay or the raw forwarder. The load threads
// take the cores counted up from it, so main must read --core before anything starts.
int gCore = 1;
double gSeconds = 3;
// Passed to the services as --store. main replaces it with the Redis address before starting them.
std::string gStore = "memory";

// Pins the calling thread, which is what pid 0 means to sched_setaffinity. The remainder wraps
// core numbers: core 9 on a machine with 8 becomes core 1, so on a small machine several roles can
// share a core.
void Pin(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core % static_cast<int>(std::thread::hardware_concurrency()), &set);
    sched_setaffinity(0, sizeof set, &set);
}

// Port 0 lets the kernel choose a free port, which PortOf then reads back. The address is in host
// byte order. The 8 MiB buffers are a request that the kernel may cut to its own limit; they
// absorb bursts between two batch reads.
int Udp(uint16_t port = 0, uint32_t address = INADDR_LOOPBACK) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int size = 8 << 20;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}
uint16_t PortOf(int fd) {
    sockaddr_in a{};
    socklen_t l = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    return ntohs(a.sin_port);
}
sockaddr_in Loop(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// Senders blast 64-byte datagrams at `targets` (one sender socket per target) while the sink
// counts what arrives; returns datagrams per second received.
double Blast(const std::vector<int>& senders, const std::vector<uint16_t>& targets, int sink) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < senders.size(); ++i)
        threads.emplace_back([&, i] {
            // With gCore 1 and 4 senders, the senders take cores 2 to 5 and the receiver core 6,
            // leaving core 1 to the forwarder under test.
            Pin(gCore + 1 + static_cast<int>(i));
            sockaddr_in to = Loop(targets[i]);
            uint8_t payload[64] = {1, 2, 3};
            mmsghdr msgs[32];
            iovec iov[32];
            // All 32 messages share one payload and one address, which works because sending just
            // reads them. The headers can be built once and reused for every batch.
            for (int k = 0; k < 32; ++k) {
                iov[k] = {payload, sizeof payload};
                msgs[k] = {};
                msgs[k].msg_hdr.msg_iov = &iov[k];
                msgs[k].msg_hdr.msg_iovlen = 1;
                msgs[k].msg_hdr.msg_name = &to;
                msgs[k].msg_hdr.msg_namelen = sizeof to;
            }
            while (!stop) sendmmsg(senders[i], msgs, 32, 0);
        });
    // Once the senders have stopped, a receive without a time limit could block for good and
    // receiver.join() would hang. The 100 ms limit lets the receiver look at stop again. It also
    // replaces the 1 s that BindRaw left on the host's socket.
    timeval tv{0, 100000};
    setsockopt(sink, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::atomic<uint64_t> got{0};
    std::thread receiver([&] {
        Pin(gCore + 1 + static_cast<int>(senders.size()));
        uint8_t buf[32][128];
        mmsghdr msgs[32];
        iovec iov[32];
        for (int k = 0; k < 32; ++k) {
            iov[k] = {buf[k], sizeof buf[k]};
            msgs[k] = {};
            msgs[k].msg_hdr.msg_iov = &iov[k];
            msgs[k].msg_hdr.msg_iovlen = 1;
        }
        while (!stop) {
            int n = recvmmsg(sink, msgs, 32, 0, nullptr);
            if (n > 0) got += static_cast<uint64_t>(n);
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // warm up
    // The rate is the difference between two readings of the counter, so the arrivals of the first
    // 300 ms don't count.
    uint64_t start = got;
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(gSeconds));
    // Divides by the time that really passed, since a sleep may last longer than asked.
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    uint64_t n = got - start;
    stop = true;
    for (auto& t : threads) t.join();
    receiver.join();
    return static_cast<double>(n) / secs;
}

// The baseline: the same kernel path as the relay (one socket per client, epoll, batches of 32
// through recvmmsg/sendmmsg) with no lookups, checks or counters: everything arriving on any of
// its sockets goes to `to`.
struct RawForwarder {
    // Filled before the thread starts and left unchanged until it has been joined, so the thread
    // and the caller can both read it without a lock.
    std::vector<int> fds;
    uint16_t to;
    std::atomic<bool> stop{false};
    std::thread thread;
    RawForwarder(int sockets, uint16_t dest) : to(dest) {
        for (int i = 0; i < sockets; ++i) fds.push_back(Udp());
        thread = std::thread([this] {
            Pin(gCore);
            int ep = epoll_create1(0);
            for (int fd : fds) {
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.fd = fd;
                epoll_ctl(ep, EPOLL_CTL_ADD, fd, &ev);
            }
            uint8_t buf[32][2048];
            mmsghdr in[32], out[32];
            iovec iov[32];
            sockaddr_in from[32];
            sockaddr_in dst = Loop(to);
            epoll_event events[16];
            while (!stop) {
                // Wakes at least every 50 ms even without traffic, so that the destructor's stop
                // is noticed.
                int ready = epoll_wait(ep, events, 16, 50);
                for (int e = 0; e < ready; ++e) {
                    int fd = events[e].data.fd;
                    // At most 8 batches, or 256 datagrams, from one socket before the next gets
                    // its turn. Whatever is left makes epoll report the socket again, because it
                    // is registered level-triggered.
                    for (int rounds = 0; rounds < 8; ++rounds) {
                        for (int k = 0; k < 32; ++k) {
                            // The receive headers have to be rebuilt for each batch: the code
                            // below shrinks iov_len to the size of the datagram, and the kernel
                            // overwrites the address length.
                            iov[k] = {buf[k], sizeof buf[k]};
                            in[k] = {};
                            in[k].msg_hdr.msg_iov = &iov[k];
                            in[k].msg_hdr.msg_iovlen = 1;
                            in[k].msg_hdr.msg_name = &from[k];
                            in[k].msg_hdr.msg_namelen = sizeof from[k];
                        }
                        int n = recvmmsg(fd, in, 32, MSG_DONTWAIT, nullptr);
                        // Nothing is waiting on this socket, or the read failed; either way go on
                        // to the next one.
                        if (n <= 0) break;
                        for (int k = 0; k < n; ++k) {
                            // The send uses the buffer that was just filled, cut to the received
                            // length, so the payload is not copied in this process.
                            iov[k].iov_len = in[k].msg_len;
                            out[k] = {};
                            out[k].msg_hdr.msg_iov = &iov[k];
                            out[k].msg_hdr.msg_iovlen = 1;
                            out[k].msg_hdr.msg_name = &dst;
                            out[k].msg_hdr.msg_namelen = sizeof dst;
                        }
                        // What the kernel doesn't accept is dropped without a retry, and shows as
                        // a lower count at the sink.
                        sendmmsg(fd, out, n, 0);
                        // A batch that isn't full means the queue was drained, which saves one
                        // more call just to learn that it is empty.
                        if (n < 32) break;
                    }
                }
            }
            close(ep);
        });
    }
    ~RawForwarder() {
        // The thread must have ended before its sockets are closed, or it could still be using
        // their descriptors.
        stop = true;
        thread.join();
        for (int fd : fds) close(fd);
    }
};

// One moto-services process, pinned to gCore and stopped when this object goes. The ports hold 0
// until Start has read them from the process's log.
struct Services {
    pid_t pid = 0;
    uint16_t http = 0, relayPort = 0;
    std::string log;
    bool Start(const std::string& exe) {
        log = "/tmp/moto-services-bench-" + std::to_string(getpid()) + ".log";
        std::string dir = log + ".d";
        mkdir(dir.c_str(), 0700);
        // taskset restricts the whole process to one core, which makes the figures per core. Both
        // ports are given as 0, and the real ones are taken from the ready line below.
        std::vector<std::string> args{
            "taskset", "-c", std::to_string(gCore), exe, "--listen", "127.0.0.1:0", "--relay-port", "0",
            "--secret-file", dir + "/secret", "--request-rate", "0", "--signin-rate", "0",
            // blasting clients never answer, so nothing counts as idle here
            "--relay-idle-ms", "600000", "--relay-alone-ms", "600000", "--store", gStore};
        // These pointers lead into the strings of args, so args must not change or go away before
        // the spawn.
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // Descriptor 2 goes to the log, where the loop below looks for the ready line. Truncating
        // it keeps a ready line from an older file of the same name from being matched.
        posix_spawn_file_actions_addopen(&fa, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawnp(&pid, "taskset", &fa, nullptr, argv.data(), environ) != 0) return false;
        std::regex re(R"(ready http=127\.0\.0\.1:(\d+) relay=127\.0\.0\.1:(\d+))");
        // Rereads the whole log every 10 ms, for roughly 3 s in all. A line that is only partly
        // written doesn't match and is found on a later pass.
        for (int i = 0; i < 300; ++i) {
            std::ifstream f(log);
            std::stringstream s;
            s << f.rdbuf();
            std::string text = s.str();
            std::smatch m;
            if (std::regex_search(text, m, re)) {
                http = static_cast<uint16_t>(std::stoi(m[1]));
                relayPort = static_cast<uint16_t>(std::stoi(m[2]));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~Services() {
        // A pid of 0 means nothing was started, and kill with 0 would signal this program's own
        // process group.
        if (pid) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Binds `fd` to the allocation by hand; returns the relay port of the connection (host: control port).
uint16_t BindRaw(int fd, const services::Allocation& a, relay::Role role) {
    // The exchange has two steps: Hello names the allocation and the role, and the answer to it is
    // sent back as a Bind signed with a key derived from the allocation's key. Any failure returns
    // 0. The socket must stay open afterwards, since it is the one Blast uses.
    relay::Key auth = relay::AuthKey(a.key);
    relay::Control hello;
    hello.type = relay::Type::Hello;
    hello.role = role;
    std::copy(a.allocationIdBytes.begin(), a.allocationIdBytes.end(), hello.allocation.begin());
    sockaddr_in to = Loop(a.relayPort);
    // A lost datagram ends the wait after 1 s with an empty result and so a return of 0; nothing
    // is sent again.
    timeval tv{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    auto send = [&](const std::vector<uint8_t>& d) {
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    };
    auto recvControl = [&]() -> std::optional<relay::Control> {
        uint8_t buf[256];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return std::nullopt;
        return relay::Parse({buf, static_cast<size_t>(n)});
    };
    send(relay::Encode(hello));
    auto ch = recvControl();
    if (!ch) return 0;
    // Starting from a copy of the answer sends its fields back as received, with just the type
    // changed.
    relay::Control bind = *ch;
    bind.type = relay::Type::Bind;
    send(relay::EncodeSigned(bind, auth));
    auto ok = recvControl();
    return ok && ok->type == relay::Type::Bound ? ok->port : 0;
}

struct Rtt {
    double p50 = 0, p99 = 0;
};

// Takes a copy, so the caller's samples keep their order. For 2000 samples p50 is index 1000 and
// p99 index 1980. An empty list gives zeros, which callers read as no completed round trip.
Rtt Percentiles(std::vector<double> us) {
    std::sort(us.begin(), us.end());
    if (us.empty()) return {};
    return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

// Ping-pong of 64-byte reliable messages between a client and a host transport.
Rtt PingPong(net::EnetTransport& host, net::EnetTransport& client, int rounds) {
    net::TransportEvent ev;
    bool hostUp = false, clientUp = false;
    net::ConnectionId hostSide = 0;
    auto deadline = Clock::now() + std::chrono::seconds(5);
    // Both ends live on this thread, so each pass must poll and flush both of them; waiting on one
    // alone would stall the connection. After 5 s without a connection on both sides the result is
    // zeros.
    while ((!hostUp || !clientUp) && Clock::now() < deadline) {
        while (host.Poll(ev))
            if (ev.kind == net::TransportEvent::Kind::Connected) hostUp = true, hostSide = ev.connection;
        while (client.Poll(ev)) clientUp |= ev.kind == net::TransportEvent::Kind::Connected;
        host.Flush();
        client.Flush();
    }
    if (!hostUp || !clientUp) return {};
    std::vector<double> samples;
    std::vector<uint8_t> msg(64, 7);
    // The first 50 rounds are warm-up and leave no sample, so 2000 rounds asked for mean 2050
    // played.
    for (int i = 0; i < rounds + 50; ++i) {
        auto t0 = Clock::now();
        client.Send(client.serverConnection(), 0, net::Delivery::Reliable, msg);
        client.Flush();
        bool echoed = false, back = false;
        auto limit = t0 + std::chrono::seconds(1);
        while (!back && Clock::now() < limit) {
            // Answers a single message per round and then leaves the host alone, so the rest of
            // the round is spent waiting for the echo.
            while (!echoed && host.Poll(ev))
                if (ev.kind == net::TransportEvent::Kind::Data) {
                    host.Send(hostSide, 0, net::Delivery::Reliable, ev.payload);
                    host.Flush();
                    echoed = true;
                }
            while (client.Poll(ev)) back |= ev.kind == net::TransportEvent::Kind::Data;
        }
        // A round that got no echo within its second is left out of the percentiles and not
        // counted as a slow one.
        if (i >= 50 && back)
            samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    return Percentiles(samples);
}

// A redis-server of our own on a free loopback port, stopped with the bench.
struct RedisServer {
    pid_t pid = 0;
    uint16_t port = 0;
    bool Start() {
        // The kernel picks a free port for a short-lived socket. It is closed again so that
        // redis-server can bind that port itself.
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = Loop(0);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        port = PortOf(fd);
        close(fd);
        // The process id in the name keeps benches that run at the same time apart.
        dir = (std::filesystem::temp_directory_path() /
               ("moto-services-bench-redis-" + std::to_string(getpid())))
                  .string();
        mkdir(dir.c_str(), 0700);
        // Core gCore + 8 lies beyond those given to the senders, the receiver and the hello flood,
        // so Redis doesn't take time from the relay's core. Snapshots and the append-only log are
        // off, which keeps disk writes out of the figures.
        std::vector<std::string> args{"taskset",
                                      "-c",
                                      std::to_string(gCore + 8),
                                      "redis-server",
                                      "--port",
                                      std::to_string(port),
                                      "--bind",
                                      "127.0.0.1",
                                      "--save",
                                      "",
                                      "--appendonly",
                                      "no",
                                      "--dir",
                                      dir};
        std::vector<char*> argv;
        for (auto& x : args) argv.push_back(x.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&pid, "taskset", &fa, nullptr, argv.data(), environ) != 0) return false;
        // A spawned server isn't listening yet, so try to connect until it accepts, for about 3 s.
        // Each try uses a new socket, since one whose connect failed shouldn't be reused.
        for (int i = 0; i < 300; ++i) {
            int c = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in to = Loop(port);
            bool up = connect(c, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
            close(c);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~RedisServer() {
        if (pid) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        // Comes after waitpid, when the server can no longer write to the directory. The name is
        // empty if Start was not called, and then there is nothing to remove.
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string dir;
};

// Sends hellos naming random allocation ids to the relay's control port from 8 loopback
// addresses (127.0.0.2-9), as fast as one thread can, until stopped.
struct HelloFlood {
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> sent{0};
    std::thread thread;
    explicit HelloFlood(uint16_t relayPort) {
        thread = std::thread([this, relayPort] {
            // With 4 senders Blast uses gCore + 1 to gCore + 5, so on a machine with enough cores
            // the flood has one of its own.
            Pin(gCore + 7);
            std::vector<int> fds;
            for (uint32_t i = 2; i < 10; ++i) fds.push_back(Udp(0, (127u << 24) | i));
            sockaddr_in to = Loop(relayPort);
            // Holds the encoded hellos while the iovecs point at their bytes. Each entry must stay
            // as it is until sendmmsg returns.
            std::vector<std::vector<uint8_t>> hellos(32);
            mmsghdr msgs[32];
            iovec iov[32];
            uint64_t n = 0;
            while (!stop) {
                for (int k = 0; k < 32; ++k) {
                    relay::Control hello;
                    hello.type = relay::Type::Hello;
                    hello.role = relay::Role::Host;
                    // A new id for every hello, so repeats are not to be expected. rand is not
                    // seeded here, so each run draws the same sequence.
                    for (auto& b : hello.allocation) b = static_cast<uint8_t>(std::rand());
                    hellos[k] = relay::Encode(hello);
                    iov[k] = {hellos[k].data(), hellos[k].size()};
                    msgs[k] = {};
                    msgs[k].msg_hdr.msg_iov = &iov[k];
                    msgs[k].msg_hdr.msg_iovlen = 1;
                    msgs[k].msg_hdr.msg_name = &to;
                    msgs[k].msg_hdr.msg_namelen = sizeof to;
                }
                // Each batch of 32 leaves from the next socket, so every address comes round again
                // after 8 batches.
                int k = sendmmsg(fds[n++ % fds.size()], msgs, 32, 0);
                // Counts what the kernel accepted from this thread. The relay may read fewer,
                // which is why main prints its own control counter next to this number.
                if (k > 0) sent += static_cast<uint64_t>(k);
            }
            for (int fd : fds) close(fd);
        });
    }
    ~HelloFlood() {
        stop = true;
        thread.join();
    }
};

// One counter from the services' /metrics (the sum over its label sets); -1 when absent.
double Metric(uint16_t httpPort, const std::string& name) {
    httplib::Client http("127.0.0.1", httpPort);
    http.set_read_timeout(std::chrono::seconds(5));
    auto r = http.Get("/metrics");
    if (!r || r->status != 200) return -1;
    std::istringstream in(r->body);
    std::string line;
    // Stays at -1 until a line matches, which tells a missing counter from one that stands at 0.
    double sum = -1;
    while (std::getline(in, line)) {
        if (line.rfind(name, 0) != 0) continue;
        // The name must end here, at a space or at its labels; otherwise a counter whose name
        // merely begins the same would be added in.
        char next = line.size() > name.size() ? line[name.size()] : '\0';
        if (next != ' ' && next != '{') continue;
        // The value follows the last space of the line. Two label sets with 3 and 4 take the sum
        // from -1 to 3 and then to 7, as max replaces the -1 marker with 0 first.
        sum = std::max(sum, 0.0) + std::stod(line.substr(line.rfind(' ') + 1));
    }
    return sum;
}

// Carries an allocation over into the transport's settings. It serves both the host's allocation
// and the one a client gets by joining.
net::RelayPeerConfig ConfigOf(const services::Allocation& a) {
    net::RelayPeerConfig c;
    c.relayHost = a.relayHost;
    c.relayPort = a.relayPort;
    std::copy(a.allocationIdBytes.begin(), a.allocationIdBytes.end(), c.allocationId.begin());
    c.key = a.key;
    c.hostSecret = a.hostSecret;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    std::string exe = std::string(MOTO_BIN_DIR) + "/moto-services";
    bool flood = false, redis = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--flood") {
            flood = true;
            continue;
        }
        if (a == "--redis") {
            redis = true;
            continue;
        }
        // The flags below all take a value, so one at the very end stops the parsing. An unknown
        // flag is skipped together with the argument after it.
        if (i + 1 >= argc) break;
        if (a == "--seconds")
            gSeconds = std::stod(argv[i + 1]);
        else if (a == "--core")
            gCore = std::stoi(argv[i + 1]);
        else if (a == "--services")
            exe = argv[i + 1];
        ++i;
    }
    // A write to a connection that the other side has closed then returns an error instead of
    // ending the bench.
    signal(SIGPIPE, SIG_IGN);
    // Line buffering makes each result appear as soon as it is known, even when the output goes to
    // a pipe or a file.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // Declared before svc and so destroyed after it: the services are stopped while their store is
    // still running.
    RedisServer redisServer;
    if (redis) {
        if (!redisServer.Start()) {
            std::fprintf(stderr, "redis-server did not start\n");
            return 1;
        }
        gStore = "redis://127.0.0.1:" + std::to_string(redisServer.port);
    }
    std::printf("store: %s\n", redis ? "redis" : "memory");
    Services svc;
    if (!svc.Start(exe)) {
        std::fprintf(stderr, "moto-services did not start (log: %s)\n", svc.log.c_str());
        return 1;
    }
    services::ServicesClient::Options o;
    o.url = "http://127.0.0.1:" + std::to_string(svc.http);
    services::ServicesClient client(o);
    auto signIn = client.SignInAnonymously();
    client.Wait(signIn);
    auto allocTask = client.CreateAllocation(8);
    client.Wait(allocTask);
    if (!allocTask.ok()) {
        std::fprintf(stderr, "no allocation\n");
        return 1;
    }
    services::Allocation alloc = allocTask.value();

    // 1. Throughput: 4 clients blasting towards the host through the relay, then through the raw forwarder.
    const int kClients = 4;
    int hostFd = Udp();
    // The host's socket doubles as the sink that Blast counts on. For the host any port other than
    // 0 simply means success.
    if (!BindRaw(hostFd, alloc, relay::Role::Host)) {
        std::fprintf(stderr, "host bind failed\n");
        return 1;
    }
    std::vector<int> clientFds;
    std::vector<uint16_t> relayPorts;
    for (int i = 0; i < kClients; ++i) {
        int fd = Udp();
        // The relay gives each connection a port, and a client's datagrams must go to the port
        // returned for its own socket. The two vectors are therefore filled in step.
        uint16_t port = BindRaw(fd, alloc, relay::Role::Client);
        if (!port) {
            std::fprintf(stderr, "client bind failed\n");
            return 1;
        }
        clientFds.push_back(fd);
        relayPorts.push_back(port);
    }
    double relayRate = Blast(clientFds, relayPorts, hostFd);
    double rawRate;
    {
        int sink = Udp();
        // The same client sockets blast again with just the targets changed, so the two rates
        // differ by what forwards the datagrams. The block also ends the forwarder's thread before
        // the round trips are measured on the relay.
        RawForwarder fwd(kClients, PortOf(sink));
        std::vector<uint16_t> ports;
        for (int fd : fwd.fds) ports.push_back(PortOf(fd));
        rawRate = Blast(clientFds, ports, sink);
        close(sink);
    }
    std::printf("relay forwarding, one core, %d clients -> host, 64-byte datagrams:\n", kClients);
    std::printf("  moto-services relay   %9.0f datagrams/s\n", relayRate);
    std::printf("  raw UDP forwarder     %9.0f datagrams/s\n", rawRate);
    std::printf("  ratio                 %9.2f (goal >= 0.80)\n", relayRate / rawRate);

    // 2. Round trip: direct ENet, then through the relay with sealed payloads (a fresh allocation).
    // Both peers run on this thread, off the relay's core.
    Pin(gCore + 1);
    Rtt direct, relayed;
    {
        net::EnetSettings hs;
        hs.address = "127.0.0.1";
        hs.port = 0;
        net::EnetTransport host(hs);
        host.StartServer();
        net::EnetSettings cs;
        cs.address = "127.0.0.1";
        // The host was given port 0, so its real port is known only after StartServer.
        cs.port = host.boundPort();
        net::EnetTransport c(cs);
        c.StartClient();
        direct = PingPong(host, c, 2000);
    }
    // Through the relay with sealed payloads, on a fresh allocation each time.
    auto relayedRtt = [&]() -> Rtt {
        auto a2 = client.CreateAllocation(2);
        client.Wait(a2);
        if (!a2.ok()) return {};
        auto code = client.GetJoinCode(a2.value().allocationId);
        client.Wait(code);
        auto joined = client.JoinAllocation(code.value());
        client.Wait(joined);
        if (!joined.ok()) return {};
        net::EnetSettings s;
        s.address = "127.0.0.1";
        s.port = 0;
        // The flag is true for the host's side and false for the client's, and has to agree
        // between the binding and the codec of one transport.
        net::EnetTransport host(s, net::MakeRelayBinding(ConfigOf(a2.value()), true),
                                net::MakeRelayPayloadCodec(ConfigOf(a2.value()), true));
        host.StartServer();
        net::TransportEvent ev;
        // Polls the host for about 100 ms before any client starts, because its binding to the
        // relay makes progress only while it is polled on this thread.
        for (int i = 0; i < 50; ++i) {
            host.Poll(ev);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Under a flood the first binds can be lost with the control port's overflow: try again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            // Each attempt builds a new client transport while the host keeps its own, so a retry
            // costs just the client's side.
            net::EnetTransport c(s, net::MakeRelayBinding(ConfigOf(joined.value()), false),
                                 net::MakeRelayPayloadCodec(ConfigOf(joined.value()), false));
            c.StartClient();
            Rtt r = PingPong(host, c, 2000);
            // PingPong reports zeros when no connection came up or no echo returned, so a positive
            // p99 means that rounds were completed.
            if (r.p99 > 0) return r;
        }
        return {};
    };
    relayed = relayedRtt();
    std::printf("round trip of 64-byte reliable messages (2000 rounds):\n");
    std::printf("  direct ENet           p50 %6.0f us  p99 %6.0f us\n", direct.p50, direct.p99);
    std::printf("  relay + sealed        p50 %6.0f us  p99 %6.0f us\n", relayed.p50, relayed.p99);
    std::printf("  added p99             %6.0f us (goal < 250)\n", relayed.p99 - direct.p99);
    if (!flood) return 0;

    // 3. The same while hellos naming made-up allocations pour in.
    double controlBefore = Metric(svc.http, "moto_relay_control_total");
    double lookupsBefore = Metric(svc.http, "moto_relay_store_lookups_total");
    auto t0 = Clock::now();
    double floodedRate;
    Rtt floodedRtt;
    uint64_t sent;
    {
        HelloFlood junk(svc.relayPort);
        // Uses the sockets and relay ports bound for the first measurement. They have been quiet
        // since then, and the long idle times given to the services keep them bound.
        floodedRate = Blast(clientFds, relayPorts, hostFd);
        floodedRtt = relayedRtt();
        // Read before the block ends and the destructor stops the flood, so a last batch may be
        // missing from the count.
        sent = junk.sent;
    }
    // Covers the blast and the round trips together, the whole time the flood ran, and serves as
    // the divisor for all the per-second figures of hellos and lookups.
    double secs = std::chrono::duration<double>(Clock::now() - t0).count();
    double control = Metric(svc.http, "moto_relay_control_total") - controlBefore;
    double lookupsAfter = Metric(svc.http, "moto_relay_store_lookups_total");
    std::printf("made-up hellos from 8 addresses, one sending thread, %.1f s:\n", secs);
    std::printf("  hellos sent           %9.0f /s\n", static_cast<double>(sent) / secs);
    std::printf("  control datagrams read%9.0f /s\n", control / secs);
    // Metric gives -1 when the services don't export this counter; a rate worked out from that
    // would mean nothing.
    if (lookupsAfter >= 0)
        std::printf("  store lookups         %9.0f /s\n", (lookupsAfter - lookupsBefore) / secs);
    else
        std::printf("  store lookups         (not counted: one for every hello read)\n");
    std::printf("  forwarding            %9.0f datagrams/s (%.2f of the unflooded rate)\n", floodedRate,
                floodedRate / relayRate);
    // Zeros here mean that none of the attempts under the flood completed a round trip, which the
    // last field spells out.
    std::printf("  relay + sealed        p50 %6.0f us  p99 %6.0f us (round trips: %s)\n", floodedRtt.p50,
                floodedRtt.p99, floodedRtt.p99 > 0 ? "yes" : "none completed");
    return 0;
}
