/*
 * Runs the lobby page: it lists lobbies, checks the host form and passes the player's choice to
 * the play scene through PlayerPrefs. Start launches a coroutine that waits for the sign-in,
 * leaves lobbies the player is still in and then calls Refresh. Refresh begins a new list and
 * NextPage extends it; both work on queryOptions, response and lobbies. generation_ ties each of
 * these coroutines to its list, so after a wait one with an outdated number must stop before
 * touching that shared state.
 */
#include "game/multiplayer/MultiplayerManager.h"

#include <charconv>
#include <optional>

#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/Text.h"
#include "game/multiplayer/RelayConnector.h"
#include "game/multiplayer/ServerPanelManager.h"
#include "game/multiplayer/ServicesPoll.h"
#include "game/player/PrefKeys.h"

using namespace engine;

namespace game {
namespace {

constexpr int kPlayScene = 2;
constexpr uint32_t kEndMark = 0x200B;  // the zero-width space the name field's label ends with
constexpr float kSignInWait = 15;      // s of real time the page waits for the sign-in

// Decodes the characters of well-formed UTF-8; false for malformed text.
bool Characters(std::string_view s, std::vector<uint32_t>& out) {
    size_t i = 0;
    while (i < s.size()) {
        // The high bits of the lead byte give the length: 0xC3 matches 110xxxxx and starts a
        // two-byte character. A continuation byte in this place gets length 0 and is refused.
        const auto c = static_cast<uint8_t>(s[i]);
        size_t len = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
        if (len == 0 || s.size() - i < len) return false;
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len; ++k) {
            const auto b = static_cast<uint8_t>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (b & 0x3F);
        }
        // Smallest code point allowed per length. C0 80 decodes to 0, below 0x80, and is refused
        // as overlong; surrogates and values above 0x10FFFF are refused as well.
        static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += len;
    }
    return true;
}

}  // namespace

// The limits count characters, not bytes, and the end mark counts too: "abc" with the mark is 6
// bytes, is checked as 4 characters and comes back as "abc".
std::optional<std::string> MultiplayerManager::AcceptLobbyName(std::string_view displayed) {
    std::vector<uint32_t> chars;
    if (!Characters(displayed, chars)) return std::nullopt;
    const int count = static_cast<int>(chars.size());
    if (count < kMinLobbyName || count > kMaxLobbyName) return std::nullopt;
    size_t end = chars.size();
    if (chars.back() == kEndMark) --end;
    // This is a plain code point range: besides digits and letters it admits the signs between
    // them, such as ':' and '_', and refuses the space and '-'.
    for (size_t i = 0; i < end; ++i)
        if (chars[i] < '0' || chars[i] > 'z') return std::nullopt;
    if (end == 0) return std::nullopt;
    std::string_view name = displayed;
    if (end != chars.size()) name.remove_suffix(3);  // U+200B is three bytes
    return std::string(name);
}

std::optional<int> MultiplayerManager::AcceptPlayerCount(std::string_view text) {
    int n = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // from_chars stops at the first character it cannot use, so the end pointer is compared as
    // well: "4x" parses as 4 but is refused.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    if (n < kMinPlayers || n > kMaxPlayers) return std::nullopt;
    return n;
}

void MultiplayerManager::Start() {
    ServicesPoll::Use();
    StartCoroutine(LeaveStaleLobbies());
}

Routine MultiplayerManager::LeaveStaleLobbies() {
    services::ServicesClient& client = ServicesPoll::Use();
    // The scene's sign-in runs at the same time: the lobby service answers only signed-in players.
    SetStatus("Conectando ao servidor...");
    const double until = Time::unscaledTime() + kSignInWait;
    // The deadline runs on unscaled time, so a paused or slowed game clock does not stretch the
    // wait.
    co_await WaitUntil([&client, &until] { return client.IsSignedIn() || Time::unscaledTime() > until; });
    if (!client.IsSignedIn()) {
        SetStatus("Sem conexão com o servidor online.");
        co_return;
    }
    auto joined = client.GetJoinedLobbies();
    co_await WaitUntil([&joined] { return joined.done(); });
    if (joined.failed()) {
        Debug::LogError(Str("Could not ask for the lobbies this player is in: ", joined.error().message));
    } else {
        // Removals run one after another. A failed one is logged and the next still runs, and the
        // list is refreshed afterwards either way.
        for (const std::string& id : joined.value()) {
            auto removed = client.RemovePlayer(id, client.PlayerId());
            co_await WaitUntil([&removed] { return removed.done(); });
            if (removed.failed())
                Debug::LogError(Str("Could not leave lobby ", id, ": ", removed.error().message));
        }
    }
    Refresh();
}

