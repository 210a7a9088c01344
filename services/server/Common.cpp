/*
 * Gives the program its time, its log lines and its metrics text. Clock reads the wall clock plus
 * an adjustable offset, while Log reads the system clock itself and formats it through IsoTime, so
 * log times stay real when the offset moves. Request counts sit in maps behind a mutex and the
 * relay's figures are atomics that other code updates directly. Render gathers both into one
 * Prometheus-style text, with the lobby and allocation totals passed in by the caller.
 */
#include "services/server/Common.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace services {

namespace {
// Atomic because any thread may log while another changes the level.
std::atomic<int> gLevel{static_cast<int>(Level::Info)};
std::mutex gLogMutex;
}  // namespace

// The offset is added on every read, so an Advance shows up in the next call on any thread.
int64_t Clock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count() + offsetMs_.load();
}

// Splits the time into whole seconds and a millisecond rest: 1500 gives second 1 and rest 500,
// hence "1970-01-01T00:00:01.500Z".
std::string IsoTime(int64_t ms) {
    std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    // gmtime_r fills the caller's own tm; plain gmtime shares one buffer between threads.
    gmtime_r(&secs, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms % 1000));
    return buf;
}

void SetLogLevel(Level level) {
    gLevel = static_cast<int>(level);
}

// Matches exact lower-case names only. On any other text out keeps its old value, so a caller can
// preset a default.
bool ParseLevel(std::string_view t, Level& out) {
    if (t == "debug")
        out = Level::Debug;
    else if (t == "info")
        out = Level::Info;
    else if (t == "warn")
        out = Level::Warn;
    else if (t == "error")
        out = Level::Error;
    else
        return false;
    return true;
}

// Messages below the level return before any formatting. The line is built before the lock is
// taken, so the mutex covers only the write and keeps lines from mixing.
void Log(Level level, std::string_view message) {
    if (static_cast<int>(level) < gLevel.load()) return;
    // Indexed by the numeric value of Level, so the order must follow the enum.
    static const char* names[] = {"DEBUG", "INFO", "WARN", "ERROR"};
    using namespace std::chrono;
    int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    std::string line = IsoTime(ms) + " " + names[static_cast<int>(level)] + " " + std::string(message) + "\n";
    std::lock_guard lock(gLogMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

// A route enters errors_ at its first status of 400 or more. After a 200 and a 404 it counts 2
// requests and 1 error.
void Metrics::Request(const std::string& route, int status) {
    std::lock_guard lock(m_);
    ++requests_[route];
    if (status >= 400) ++errors_[route];
}

std::string Metrics::Render(int64_t lobbies, int64_t allocations) const {
    std::string out;
    out += "# HELP moto_requests_total HTTP requests by route.\n# TYPE moto_requests_total counter\n";
    // Held until the function returns, but it guards only the two maps. The atomics are loaded one
    // by one, so their values need not belong to the same instant.
    std::lock_guard lock(m_);
    for (const auto& [r, n] : requests_)
        out += "moto_requests_total{route=\"" + r + "\"} " + std::to_string(n) + "\n";
    out +=
        "# HELP moto_request_errors_total HTTP answers with status >= 400 by route.\n"
        "# TYPE moto_request_errors_total counter\n";
    for (const auto& [r, n] : errors_)
        out += "moto_request_errors_total{route=\"" + r + "\"} " + std::to_string(n) + "\n";
    auto gauge = [&](const char* name, const char* help, int64_t v) {
        out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n" + name + " " +
               std::to_string(v) + "\n";
    };
    auto counter = [&](const char* name, const char* help, uint64_t v) {
        out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " counter\n" + name + " " +
               std::to_string(v) + "\n";
    };
    gauge("moto_lobbies", "Lobbies in the store.", lobbies);
    gauge("moto_allocations", "Relay allocations in the store.", allocations);
    gauge("moto_relay_allocations", "Allocations this relay serves.", relayAllocations.load());
    gauge("moto_relay_connections", "Client connections (relay ports) open on this relay.",
          relayConnections.load());
    counter("moto_relay_datagrams_total", "Datagrams forwarded by the relay.", relayDatagrams.load());
    counter("moto_relay_bytes_total", "Bytes forwarded by the relay.", relayBytes.load());
    counter("moto_relay_dropped_total", "Datagrams the relay dropped.", relayDropped.load());
    counter("moto_relay_control_total", "Control datagrams the relay received.", relayControl.load());
    counter("moto_relay_store_lookups_total",
            "Store lookups the relay made for hellos naming allocations it did not serve yet.",
            relayLookups.load());
    // The header is written once by hand because three labelled samples share the name; the
    // counter lambda would repeat it for each.
    out +=
        "# HELP moto_relay_hellos_refused_total Hellos the relay refused before any challenge, by reason.\n"
        "# TYPE moto_relay_hellos_refused_total counter\n";
    out += "moto_relay_hellos_refused_total{reason=\"unknown\"} " +
           std::to_string(relayUnknownHellos.load()) + "\n";
    out += "moto_relay_hellos_refused_total{reason=\"remembered\"} " +
           std::to_string(relayRememberedHellos.load()) + "\n";
    out += "moto_relay_hellos_refused_total{reason=\"rate\"} " + std::to_string(relayLimitedHellos.load()) +
           "\n";
    counter("moto_relay_binds_repeated_total",
            "Binds sent again (their bound was lost) that the relay answered with the same bound.",
            relayRepeatedBinds.load());
    counter("moto_relay_keepalives_total", "Hosts' keepalives the relay took as presence.",
            relayKeepalives.load());
    out +=
        "# HELP moto_relay_keepalives_refused_total Keepalives the relay refused, by reason.\n"
        "# TYPE moto_relay_keepalives_refused_total counter\n";
    // Labels by KeepaliveRefusal value: index 2 is Unknown, so "unknown". The assertion below
    // catches a differing count but not a wrong order, so edit both lists together.
    static constexpr const char* kReasons[] = {"malformed", "role", "unknown", "address", "stale", "proof"};
    static_assert(std::size(kReasons) == static_cast<size_t>(KeepaliveRefusal::Count));
    for (size_t i = 0; i < std::size(kReasons); ++i)
        out += std::string("moto_relay_keepalives_refused_total{reason=\"") + kReasons[i] + "\"} " +
               std::to_string(relayKeepalivesRefused[i].load()) + "\n";
    return out;
}

}  // namespace services
