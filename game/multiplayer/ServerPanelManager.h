#pragma once
// One row of the lobby list: the lobby's name, "players/maximum", a fill indicator chosen from
// bands, and a platform badge (child 4 for other platforms, child 5 for iOS) read from the
// lobby's public "IOS" field. Pressing the row joins its lobby.
#include <vector>

#include "engine/core/Engine.h"
#include "game/multiplayer/PlayersIndicator.h"
#include "services/client/ServicesClient.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class ServerPanelManager : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> ServerName;   // carries the name label
    engine::Ref<engine::GameObject> PlayerCount;  // carries the count label
    engine::Ref<engine::ui::Text> Version;        // in the template; not written
    engine::Ref<engine::ui::Image> Indicator;
    std::vector<PlayersIndicator> Indicators;
    bool simulate = false;     // preview: recompute every frame with PlayerModifier as the fill
    float PlayerModifier = 0;  // preview fill fraction, 0..1
    services::Lobby lobby;     // set right after the row is made

    void Start() override;
    void Update() override;
    void Join();

    // The fill fraction of `players` of `maximum`; a maximum of 0 or less counts as full.
    static float Fill(int players, int maximum);
    // The last band that matches `f`, or null when none does.
    static const PlayersIndicator* BandFor(const std::vector<PlayersIndicator>& bands, float f);

private:
    void ShowBand(float f);
    void SetCount(const std::string& text);
};

}  // namespace game
