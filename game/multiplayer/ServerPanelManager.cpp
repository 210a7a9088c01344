/*
 * Fills one row of the lobby list from its lobby when the row starts, so the lobby must be
 * assigned before Start runs. After that the row stays as it is unless simulate is set, in which
 * case Update redraws the band and the count from PlayerModifier every frame. Join hands the lobby
 * to the page it finds in the scene.
 */
#include "game/multiplayer/ServerPanelManager.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/multiplayer/MultiplayerManager.h"

using namespace engine;

namespace game {
namespace {

ui::Text* LabelOf(const Ref<GameObject>& go) {
    return go ? go->GetComponentInChildren<ui::Text>(true) : nullptr;
}

}  // namespace

float ServerPanelManager::Fill(int players, int maximum) {
    if (maximum <= 0) return 1;
    // Casting before dividing keeps the fraction: 3 of 4 gives 0.75, where integer division would
    // give 0.
    return static_cast<float>(players) / static_cast<float>(maximum);
}

const PlayersIndicator* ServerPanelManager::BandFor(const std::vector<PlayersIndicator>& bands, float f) {
    const PlayersIndicator* chosen = nullptr;
    for (const PlayersIndicator& b : bands)
        if (b.Matches(f)) chosen = &b;
    return chosen;
}

void ServerPanelManager::ShowBand(float f) {
    const PlayersIndicator* band = BandFor(Indicators, f);
    // With no matching band the indicator keeps the sprite and colour it already had.
    if (!band || !Indicator) return;
    Indicator->sprite = band->img.sprite;
    Indicator->color = band->img.color;
}

void ServerPanelManager::SetCount(const std::string& text) {
    if (ui::Text* t = LabelOf(PlayerCount)) t->text = text;
}

void ServerPanelManager::Start() {
    if (ui::Text* t = LabelOf(ServerName)) t->text = lobby.name;
    const int players = static_cast<int>(lobby.players.size());
    SetCount(Str(players, "/", lobby.maxPlayers));
    const float f = Fill(players, lobby.maxPlayers);
    Debug::Log(Str(f));
    ShowBand(f);
    auto ios = lobby.data.find("IOS");
    if (ios != lobby.data.end()) {
        // Badges are found by child index, so the order of the template's children matters;
        // without the field neither badge is activated.
        const int badge = ios->second.value == "true" ? 5 : 4;
        if (transform()->childCount() > badge) transform()->GetChild(badge)->gameObject()->SetActive(true);
    }
}

void ServerPanelManager::Update() {
    if (!simulate) return;
    ShowBand(PlayerModifier);
    // The preview shows the fraction as a count of the maximum.
    SetCount(Str(static_cast<int>(PlayerModifier * static_cast<float>(lobby.maxPlayers) + 0.5f), "/",
                 lobby.maxPlayers));
}

void ServerPanelManager::Join() {
    if (auto* page = FindObjectOfType<MultiplayerManager>())
        page->JoinLobby(lobby);
    else
        Debug::LogError("ServerPanelManager.Join: no MultiplayerManager in the scene");
}

}  // namespace game
