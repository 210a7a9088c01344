#pragma once
// The stored preferences of the game: every key, its kind and the default a read uses. Progress
// and choices live only here; each writer stores a value at the moment it changes. Code names a
// stored value only through these constants.
#include <string>

namespace game::prefkeys {

// float, 0: the player's money in reais (delivery rewards, workshop, phone game). Read and written
// only through game::Wallet.
inline constexpr const char* kMoney = "Money";
// int, 0: index of the bike ridden (garage select; read by the player spawner and the play scene).
inline constexpr const char* kIdBike = "IdBike";
// int, 0: index of the bike the garage shows when it opens.
inline constexpr const char* kSelected = "Selected";
// int, 0: "bikeUnlocked" + the bike index in decimal holds 1 once that bike is unlocked.
inline std::string BikeUnlocked(int bikeIndex) {
    return "bikeUnlocked" + std::to_string(bikeIndex);
}
// int, 0: how the play scene starts: 0 host online, 1 join online, 2 ride alone.
inline constexpr const char* kMode = "Mode";
// string, "": the lobby to join, and the lobby the player is in.
inline constexpr const char* kId = "ID";
// string, "Error.Name.null": the name typed for a hosted room.
inline constexpr const char* kLobbyName = "LobbyName";
inline constexpr const char* kLobbyNameDefault = "Error.Name.null";
// int, 5: the capacity typed for a hosted room.
inline constexpr const char* kLobbyMaxPlayers = "LobbyMaxPlayers";
inline constexpr int kLobbyMaxPlayersDefault = 5;
// string, "": the last connection error, in Portuguese; stored only.
inline constexpr const char* kError = "error";
// int, 0: 1 makes the menu show its outdated-version notice once.
inline constexpr const char* kMessage = "message";
// string, "Guest": the player's display name.
inline constexpr const char* kPlayerName = "playername";
inline constexpr const char* kPlayerNameDefault = "Guest";
// int, -1: the advertising consent answer: 0 accepted, 1 declined, -1 not asked yet.
inline constexpr const char* kNpa = "npa";
// string, "": the ad layer's consent form answer ("personalised" or "non-personalised"), kept
// for the consent service from one run to the next.
inline constexpr const char* kAdsConsent = "adsConsent";
// int, 1: the riding layout: 1 joystick steering, 0 arrow buttons.
inline constexpr const char* kJm = "jm";
inline constexpr int kJmDefault = 1;
// float, the settings' maximum render distance (1000): the camera's far clipping distance, m.
inline constexpr const char* kRenderDistance = "RenderDistance";
// string, "": the privacy-policy page, replacing the game's own (a setting; MOTO_PRIVACY_POLICY_URL
// wins over it).
inline constexpr const char* kPrivacyPolicyUrl = "privacyPolicyUrl";
// float, 0: the rider's longest wheelie, s (the riding screen's meter; shown on the menu).
inline constexpr const char* kBestWheelie = "BestWheelie";
// string, "": the workshop's progress as JSON, per bike: pieces bought, the piece shown in each
// group and the pieces' colours (game::OficinaSave).
inline constexpr const char* kOficina = "Oficina";
// string, "": a workshop progress text that could not be read, kept before it was replaced.
inline constexpr const char* kOficinaUnreadable = "OficinaIlegivel";

}  // namespace game::prefkeys
