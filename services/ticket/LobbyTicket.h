#pragma once
// Lobby membership tickets. Every lobby has a random key that only its host holds; a member's
// ticket is HMAC-SHA256(key, lobbyId "|" playerId), written in unpadded URL-safe base64. The
// services hand each member its own ticket when it joins, so a host can tell, without asking the
// services, that a peer naming a lobby player really is that member. Keys and tickets are
// credentials: never log them.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace services {

constexpr size_t kLobbyKeyBytes = 32;
constexpr size_t kLobbyTicketChars = 43;  // 32 bytes in unpadded base64

// A fresh lobby key from the system's secure random source.
std::vector<uint8_t> NewLobbyKey();
// The ticket of `playerId` in `lobbyId` under `lobbyKey`; empty when the key is not 32 bytes.
std::string MakeLobbyTicket(const std::vector<uint8_t>& lobbyKey, std::string_view lobbyId,
                            std::string_view playerId);
// Whether `ticket` is the ticket of `playerId` in `lobbyId` (a constant-time comparison). False
// for a key that is not 32 bytes, so a host without its lobby's key admits no one.
bool VerifyLobbyTicket(const std::vector<uint8_t>& lobbyKey, std::string_view lobbyId,
                       std::string_view playerId, std::string_view ticket);

// Unpadded URL-safe base64, the form keys and tickets travel in; decoding fails on anything else.
std::string LobbyKeyToText(const std::vector<uint8_t>& key);
bool LobbyKeyFromText(std::string_view text, std::vector<uint8_t>& key);

}  // namespace services