void MultiplayerManager::Update() {
    if (PlayerPrefs::GetInt(prefkeys::kMessage, 0) == 1) {
        // Cleared before the panel opens, so one request from JoinLobby shows the message once.
        PlayerPrefs::SetInt(prefkeys::kMessage, 0);
        if (DesatualizadoMessage) DesatualizadoMessage->SetActive(true);
    }
}

void MultiplayerManager::SetStatus(const std::string& text) {
    if (!status) return;
    status->text = text;
    status->gameObject()->SetActive(!text.empty());
}

void MultiplayerManager::Refresh() {
    if (!ServicesPoll::Use().IsSignedIn()) {
        SetStatus("Sem conexão com o servidor online.");
        return;
    }
    // Raising the number here makes an older RefreshRoutine or NextPage give up after its current
    // wait.
    StartCoroutine(RefreshRoutine(++generation_));
}

Routine MultiplayerManager::RefreshRoutine(uint64_t generation) {
    services::ServicesClient& client = ServicesPoll::Use();
    // Runs from the last child to the first, so removing one does not shift the indices still to
    // visit.
    if (ContentParent)
        for (int i = ContentParent->transform()->childCount() - 1; i >= 0; --i)
            Destroy(ContentParent->transform()->GetChild(i)->gameObject());
    rows_ = 0;
    // A NextPage overtaken by this refresh returns without clearing the flag, and Continue would
    // then stay blocked.
    refreshing = false;
    SetStatus("Carregando salas...");
    queryOptions = services::QueryOptions{};
    queryOptions.count = kPageSize;
    queryOptions.skip = 0;
    queryOptions.sampleResults = false;
    // Greater than -1 also lets through lobbies with no free slot.
    queryOptions.filters = {{"availableSlots", "GT", "-1"}};
    queryOptions.order = {{"created", false}};
    auto query = client.QueryLobbies(queryOptions);
    co_await WaitUntil([&query] { return query.done(); });
    if (generation != generation_) co_return;  // a newer Refresh owns the list
    if (query.failed()) {
        Debug::LogError(Str("The lobby query failed: ", query.error().message));
        response.reset();
        lobbies.clear();
        SetStatus("Não foi possível buscar as salas: " + query.error().message);
        co_return;
    }
    response = query.value();
    lobbies = response->results;
    AddRows(lobbies);
    SetStatus(rows_ == 0 ? "Nenhuma sala aberta. Crie a sua!" : "");
}

void MultiplayerManager::AddRows(const std::vector<services::Lobby>& results) {
    if (!ContentParent || !ServerPanelTemplate) return;
    for (const services::Lobby& l : results) {
        // Lobbies without a name, or with the name a host gets when it stored none, are not listed.
        if (l.name.empty() || l.name == kHiddenName) continue;
        GameObject* row = Instantiate(ServerPanelTemplate, ContentParent->transform());
        row->name = ServerPanelTemplate.name + ":" + l.name;  // scripts tap a row by its lobby's name
        if (auto* panel = row->GetComponent<ServerPanelManager>()) panel->lobby = l;
        ++rows_;
    }
}

void MultiplayerManager::Continue(float v) {
    // Only a v of 0.1 or less asks for more. The refreshing flag keeps repeated calls from
    // starting a second page request while one is pending.
    if (!response || v > 0.1f || refreshing || lobbies.empty()) return;
    // Without a continuation token there is nothing after the last page.
    if (response->continuationToken.empty()) return;
    Debug::Log(Str(v));
    refreshing = true;
    // Passes the current number without raising it, because a further page belongs to the same
    // list.
    StartCoroutine(NextPage(generation_));
}

