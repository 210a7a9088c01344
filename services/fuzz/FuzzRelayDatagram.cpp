// Fuzzes the relay's control-datagram parser: whatever parses must encode back to the same
// bytes (the MAC check relies on that), and checking a MAC never crashes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/transport/RelayWire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> d(data, size);
    auto c = net::relay::Parse(d);
    if (!c) return 0;
    if (!net::relay::IsControl(d)) std::abort();
    std::vector<uint8_t> again = net::relay::Encode(*c);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
    static const net::relay::Key key = [] {
        std::vector<uint8_t> k(32, 9);
        return net::relay::AuthKey(k);
    }();
    (void)net::relay::Verify(*c, key);
    return 0;
}
