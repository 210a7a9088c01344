#pragma once
// Control datagrams of the relay data path, shared by the relay server and its peers.
//
// A control datagram starts with FF FF and two letters (an ENet datagram never starts with FF FF),
// then the sender's role, the allocation id and the fields of its type. Every datagram the relay
// sends is signed with the allocation's authentication key (HMAC-SHA256 over everything after
// the magic), so a stranger who fakes the relay's address cannot bind, refuse or end a session.
//
//   HL  hello      role alloc version                 peer  -> relay (unsigned)
//   CH  challenge  role alloc nonce mac               relay -> peer
//   BD  bind       role alloc nonce mac               peer  -> relay (proof of the key)
//   OK  bound      role alloc nonce port mac          relay -> peer (port: this connection's relay port)
//   ER  refused    role alloc nonce code mac          relay -> peer
//   GN  gone       role alloc code mac                relay -> peer (the allocation was released)
//   KA  keepalive  role alloc nonce counter mac       host  -> relay (the host is still there)
//
// Datagrams get lost, so peers send a hello or bind again until it is answered: while a challenge is
// open (seconds), a hello from the same address gets that challenge again, and the bind it took,
// sent again from the same address, gets the same bound again without binding anything anew.
//
// A keepalive names the binding it belongs to by the nonce that bound it, and carries a counter
// (8 bytes, big-endian) that grows with every keepalive of that binding: the relay takes only a
// counter above the last one it took, so a captured keepalive cannot be sent again, and one from
// an earlier binding names a nonce that no longer counts. A relay that does not know the type
// drops it like any control datagram it cannot parse.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace net::relay {

using AllocationId = std::array<uint8_t, 16>;
using Nonce = std::array<uint8_t, 16>;
using Mac = std::array<uint8_t, 32>;
using Key = std::array<uint8_t, 32>;

constexpr uint8_t kVersion = 1;

// New types go at the end: the values are indices into the table of letters.
enum class Type : uint8_t { Hello, Challenge, Bind, Bound, Refused, Gone, Keepalive };
enum class Role : uint8_t { Host = 'H', Client = 'C' };

enum class Code : uint8_t {
    None = 0,
    BadProof = 1,  // the bind's HMAC did not match
    UnknownAllocation = 2,
    Full = 3,       // every connection of the allocation is in use
    NoHost = 4,     // a client tried to bind before the host
    Idle = 5,       // released: no traffic
    HostAlone = 6,  // released: the host stayed alone too long
    Stopped = 7,    // the relay is shutting down
};

struct Control {
    Type type = Type::Hello;
    Role role = Role::Host;
    AllocationId allocation{};
    uint8_t version = kVersion;
    Nonce nonce{};
    uint16_t port = 0;
    Code code = Code::None;
    uint64_t counter = 0;  // keepalive only
    Mac mac{};
};

// True when the datagram is a relay control datagram (whether or not it parses).
inline bool IsControl(std::span<const uint8_t> d) {
    return d.size() >= 4 && d[0] == 0xFF && d[1] == 0xFF;
}

// The type its two letters name, whatever its length; nothing when the letters name no type.
std::optional<Type> TypeOf(std::span<const uint8_t> datagram);

// Exact lengths per type; anything else is refused.
std::optional<Control> Parse(std::span<const uint8_t> datagram);
std::vector<uint8_t> Encode(const Control& c);

// Keys derived from an allocation's key: the relay holds only the authentication key.
Key AuthKey(std::span<const uint8_t> allocationKey);
Key PayloadKey(std::span<const uint8_t> allocationKey, std::span<const uint8_t> hostSecret);

// The MAC of an encoded control datagram (everything between the magic and the MAC field).
Mac Sign(const Key& authKey, std::span<const uint8_t> encodedWithoutMac);
// Fills in c.mac and returns the signed datagram.
std::vector<uint8_t> EncodeSigned(Control c, const Key& authKey);
// Checks the MAC of a parsed datagram (the encoding is canonical, so re-encoding reproduces it).
bool Verify(const Control& c, const Key& authKey);

}  // namespace net::relay