Routine MultiplayerManager::NextPage(uint64_t generation) {
    services::ServicesClient& client = ServicesPoll::Use();
    co_await WaitForSecondsRealtime(kNextPageWait);
    // A refresh during the pause may have replaced the list or, on failure, reset response, so
    // both are tested before the token is read.
    if (generation != generation_ || !response) co_return;
    queryOptions.continuationToken = response->continuationToken;
    Debug::Log(queryOptions.continuationToken);
    auto query = client.QueryLobbies(queryOptions);
    Debug::Log("Completing");
    co_await WaitUntil([&query] { return query.done(); });
    Debug::Log("Complete");
    if (generation != generation_) co_return;
    // Cleared ahead of the failure test so that Continue can run again. response is unchanged on
    // failure and still holds the token for this page.
    refreshing = false;
    if (query.failed()) {
        // The same page is asked for again at the next scroll to the end.
        Debug::LogError(Str("The next page of lobbies failed: ", query.error().message));
        SetStatus("Não foi possível carregar mais salas: " + query.error().message);
        co_return;
    }
    response = query.value();
    lobbies = response->results;
    AddRows(lobbies);
    // rows_ counts over all pages of the list, so a page with nothing to show does not bring up
    // the empty message while earlier rows stand.
    SetStatus(rows_ == 0 ? "Nenhuma sala aberta. Crie a sua!" : "");
}

// Both fields are checked before anything is stored, so a refused form leaves the earlier
// preferences as they were.
void MultiplayerManager::Host() {
    const std::string displayed = ServerName ? ServerName->text : std::string();
    std::optional<std::string> name = AcceptLobbyName(displayed);
    if (!name) {
        if (warning) warning->SetActive(true);
        return;
    }
    const std::string countText = PlayerAmount ? PlayerAmount->text : std::string();
    std::optional<int> players = AcceptPlayerCount(countText);
    if (!players) {
        Debug::LogError(Str("Host: the player count '", countText, "' is not a whole number from ",
                            kMinPlayers, " to ", kMaxPlayers, "; nothing stored"));
        if (warning) warning->SetActive(true);
        return;
    }
    // Mode 0 marks hosting and Join stores 1. The values are written before the scene is loaded,
    // so the play scene can read them from its start.
    PlayerPrefs::SetInt(prefkeys::kMode, 0);
    PlayerPrefs::SetString(prefkeys::kLobbyName, *name);
    PlayerPrefs::SetInt(prefkeys::kLobbyMaxPlayers, *players);
    SceneManager::LoadScene(kPlayScene);
}

// Compares dot-separated parts as numbers and returns -1, 0 or 1. "1.10" is above "1.9" because 10
// > 9, and "1.2" equals "1.2.0" because a missing part counts as 0.
int MultiplayerManager::CompareVersions(std::string_view a, std::string_view b) {
    auto next = [](std::string_view& s) {
        size_t dot = s.find('.');
        std::string_view part = s.substr(0, dot);
        s = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
        return part;
    };
    auto number = [](std::string_view p) -> std::optional<unsigned long long> {
        // 18 digits stay below 10^18, which fits in 64 bits, so n cannot overflow.
        if (p.empty() || p.size() > 18) return std::nullopt;
        unsigned long long n = 0;
        for (char c : p) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + static_cast<unsigned>(c - '0');
        }
        return n;
    };
    while (!a.empty() || !b.empty()) {
        std::string_view pa = next(a), pb = next(b);
        auto na = number(pa.empty() ? "0" : pa), nb = number(pb.empty() ? "0" : pb);
        // If either part is not a plain number, such as "3b", the pair is compared as text; equal
        // parts move on to the next pair.
        if (na && nb) {
            if (*na != *nb) return *na < *nb ? -1 : 1;
        } else if (int c = pa.compare(pb); c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

void MultiplayerManager::JoinLobby(const services::Lobby& lobby) {
    auto version = lobby.data.find("VERSION");
    const std::string ours = RelayConnector::AppVersion();
    // A lobby without a VERSION entry is joined as if it matched. Otherwise the texts must be
    // identical, so "1.2" and "1.2.0" do not join although CompareVersions calls them equal.
    if (version == lobby.data.end() || version->second.value == ours) return Join(lobby.id);
    const std::string& theirs = version->second.value;
    Debug::LogWarning(Str("Not joining lobby ", lobby.id, ": its host runs version ", theirs, ", this game ", ours));
    // A newer host sets the flag that Update answers by opening DesatualizadoMessage; in the
    // remaining cases the status line names the lobby.
    if (CompareVersions(theirs, ours) > 0) PlayerPrefs::SetInt(prefkeys::kMessage, 1);
    else SetStatus(Str("A sala ", lobby.name, " usa uma versão antiga do jogo."));
}

void MultiplayerManager::Join(const std::string& lobby) {
    PlayerPrefs::SetInt(prefkeys::kMode, 1);
    Debug::Log(Str("LobbyCode: ", lobby));
    PlayerPrefs::SetString(prefkeys::kId, lobby);
    SceneManager::LoadScene(kPlayScene);
}

}  // namespace game
