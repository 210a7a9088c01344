/*
 * Converts control records to and from their byte form and proves who made them. Encode and Parse
 * mirror one another field by field, and Parse accepts only the size BodyLength gives, so a change
 * to a type's fields must be made in all three. Parse leaves the MAC unchecked: a receiver calls
 * Verify afterwards, which encodes the record again and compares MACs. The keys for this come from
 * the allocation's key through AuthKey, while PayloadKey derives a separate one for payloads.
 */
#include "net/transport/RelayWire.h"

#include <sodium.h>

#include <cstring>

namespace net::relay {

namespace {

// Encode picks a row by the value of Type and TypeOf casts the row number back, so swapping two
// rows changes the wire format without a compile error.
constexpr char kLetters[][2] = {{'H', 'L'}, {'C', 'H'}, {'B', 'D'}, {'O', 'K'},
                                {'E', 'R'}, {'G', 'N'}, {'K', 'A'}};
constexpr int kTypes = sizeof kLetters / sizeof kLetters[0];

// Body length after magic, letters, role and allocation id.
size_t BodyLength(Type t) {
    // The 16 is a nonce and the 32 a MAC. A bound has 16 + 2 + 32 = 50 bytes here, which makes a
    // 71-byte datagram with the 21 of kHead.
    switch (t) {
        case Type::Hello:
            return 1;
        case Type::Challenge:
        case Type::Bind:
            return 16 + 32;
        case Type::Bound:
            return 16 + 2 + 32;
        case Type::Refused:
            return 16 + 1 + 32;
        case Type::Gone:
            return 1 + 32;
        case Type::Keepalive:
            return 16 + 8 + 32;
    }
    return 0;
}

constexpr size_t kHead = 4 + 1 + 16;

bool Init() {
    // The static runs the initialisation once, even with several threads; sodium_init returns 1
    // when libsodium was already set up, hence >= 0.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

}  // namespace

std::optional<Type> TypeOf(std::span<const uint8_t> d) {
    if (!IsControl(d)) return std::nullopt;
    for (int i = 0; i < kTypes; ++i)
        if (d[2] == static_cast<uint8_t>(kLetters[i][0]) && d[3] == static_cast<uint8_t>(kLetters[i][1]))
            return static_cast<Type>(i);
    return std::nullopt;
}

std::optional<Control> Parse(std::span<const uint8_t> d) {
    if (d.size() < kHead) return std::nullopt;
    auto type = TypeOf(d);
    if (!type) return std::nullopt;
    Control c;
    c.type = *type;
    // The exact match keeps every fixed offset below inside the datagram and refuses trailing
    // bytes.
    if (d.size() != kHead + BodyLength(c.type)) return std::nullopt;
    if (d[4] != 'H' && d[4] != 'C') return std::nullopt;
    c.role = static_cast<Role>(d[4]);
    std::memcpy(c.allocation.data(), d.data() + 5, 16);
    const uint8_t* p = d.data() + kHead;
    switch (c.type) {
        case Type::Hello:
            c.version = p[0];
            return c;
        case Type::Challenge:
        case Type::Bind:
            std::memcpy(c.nonce.data(), p, 16);
            std::memcpy(c.mac.data(), p + 16, 32);
            return c;
        case Type::Bound:
            std::memcpy(c.nonce.data(), p, 16);
            // High byte first: 0x1E, 0x61 gives 0x1E61, port 7777.
            c.port = static_cast<uint16_t>(p[16] << 8 | p[17]);
            std::memcpy(c.mac.data(), p + 18, 32);
            return c;
        case Type::Refused:
            std::memcpy(c.nonce.data(), p, 16);
            // The code is not range-checked, so a switch over it needs a fallback for unknown
            // values.
            c.code = static_cast<Code>(p[16]);
            std::memcpy(c.mac.data(), p + 17, 32);
            return c;
        case Type::Gone:
            c.code = static_cast<Code>(p[0]);
            std::memcpy(c.mac.data(), p + 1, 32);
            return c;
        case Type::Keepalive:
            std::memcpy(c.nonce.data(), p, 16);
            // Relies on the counter starting at 0 in a new Control; each step moves the earlier
            // bytes up by eight bits.
            for (int i = 0; i < 8; ++i) c.counter = c.counter << 8 | p[16 + i];
            std::memcpy(c.mac.data(), p + 24, 32);
            return c;
    }
    return std::nullopt;
}

std::vector<uint8_t> Encode(const Control& c) {
    std::vector<uint8_t> out;
    out.reserve(kHead + BodyLength(c.type));
    const auto& l = kLetters[static_cast<int>(c.type)];
    out.insert(out.end(), {0xFF, 0xFF, static_cast<uint8_t>(l[0]), static_cast<uint8_t>(l[1]),
                           static_cast<uint8_t>(c.role)});
    out.insert(out.end(), c.allocation.begin(), c.allocation.end());
    switch (c.type) {
        case Type::Hello:
            out.push_back(c.version);
            break;
        case Type::Challenge:
        case Type::Bind:
            out.insert(out.end(), c.nonce.begin(), c.nonce.end());
            out.insert(out.end(), c.mac.begin(), c.mac.end());
            break;
        case Type::Bound:
            out.insert(out.end(), c.nonce.begin(), c.nonce.end());
            out.push_back(static_cast<uint8_t>(c.port >> 8));
            out.push_back(static_cast<uint8_t>(c.port & 0xFF));
            out.insert(out.end(), c.mac.begin(), c.mac.end());
            break;
        case Type::Refused:
            out.insert(out.end(), c.nonce.begin(), c.nonce.end());
            out.push_back(static_cast<uint8_t>(c.code));
            out.insert(out.end(), c.mac.begin(), c.mac.end());
            break;
        case Type::Gone:
            out.push_back(static_cast<uint8_t>(c.code));
            out.insert(out.end(), c.mac.begin(), c.mac.end());
            break;
        case Type::Keepalive:
            out.insert(out.end(), c.nonce.begin(), c.nonce.end());
            for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(c.counter >> (56 - 8 * i)));
            out.insert(out.end(), c.mac.begin(), c.mac.end());
            break;
    }
    return out;
}

// The subkey number and context differ from PayloadKey's, so holding this key does not reveal the
// payload key. Changing either breaks agreement with peers that still use the old values.
Key AuthKey(std::span<const uint8_t> allocationKey) {
    Init();
    Key k{};
    if (allocationKey.size() == crypto_kdf_KEYBYTES)
        crypto_kdf_derive_from_key(k.data(), k.size(), 1, "mrelauth", allocationKey.data());
    return k;
}

// The derived base keys a hash of the host's secret, so both ends need the same secret; an empty
// one leaves the result dependent on the allocation key alone.
Key PayloadKey(std::span<const uint8_t> allocationKey, std::span<const uint8_t> hostSecret) {
    Init();
    Key base{}, k{};
    if (allocationKey.size() == crypto_kdf_KEYBYTES)
        crypto_kdf_derive_from_key(base.data(), base.size(), 2, "mrelpayl", allocationKey.data());
    // Mixing in the host's secret keeps whoever runs the services from deriving this key.
    crypto_generichash(k.data(), k.size(), hostSecret.data(), hostSecret.size(), base.data(), base.size());
    sodium_memzero(base.data(), base.size());
    return k;
}

Mac Sign(const Key& authKey, std::span<const uint8_t> body) {
    Init();
    Mac m{};
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, authKey.data(), authKey.size());
    crypto_auth_hmacsha256_update(&st, body.data(), body.size());
    crypto_auth_hmacsha256_final(&st, m.data());
    return m;
}

std::vector<uint8_t> EncodeSigned(Control c, const Key& authKey) {
    std::vector<uint8_t> out = Encode(c);
    // Skips the 2 magic bytes and the 32 of the MAC field: a 77-byte keepalive has 43 bytes
    // signed. A hello must not come here, as it has no MAC field and its 22 bytes would make the
    // subtraction wrap.
    Mac m = Sign(authKey, std::span<const uint8_t>(out).subspan(2, out.size() - 2 - 32));
    std::memcpy(out.data() + out.size() - 32, m.data(), 32);
    return out;
}

bool Verify(const Control& c, const Key& authKey) {
    // A hello carries no MAC to compare, and is too short for the length computed below.
    if (c.type == Type::Hello) return false;
    std::vector<uint8_t> out = Encode(c);
    Mac m = Sign(authKey, std::span<const uint8_t>(out).subspan(2, out.size() - 2 - 32));
    // Compares in constant time, so the timing does not tell how many leading bytes matched.
    return sodium_memcmp(m.data(), c.mac.data(), 32) == 0;
}

}  // namespace net::relay
