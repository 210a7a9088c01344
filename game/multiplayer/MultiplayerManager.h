#pragma once
// The menu's online page: leaves lobbies an earlier game left this player in, lists the open
// lobbies newest first ten at a time (the next page loads when the list is scrolled to its
// end), checks the host form and hands over to the play scene to host or to join.
//
// The list says what happened: loading, no lobby open, or that the query failed (a failed next
// page can be asked for again by scrolling to the end once more). Paging ends when a page comes
// back without a continuation token.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "services/client/ServicesClient.h"

namespace engine::ui {
class Text;
}

namespace game {

class MultiplayerManager : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> ContentParent;  // the list's content; rows are its children
    engine::Template ServerPanelTemplate;           // one row, carrying a ServerPanelManager
    engine::Ref<engine::ui::Text> ServerName;       // the host form's lobby-name field, as displayed
    engine::Ref<engine::ui::Text> PlayerAmount;     // the host form's player count, as displayed
    engine::Ref<engine::GameObject> warning;        // shown when the host form is refused
    std::vector<services::Lobby> lobbies;           // the lobbies of the last page received
    services::QueryOptions queryOptions;
    std::optional<services::QueryResponse> response;
    engine::Ref<engine::GameObject> DesatualizadoMessage;  // the outdated-version notice
    bool refreshing = false;                               // a next page is loading
    engine::Ref<engine::ui::Text> status;  // what the list shows besides its rows (loading, empty, failed)

    static constexpr const char* kHiddenName = "Error.Name.null";
    static constexpr int kPageSize = 10;
    static constexpr int kMinLobbyName = 2, kMaxLobbyName = 12;  // characters, with the field's end mark
    static constexpr int kMinPlayers = 2, kMaxPlayers = 10;
    static constexpr float kNextPageWait = 1.2f;  // s of real time

    void Start() override;
    void Update() override;
    void Refresh();
    void Continue(float v);
    void Host();
    void Join(const std::string& lobby);
    // Joins a listed lobby whose host runs this game's version, or one that names none. A host of
    // another version would refuse this game's hello, so instead of trying: a newer host raises
    // the outdated-version notice (stored "message" = 1), an older one is named in the status line.
    void JoinLobby(const services::Lobby& lobby);
    // <0, 0 or >0 as version a is older than, equal to or newer than b, compared number by number
    // ("1.10.0" is newer than "1.9.2"); a part that is not a number compares as text.
    static int CompareVersions(std::string_view a, std::string_view b);

    // The lobby name to store for the field's displayed text, or nothing when it is refused:
    // 2 to 12 characters counting the field's invisible end mark (U+200B), each other than that
    // final mark a character from '0' to 'z'. The mark is not part of the stored name.
    static std::optional<std::string> AcceptLobbyName(std::string_view displayed);
    // The player count of the form's text: a decimal integer from kMinPlayers to kMaxPlayers.
    static std::optional<int> AcceptPlayerCount(std::string_view text);

private:
    engine::Routine LeaveStaleLobbies();
    engine::Routine RefreshRoutine(uint64_t generation);
    engine::Routine NextPage(uint64_t generation);
    void AddRows(const std::vector<services::Lobby>& results);
    void SetStatus(const std::string& text);
    uint64_t generation_ = 0;  // a newer Refresh makes older answers stale
    int rows_ = 0;
};

}  // namespace game
