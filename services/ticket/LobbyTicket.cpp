/*
 * Signs and checks lobby membership with libsodium's HMAC-SHA256, and converts keys to and from
 * text. A check recomputes the ticket from the same key and ids and compares the two, so no ticket
 * has to be stored. Signing, key generation and decoding each pass through the one-time library
 * start first.
 */
#include "services/ticket/LobbyTicket.h"

#include <sodium.h>

#include <cstdlib>
#include <cstring>

namespace services {

namespace {

// The local static runs sodium_init once even when several threads arrive together; failure ends
// the process.
void Init() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) std::abort();
}

std::string Base64Url(const uint8_t* p, size_t n) {
    // The encoded length counts a terminating NUL: 32 bytes get 44 characters, which the resize
    // below cuts to 43.
    std::string out(sodium_base64_ENCODED_LEN(n, sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), p, n, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::strlen(out.c_str()));
    return out;
}

}  // namespace

std::vector<uint8_t> NewLobbyKey() {
    Init();
    std::vector<uint8_t> key(kLobbyKeyBytes);
    randombytes_buf(key.data(), key.size());
    return key;
}

std::string MakeLobbyTicket(const std::vector<uint8_t>& lobbyKey, std::string_view lobbyId,
                            std::string_view playerId) {
    if (lobbyKey.size() != kLobbyKeyBytes) return {};
    Init();
    uint8_t mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, lobbyKey.data(), lobbyKey.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const uint8_t*>(lobbyId.data()), lobbyId.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const uint8_t*>("|"), 1);
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const uint8_t*>(playerId.data()), playerId.size());
    crypto_auth_hmacsha256_final(&st, mac);
    std::string text = Base64Url(mac, sizeof mac);
    sodium_memzero(mac, sizeof mac);
    return text;
}

bool VerifyLobbyTicket(const std::vector<uint8_t>& lobbyKey, std::string_view lobbyId,
                       std::string_view playerId, std::string_view ticket) {
    // An id holding the separator could make two (lobby, player) pairs sign the same text.
    if (lobbyId.find('|') != std::string_view::npos || playerId.find('|') != std::string_view::npos)
        return false;
    const std::string expected = MakeLobbyTicket(lobbyKey, lobbyId, playerId);
    // A key of the wrong size gives an empty `expected`, which an empty `ticket` would otherwise
    // match.
    if (expected.empty() || ticket.size() != expected.size()) return false;
    return sodium_memcmp(expected.data(), ticket.data(), expected.size()) == 0;
}

std::string LobbyKeyToText(const std::vector<uint8_t>& key) {
    return Base64Url(key.data(), key.size());
}

bool LobbyKeyFromText(std::string_view text, std::vector<uint8_t>& key) {
    Init();
    std::vector<uint8_t> out(text.size() + 1);
    size_t len = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder stops at a foreign character and still returns 0, so
    // comparing `end` rejects trailing junk. On failure `key` is left unchanged.
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &len, &end,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size())
        return false;
    out.resize(len);
    key = std::move(out);
    return true;
}

}  // namespace services
