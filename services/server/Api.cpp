/*
 * Answers one API request at a time: anonymous sign-in, lobbies, and relay allocations with their
 * join codes. Handle calls Route, which checks body size, splits the path, serves the few routes
 * that need no player, then checks the session token and rate limit before the rest. Input helpers
 * refuse bad fields by throwing Fail, which Handle turns into an error answer. Sessions live in
 * signed tokens rather than in the store; lobbies, allocations and rate counts go through store_.
 * Lobby queries also share a short-lived cache guarded by cacheMutex_, and their continuation
 * tokens are written by TokenOf and read back by PositionOf.
 */
#include "services/server/Api.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>
#include <random>

#include "services/ticket/LobbyTicket.h"

namespace services {

using nlohmann::json;

namespace {

// Join codes: no 0/O, 1/I/L, so a code read aloud or off a screen cannot be mistaken.
constexpr char kCodeAlphabet[] = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
// The join route accepts codes of 6 to 8 characters, so a length outside that range would produce
// codes it refuses. With 31 letters and digits to draw from, 8 places give 31^8, about 8.5e11,
// codes.
constexpr int kCodeLength = 8;

// Two digits per byte, so RandomHex(12) gives the 24 characters that IsHex(id, 24) demands of
// player and lobby ids, and RandomHex(16) the 32 of an allocation id. Changing a length here means
// changing the matching check.
std::string RandomHex(size_t bytes) {
    std::vector<uint8_t> b(bytes);
    randombytes_buf(b.data(), b.size());
    // sodium_bin2hex also writes a terminating zero, hence the extra byte, which the resize below
    // cuts off again.
    std::string out(bytes * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), b.data(), b.size());
    out.resize(bytes * 2);
    return out;
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string out(n * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), p, n);
    out.resize(n * 2);
    return out;
}

std::string Base64(const uint8_t* p, size_t n, int variant) {
    // The length macro counts the terminating zero, so the string is cut back to its text
    // afterwards; otherwise the zero would end up inside tokens and JSON.
    std::string out(sodium_base64_ENCODED_LEN(n, variant), '\0');
    sodium_bin2base64(out.data(), out.size(), p, n, variant);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Leaves out untouched on failure. Decoded data is never longer than its text, so the buffer
// always suffices, and the extra byte keeps it non-empty for empty input.
bool FromBase64Url(const std::string& text, std::string& out) {
    std::vector<uint8_t> b(text.size() + 1);
    size_t len = 0;
    // With no end pointer passed, libsodium fails on trailing characters it cannot decode instead
    // of stopping early, so the whole text must be valid.
    if (sodium_base642bin(b.data(), b.size(), text.data(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0)
        return false;
    out.assign(reinterpret_cast<char*>(b.data()), len);
    return true;
}

// Upper case is refused, matching the lower case that sodium_bin2hex writes, so an id has just one
// accepted spelling.
bool IsHex(const std::string& s, size_t len) {
    return s.size() == len && std::all_of(s.begin(), s.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Thrown by the parsing helpers and by Route to leave from any depth with a client error. It does
// not derive from std::exception, so Handle needs its own catch for it.
struct Fail {
    int status;
    std::string code;
    std::string message;
};

// Every refusal has the same shape, for example {"error":{"code":"not_found","message":"no such
// resource"}}. Clients can branch on code while message stays free text.
ApiResponse Error(int status, const std::string& code, const std::string& message) {
    ApiResponse r;
    r.status = status;
    r.body = json{{"error", {{"code", code}, {"message", message}}}}.dump();
    return r;
}

ApiResponse Json(int status, const json& j) {
    ApiResponse r;
    r.status = status;
    r.body = j.dump();
    return r;
}

// Parses a request body that must be a JSON object; an empty body reads as {}.
json Body(const std::string& text) {
    if (text.empty()) return json::object();
    // With exceptions switched off, a syntax error comes back as a discarded value and becomes a
    // 400. A throwing parse would reach Handle as a std::exception and be answered with 500.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) throw Fail{400, "invalid_json", "the body is not valid JSON"};
    if (!j.is_object()) throw Fail{400, "invalid_body", "the body must be a JSON object"};
    return j;
}

// Reads an integer in lo..hi, both ends included. An explicit null counts as absent, and absent
// means the fallback or, without one, a 400. The contains test must come first, because indexing a
// const json with a missing key is undefined.
int IntField(const json& j, const char* name, int lo, int hi, std::optional<int> fallback) {
    if (!j.contains(name) || j[name].is_null()) {
        if (fallback) return *fallback;
        throw Fail{400, "invalid_body", std::string("'") + name + "' is required"};
    }
    const json& v = j[name];
    // A number written as 5.0 is a float to the parser and is refused, not rounded.
    if (!v.is_number_integer())
        throw Fail{400, "invalid_body", std::string("'") + name + "' must be an integer"};
    // The range is tested on 64 bits before narrowing, so a value such as 4294967297 is refused
    // rather than wrapped to 1.
    int64_t x = v.get<int64_t>();
    if (x < lo || x > hi)
        throw Fail{400, "invalid_body",
                   std::string("'") + name + "' must be between " + std::to_string(lo) + " and " +
                       std::to_string(hi)};
    return static_cast<int>(x);
}

// Absent and null both give the fallback; 0, 1 and "true" are refused, not converted.
bool BoolField(const json& j, const char* name, bool fallback) {
    if (!j.contains(name) || j[name].is_null()) return fallback;
    if (!j[name].is_boolean())
        throw Fail{400, "invalid_body", std::string("'") + name + "' must be true or false"};
    return j[name].get<bool>();
}

// The limits count bytes of UTF-8, not characters, so a two-byte letter such as é uses up two.
// Null counts as absent, but an empty string is a present value and must pass minLen.
std::string StringField(const json& j, const char* name, size_t minLen, size_t maxLen,
                        std::optional<std::string> fallback) {
    if (!j.contains(name) || j[name].is_null()) {
        if (fallback) return *fallback;
        throw Fail{400, "invalid_body", std::string("'") + name + "' is required"};
    }
    if (!j[name].is_string()) throw Fail{400, "invalid_body", std::string("'") + name + "' must be a string"};
    std::string s = j[name].get<std::string>();
    if (s.size() < minLen || s.size() > maxLen)
        throw Fail{400, "invalid_body",
                   std::string("'") + name + "' must be " + std::to_string(minLen) + " to " +
                       std::to_string(maxLen) + " bytes"};
    return s;
}

// ---- lobby queries ----

enum class Field { AvailableSlots, MaxPlayers, Name, Created, LastUpdated };

// The accepted names must stay the mirror of FieldName: TokenOf writes that function's names into
// tokens and PositionOf compares against them. On false, f is left unset.
bool FieldOf(const std::string& s, Field& f) {
    if (s == "availableSlots")
        f = Field::AvailableSlots;
    else if (s == "maxPlayers")
        f = Field::MaxPlayers;
    else if (s == "name")
        f = Field::Name;
    else if (s == "created")
        f = Field::Created;
    else if (s == "lastUpdated")
        f = Field::LastUpdated;
    else
        return false;
    return true;
}

const char* FieldName(Field f) {
    switch (f) {
        case Field::AvailableSlots:
            return "availableSlots";
        case Field::MaxPlayers:
            return "maxPlayers";
        case Field::Name:
            return "name";
        case Field::Created:
            return "created";
        case Field::LastUpdated:
            return "lastUpdated";
    }
    return "";
}

// The player count is cast to a signed type before subtracting, since an unsigned difference would
// wrap. A lobby with maxPlayers 4 and 5 players gives 0, not -1.
int64_t AvailableSlots(const LobbyRecord& l) {
    return std::max<int64_t>(0, l.maxPlayers - static_cast<int64_t>(l.players.size()));
}

// The value used to filter and order by any field but the name. Name has no number and yields 0,
// so callers branch on it beforehand.
int64_t Number(const LobbyRecord& l, Field f) {
    switch (f) {
        case Field::AvailableSlots:
            return AvailableSlots(l);
        case Field::MaxPlayers:
            return l.maxPlayers;
        case Field::Created:
            return l.createdMs;
        case Field::LastUpdated:
            return l.lastUpdatedMs;
        case Field::Name:
            break;
    }
    return 0;
}

// Accepts a whole number or a UTC time and gives one int64 for both, so a created filter can be
// written as milliseconds or as a date. On false, out is unchanged.
bool ParseTimeOrNumber(const std::string& s, int64_t& out) {
    if (s.empty() || s.size() > 40) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    // At most 18 digits are taken, which always fit an int64, so stoll cannot throw. A lone "-"
    // has no digits after it and falls through to the date form, which refuses it.
    if (i < s.size() && std::all_of(s.begin() + i, s.end(), ::isdigit) && s.size() - i <= 18) {
        out = std::stoll(s);
        return true;
    }
    int y, mo, d, h, mi, se, ms = 0;
    // Six fields are enough, so the milliseconds are optional: "1970-01-02T00:00:01Z" stops
    // matching at the dot and leaves ms at 0.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &y, &mo, &d, &h, &mi, &se, &ms) < 6)
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60 || ms < 0) return false;
    std::tm tm{};
    // struct tm counts years from 1900 and months from 0, unlike the text.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = se;
    // timegm reads the fields as UTC, where mktime would apply the server's time zone.
    // "1970-01-02T00:00:01.250Z" is 86401 seconds, so out becomes 86401250.
    out = static_cast<int64_t>(timegm(&tm)) * 1000 + ms;
    return true;
}

// One condition of a query; a lobby must meet all of them. Text is compared for the name and
// number for every other field, so number has to be parsed before Match is called.
struct Filter {
    Field field;
    std::string op;
    int64_t number = 0;
    std::string text;
    bool Match(const LobbyRecord& l) const {
        // A three-way result, negative, zero or positive, which lets the six comparison operators
        // share one path for names and numbers. Names compare byte by byte, so case matters.
        int c;
        if (field == Field::Name) {
            // An empty text is found in every name. The query route refuses CONTAINS on other
            // fields, so this operator never reaches the comparisons below.
            if (op == "CONTAINS") return l.name.find(text) != std::string::npos;
            c = l.name.compare(text);
        } else {
            int64_t v = Number(l, field);
            c = v < number ? -1 : v > number ? 1 : 0;
        }
        if (op == "EQ") return c == 0;
        if (op == "NE") return c != 0;
        if (op == "LT") return c < 0;
        if (op == "LE") return c <= 0;
        if (op == "GT") return c > 0;
        return c >= 0;  // GE
    }
};

struct Order {
    Field field;
    bool asc;
};

// Strict "a comes before b": the order keys, then the id, so every lobby has one place.
bool Before(const std::vector<Order>& order, const LobbyRecord& a, const LobbyRecord& b) {
    // The first key that differs decides and later ones are not looked at. With order maxPlayers
    // descending, 8 players comes before 4; two lobbies with 8 fall through to the smaller id.
    // Paging needs this total order, or ties could be repeated or lost between pages.
    for (const auto& o : order) {
        int c;
        if (o.field == Field::Name) {
            c = a.name.compare(b.name);
        } else {
            int64_t x = Number(a, o.field), y = Number(b, o.field);
            c = x < y ? -1 : x > y ? 1 : 0;
        }
        if (c != 0) return o.asc ? c < 0 : c > 0;
    }
    return a.id < b.id;
}

// A continuation token names the position after the last lobby returned (its order keys and
// id), not an offset, so pages stay stable while lobbies come and go.
std::string TokenOf(const std::vector<Order>& order, const LobbyRecord& last) {
    json keys = json::array();
    for (const auto& o : order) {
        if (o.field == Field::Name)
            keys.push_back(last.name);
        else
            keys.push_back(Number(last, o.field));
    }
    json fields = json::array();
    // Each key is stored with its direction, such as "created-", so PositionOf can refuse a token
    // made for another order. For the default order the text looks like
    // {"id":"ab","k":[5000],"o":["created-"]} before encoding.
    for (const auto& o : order) fields.push_back(std::string(FieldName(o.field)) + (o.asc ? "+" : "-"));
    std::string text = json{{"o", fields}, {"k", keys}, {"id", last.id}}.dump();
    return Base64(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                  sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

// Rebuilds the token's position as a LobbyRecord holding just the id and the ordered fields, so
// that Before can compare it with real lobbies. Filters are not part of the token: a client has to
// send the same ones again for its pages to line up.
LobbyRecord PositionOf(const std::vector<Order>& order, const std::string& token) {
    // Every malformed or mismatched token gets this one answer, whichever check it fails.
    const Fail bad{400, "invalid_continuation_token", "the continuation token is not one this query gave"};
    std::string text;
    if (token.size() > 2048 || !FromBase64Url(token, text)) throw bad;
    json j = json::parse(text, nullptr, false);
    // Both arrays must be exactly as long as the order, which is what makes indexing them by i
    // below valid.
    if (j.is_discarded() || !j.is_object() || !j.contains("o") || !j.contains("k") || !j.contains("id") ||
        !j["o"].is_array() || !j["k"].is_array() || !j["id"].is_string() || j["o"].size() != order.size() ||
        j["k"].size() != order.size())
        throw bad;
    LobbyRecord p;
    p.id = j["id"].get<std::string>();
    for (size_t i = 0; i < order.size(); ++i) {
        const json& f = j["o"][i];
        const json& k = j["k"][i];
        if (!f.is_string() ||
            f.get<std::string>() != std::string(FieldName(order[i].field)) + (order[i].asc ? "+" : "-"))
            throw bad;
        switch (order[i].field) {
            case Field::Name:
                if (!k.is_string()) throw bad;
                p.name = k.get<std::string>();
                break;
            case Field::AvailableSlots:
            case Field::MaxPlayers:
                // Stand-ins that give the same numbers back.
                if (!k.is_number_integer()) throw bad;
                // availableSlots is computed, not stored, so it is set through maxPlayers: with no
                // players, a key of 3 becomes maxPlayers 3 and AvailableSlots gives 3 again.
                if (order[i].field == Field::MaxPlayers)
                    p.maxPlayers = static_cast<int>(k.get<int64_t>());
                else
                    p.maxPlayers = static_cast<int>(k.get<int64_t>()) + static_cast<int>(p.players.size());
                break;
            case Field::Created:
                if (!k.is_number_integer()) throw bad;
                p.createdMs = k.get<int64_t>();
                break;
            case Field::LastUpdated:
                if (!k.is_number_integer()) throw bad;
                p.lastUpdatedMs = k.get<int64_t>();
                break;
        }
    }
    // availableSlots and maxPlayers both read maxPlayers; ordering by both at once is refused below.
    return p;
}

}  // namespace

// ---- tokens ----

std::string MakeToken(const std::array<uint8_t, 32>& secret, const std::string& playerId, int64_t expiresMs) {
    // The signed text is the id and the expiry, so neither can change without a new signature.
    // With a 13-digit expiry the token has 24 + 1 + 13 + 1 + 43 = 82 characters.
    std::string body = playerId + "." + std::to_string(expiresMs);
    uint8_t mac[crypto_auth_hmacsha256_BYTES];
    crypto_auth_hmacsha256_state st;
    crypto_auth_hmacsha256_init(&st, secret.data(), secret.size());
    crypto_auth_hmacsha256_update(&st, reinterpret_cast<const uint8_t*>(body.data()), body.size());
    crypto_auth_hmacsha256_final(&st, mac);
    return body + "." + Base64(mac, sizeof mac, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
}

// Splits the token at its first two dots, checks the id and expiry, then rebuilds the whole token
// with MakeToken and compares. Any change to MakeToken's format therefore has to fit this parsing
// too. playerId is written on success alone.
bool CheckToken(const std::array<uint8_t, 32>& secret, const std::string& token, int64_t nowMs,
                std::string& playerId) {
    if (token.size() > 256) return false;
    auto a = token.find('.');
    auto b = a == std::string::npos ? a : token.find('.', a + 1);
    if (b == std::string::npos) return false;
    std::string id = token.substr(0, a), exp = token.substr(a + 1, b - a - 1);
    // The 18-digit limit keeps stoll below from overflowing, which would throw and turn a bad
    // token into a 500 instead of a 401.
    if (!IsHex(id, 24) || exp.empty() || exp.size() > 18 || !std::all_of(exp.begin(), exp.end(), ::isdigit))
        return false;
    std::string expected = MakeToken(secret, id, std::stoll(exp));
    // sodium_memcmp takes the same time wherever the bytes differ, so timing does not tell how
    // much of a signature was right; it needs equal lengths, hence the size test. An expiry with
    // leading zeros fails here, as the rebuilt token is shorter.
    if (expected.size() != token.size() || sodium_memcmp(expected.data(), token.data(), token.size()) != 0)
        return false;
    // A token is already expired at the exact millisecond it names.
    if (std::stoll(exp) <= nowMs) return false;
    playerId = id;
    return true;
}

// ---- the API ----

struct Api::Caller {
    std::string playerId;
};

Api::Api(Store& store, ApiConfig config, Clock& clock, Metrics& metrics)
    : store_(store), config_(std::move(config)), clock_(clock), metrics_(metrics) {
    // Keys, ids and signatures all depend on libsodium, so the process stops if it cannot start. A
    // return of 1 means it was initialised before and is fine.
    if (sodium_init() < 0) std::abort();
}

void Api::Sweep() {
    int64_t now = clock_.NowMs();
    // The cutoff is deleteAfterMs before now. This is separate from inactiveMs, which hides quiet
    // lobbies from queries without deleting them.
    int n = store_.DeleteStaleLobbies(now - config_.deleteAfterMs, now);
    if (n > 0) Log(Level::Info, "deleted " + std::to_string(n) + " lobbies idle for over an hour");
}

// The boundary no exception derived from std::exception, and no Fail, gets past. Each request is
// counted once in the metrics, whatever its outcome.
ApiResponse Api::Handle(const ApiRequest& r) {
    ApiResponse out;
    try {
        out = Route(r);
    } catch (const Fail& f) {
        out = Error(f.status, f.code, f.message);
    } catch (const std::exception& e) {
        // The exception's text goes to the log alone; the client gets a fixed message, so
        // internals do not leak into answers.
        Log(Level::Error, std::string("request failed: ") + e.what());
        out = Error(500, "internal", "the request could not be carried out");
    }
    // A thrown failure leaves Route before answer could attach a name, so it is counted under
    // "other".
    if (out.route.empty()) out.route = "other";
    if (out.status == 429) Log(Level::Debug, "rate limited " + out.route);
    metrics_.Request(out.route, out.status);
    return out;
}

ApiResponse Api::Route(const ApiRequest& r) {
    // Read once so that expiry, rate window, timestamps and cache age within a request agree with
    // each other.
    const int64_t now = clock_.NowMs();
    std::string route;
    // Captures route by reference and stamps its value at the time of the call, so each branch
    // must set route before it calls answer or fail.
    auto answer = [&](ApiResponse a) {
        a.route = route;
        return a;
    };
    auto fail = [&](int status, const std::string& code, const std::string& message) {
        return answer(Error(status, code, message));
    };
    // Checked before anything parses the body, so an oversized one costs no JSON work.
    if (r.body.size() > kMaxBodyBytes) {
        route = "other";
        return fail(413, "body_too_large", "request bodies are limited to 16 KiB");
    }

    // Split the path; the query string (if any) is ignored.
    std::string path = r.path.substr(0, r.path.find('?'));
    std::vector<std::string> parts;
    // Empty pieces are dropped, so "/v1//lobbies/" splits into "v1" and "lobbies". Splitting stops
    // once there are 9 parts, more than any route has, so a long path ends in a 404 without being
    // cut up fully.
    for (size_t i = 0; i < path.size();) {
        size_t j = path.find('/', i);
        if (j == std::string::npos) j = path.size();
        if (j > i) parts.push_back(path.substr(i, j - i));
        i = j + 1;
        if (parts.size() > 8) break;
    }
    const std::string& m = r.method;
    // Matches the whole path, piece by piece: the counts must be equal, and "*" stands for exactly
    // one piece of any text.
    auto is = [&](std::initializer_list<const char*> want) {
        if (parts.size() != want.size()) return false;
        size_t i = 0;
        for (const char* w : want) {
            if (std::strcmp(w, "*") != 0 && parts[i] != w) return false;
            ++i;
        }
        return true;
    };

    // Health and metrics are answered ahead of the token check and the rate limits, so probes and
    // scrapers need no session.
    if (m == "GET" && is({"healthz"})) {
        route = "GET /healthz";
        if (!store_.Healthy()) return fail(503, "store_unavailable", "the store does not answer");
        return answer(Json(200, {{"status", "ok"}}));
    }
    if (m == "GET" && is({"metrics"})) {
        route = "GET /metrics";
        ApiResponse a;
        a.contentType = "text/plain; version=0.0.4";
        a.body = metrics_.Render(store_.LobbyCount(), store_.AllocationCount(now));
        return answer(a);
    }
    if (parts.empty() || parts[0] != "v1") {
        route = "other";
        return fail(404, "not_found", "no such resource");
    }

    // Counts a request in a fixed one-minute window and gives an answer only when it must be
    // refused. Windows start at multiples of 60000 ms, so the count starts afresh there instead of
    // sliding. A limit of 0 or less switches counting off.
    auto limit = [&](const std::string& scope, const std::string& who,
                     int perMinute) -> std::optional<ApiResponse> {
        if (perMinute <= 0) return std::nullopt;
        const int64_t window = 60000;
        int64_t start = now - (now % window);
        if (store_.Hit(scope + ":" + who, start, window) <= perMinute) return std::nullopt;
        ApiResponse a = fail(429, "rate_limited", "too many requests; try again later");
        // Rounded up, so a client that waits that long lands in the next window. At now 120001 the
        // window ends at 180000, and (59999 + 999) / 1000 gives 60 rather than 59.
        a.retryAfterSeconds = static_cast<int>((start + window - now + 999) / 1000);
        return a;
    };

    // With testClock off, this falls through to the token check and, for a signed-in player, ends
    // in the final 404 like any unknown path.
    if (m == "POST" && is({"v1", "test", "clock"}) && config_.testClock) {
        route = "POST /v1/test/clock";
        json b = Body(r.body);
        if (!b.contains("advanceMs") || !b["advanceMs"].is_number_integer())
            throw Fail{400, "invalid_body", "'advanceMs' must be an integer"};
        clock_.Advance(b["advanceMs"].get<int64_t>());
        // Sweeping at once removes the lobbies the jump made stale. The answer then reads the
        // clock again, because now was taken before the advance.
        Sweep();
        return answer(Json(200, {{"now", IsoTime(clock_.NowMs())}}));
    }

    if (is({"v1", "auth", "anonymous"})) {
        route = "POST /v1/auth/anonymous";
        if (m != "POST") return fail(405, "method_not_allowed", "use POST");
        Body(r.body);
        // Nobody is signed in yet, so the count is kept per remote address. The limit comes before
        // an id and token are made.
        if (auto l = limit("signin", r.remoteAddress, config_.signInPerMinute)) return *l;
        // The new player is not written to the store: the token itself carries the id and expiry,
        // and CheckToken needs nothing but the secret.
        std::string id = RandomHex(12);
        std::string token = MakeToken(config_.secret, id, now + config_.tokenLifetimeMs);
        Log(Level::Info, "player signed in id=" + id);
        return answer(
            Json(200, {{"playerId", id}, {"token", token}, {"expiresIn", config_.tokenLifetimeMs / 1000}}));
    }

    // Everything below needs a signed-in player.
    route = m + " /v1/" + (parts.size() > 1 ? parts[1] : "");
    std::string player;
    const std::string bearer = "Bearer ";
    // rfind at position 0 is a starts-with test, and the || makes sure substr runs only when the
    // prefix is there. player is filled in by CheckToken and is the identity every route below
    // acts for.
    if (r.authorization.rfind(bearer, 0) != 0 ||
        !CheckToken(config_.secret, r.authorization.substr(bearer.size()), now, player))
        return fail(401, "unauthorized", "a valid session token is required");
    if (auto l = limit("player", player, config_.requestsPerMinute)) return *l;

    // The client's view of a lobby. A non-member does not even see the names of member-only
    // fields. The lobby's key is never included, so a route that hands it out has to add it
    // itself.
    auto lobbyJson = [&](const LobbyRecord& l, bool member) {
        json players = json::array();
        for (const auto& p : l.players) players.push_back({{"id", p}});
        json data = json::object();
        for (const auto& [k, f] : l.data)
            if (!f.memberOnly || member)
                data[k] = {{"value", f.value}, {"visibility", f.memberOnly ? "member" : "public"}};
        return json{{"id", l.id},
                    {"name", l.name},
                    {"hostId", l.hostId},
                    {"maxPlayers", l.maxPlayers},
                    {"availableSlots", AvailableSlots(l)},
                    {"isPrivate", l.isPrivate},
                    {"created", IsoTime(l.createdMs)},
                    {"lastUpdated", IsoTime(l.lastUpdatedMs)},
                    {"players", players},
                    {"data", data}};
    };
    auto isMember = [&](const LobbyRecord& l) {
        return std::find(l.players.begin(), l.players.end(), player) != l.players.end();
    };
    // Turns a store result into the answer, with Ok becoming 204, so routes that have nothing to
    // return can pass success and failure alike through it.
    auto storeFail = [&](StoreResult s) {
        switch (s) {
            case StoreResult::NotFound:
                return fail(404, "lobby_not_found", "no such lobby");
            case StoreResult::Full:
                return fail(409, "lobby_full", "the lobby is full");
            case StoreResult::Forbidden:
                return fail(403, "forbidden", "only the lobby's host may do that");
            case StoreResult::NotMember:
                return fail(404, "player_not_found", "that player is not in the lobby");
            case StoreResult::Ok:
                break;
        }
        return answer(Json(204, nullptr));
    };

    // ---- lobbies ----
    if (is({"v1", "lobbies"})) {
        route = "POST /v1/lobbies";
        if (m != "POST") return fail(405, "method_not_allowed", "use POST");
        json b = Body(r.body);
        LobbyRecord l;
        l.name = StringField(b, "name", 1, 128, std::nullopt);
        l.maxPlayers = IntField(b, "maxPlayers", 1, 100, std::nullopt);
        l.isPrivate = BoolField(b, "isPrivate", false);
        // Null data is treated like none. A bad field throws before anything reaches the store, so
        // a lobby is stored whole or not at all.
        if (b.contains("data") && !b["data"].is_null()) {
            if (!b["data"].is_object()) throw Fail{400, "invalid_body", "'data' must be an object"};
            if (b["data"].size() > 32) throw Fail{400, "invalid_body", "'data' holds at most 32 fields"};
            for (const auto& [k, v] : b["data"].items()) {
                if (k.empty() || k.size() > 64 || !std::all_of(k.begin(), k.end(), [](unsigned char c) {
                        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
                    }))
                    throw Fail{400, "invalid_body", "data keys are 1 to 64 letters, digits, '_', '-' or '.'"};
                if (!v.is_object())
                    throw Fail{400, "invalid_body", "each data field is {\"value\",\"visibility\"}"};
                LobbyField f;
                f.value = StringField(v, "value", 0, 2048, std::nullopt);
                // Visibility defaults to public, so a field is hidden from non-members only when
                // the client says "member".
                std::string vis = StringField(v, "visibility", 1, 16, std::string("public"));
                if (vis != "public" && vis != "member")
                    throw Fail{400, "invalid_body", "visibility is \"public\" or \"member\""};
                f.memberOnly = vis == "member";
                l.data[k] = f;
            }
        }
        l.id = RandomHex(12);
        l.hostId = player;
        l.createdMs = l.lastUpdatedMs = now;
        // The host is the first member and takes a slot: a lobby made with maxPlayers 4 starts
        // with 3 available.
        l.players = {player};
        l.key = LobbyKeyToText(NewLobbyKey());
        if (!store_.CreateLobby(l)) return fail(503, "store_unavailable", "the lobby could not be stored");
        Log(Level::Info,
            "lobby created id=" + l.id + " host=" + player + " maxPlayers=" + std::to_string(l.maxPlayers));
        // The host alone learns the key: with it, it checks its members' tickets itself.
        json made = lobbyJson(l, true);
        made["hostKey"] = l.key;
        return answer(Json(201, made));
    }

    if (is({"v1", "lobbies", "query"})) {
        route = "POST /v1/lobbies/query";
        if (m != "POST") return fail(405, "method_not_allowed", "use POST");
        // Read before the walk, not after. If the number moves while the walk runs, the cached
        // page carries the old one and will not be served later.
        const uint64_t generation = store_.LobbyGeneration();
        {
            std::lock_guard lock(cacheMutex_);
            // The key is the raw body, so the same query with other spacing is a separate entry. A
            // hit needs no parsing, because only a body that passed every check was ever stored.
            auto it = queryCache_.find(r.body);
            // A hit must have the same generation and be under 250 ms old; the test for 0 or more
            // drops entries that a clock set back would make last too long. The caller must be in
            // none of the page's lobbies, since a member is shown fields the cached text leaves
            // out.
            if (it != queryCache_.end() && it->second.generation == generation &&
                now - it->second.madeMs >= 0 && now - it->second.madeMs < 250 &&
                std::find(it->second.members.begin(), it->second.members.end(), player) ==
                    it->second.members.end()) {
                ApiResponse a;
                a.body = it->second.body;
                return answer(a);
            }
        }
        json b = Body(r.body);
        int count = IntField(b, "count", 1, 100, 10);
        int skip = IntField(b, "skip", 0, 10000, 0);
        bool sample = BoolField(b, "sampleResults", false);
        // All filters must match. Their values are JSON strings even for numbers, as in
        // {"field":"maxPlayers","op":"GE","value":"4"}.
        std::vector<Filter> filters;
        if (b.contains("filters") && !b["filters"].is_null()) {
            if (!b["filters"].is_array() || b["filters"].size() > 16)
                throw Fail{400, "invalid_body", "'filters' must be an array of at most 16 filters"};
            for (const auto& f : b["filters"]) {
                if (!f.is_object())
                    throw Fail{400, "invalid_body", "each filter is {\"field\",\"op\",\"value\"}"};
                Filter x;
                if (!FieldOf(StringField(f, "field", 1, 32, std::nullopt), x.field))
                    throw Fail{400, "invalid_body", "unknown filter field"};
                x.op = StringField(f, "op", 2, 8, std::nullopt);
                static const char* ops[] = {"EQ", "NE", "LT", "LE", "GT", "GE", "CONTAINS"};
                // Match treats any operator it does not name as GE, so unknown ones have to be
                // stopped here.
                if (std::none_of(std::begin(ops), std::end(ops), [&](const char* o) { return x.op == o; }) ||
                    (x.op == "CONTAINS" && x.field != Field::Name))
                    throw Fail{400, "invalid_body", "unknown filter op"};
                x.text = StringField(f, "value", 0, 256, std::nullopt);
                if (x.field != Field::Name && !ParseTimeOrNumber(x.text, x.number))
                    throw Fail{400, "invalid_body", "the filter's value must be a number (or a time)"};
                filters.push_back(std::move(x));
            }
        }
        std::vector<Order> order;
        if (b.contains("order") && !b["order"].is_null()) {
            if (!b["order"].is_array() || b["order"].size() > 4)
                throw Fail{400, "invalid_body", "'order' must be an array of at most 4 keys"};
            for (const auto& o : b["order"]) {
                if (!o.is_object()) throw Fail{400, "invalid_body", "each order key is {\"field\",\"asc\"}"};
                Order x;
                if (!FieldOf(StringField(o, "field", 1, 32, std::nullopt), x.field))
                    throw Fail{400, "invalid_body", "unknown order field"};
                x.asc = BoolField(o, "asc", true);
                order.push_back(x);
            }
        }
        if (order.empty()) order.push_back({Field::Created, false});
        bool slots = false, maxp = false;
        for (const auto& o : order) {
            slots |= o.field == Field::AvailableSlots;
            maxp |= o.field == Field::MaxPlayers;
        }
        if (slots && maxp) throw Fail{400, "invalid_body", "order by availableSlots or maxPlayers, not both"};
        // An empty or absent token means the first page.
        std::string token = StringField(b, "continuationToken", 0, 2048, std::string());
        std::optional<LobbyRecord> after;
        if (!token.empty()) after = PositionOf(order, token);

        // The walk runs newest first; a query in that order stops once it has what it shows
        // (plus one, to know whether a next page exists) and starts at its token's position.
        // Other orders keep the best of every match in a bounded heap.
        const bool newestFirst = order.size() == 1 && order[0].field == Field::Created && !order[0].asc;
        // A skip of 20 and a count of 10 need 31 matches: 20 to pass over, 10 to show and one to
        // prove there is more. A sample ignores skip and needs no extra one.
        const size_t want = sample ? static_cast<size_t>(count) : static_cast<size_t>(skip + count + 1);
        const int64_t activeSince = now - config_.inactiveMs;
        auto before = [&](const LobbyRecord& a, const LobbyRecord& b) { return Before(order, a, b); };
        std::optional<LobbyCursor> cursor;
        // The cursor fits only the store's own walk order. Other orders walk from the start and
        // drop whatever does not come after the position.
        if (after && newestFirst) cursor = LobbyCursor{after->createdMs, after->id};
        std::vector<LobbyRecord> hits;
        uint32_t matched = 0;
        store_.VisitLobbies(cursor ? &*cursor : nullptr, [&](const LobbyRecord& l) {
            // Returning true goes on to the next lobby. Private and quiet lobbies are left out of
            // queries only; fetching one by its id applies neither test.
            if (l.isPrivate || l.lastUpdatedMs < activeSince) return true;
            if (!std::all_of(filters.begin(), filters.end(), [&](const Filter& f) { return f.Match(l); }))
                return true;
            // The position's stand-in has no players, so availableSlots reads its maxPlayers.
            if (after && !newestFirst && !Before(order, *after, l)) return true;
            if (sample) {
                // Reservoir sampling: every match has the same chance to be shown.
                ++matched;
                if (hits.size() < want) {
                    hits.push_back(l);
                } else {
                    // With want at 10, the 11th match draws j from 0 to 10 and gets in with 10
                    // chances in 11, replacing a random earlier one. Memory stays at want records
                    // however many match.
                    uint32_t j = randombytes_uniform(matched);
                    if (j < want) hits[j] = l;
                }
                return true;
            }
            // Matches already arrive in the order asked for, so they need no heap or sort and the
            // walk can end early.
            if (newestFirst) {
                hits.push_back(l);
                return hits.size() < want;
            }
            // The heap is ordered by before, so its front is the kept lobby that comes last. Once
            // full, a new match gets in only if it comes before that one.
            if (hits.size() < want) {
                hits.push_back(l);
                std::push_heap(hits.begin(), hits.end(), before);
            } else if (before(l, hits.front())) {
                // pop_heap moves the last-ranked lobby to the back, where the new one overwrites
                // it, and push_heap restores the heap.
                std::pop_heap(hits.begin(), hits.end(), before);
                hits.back() = l;
                std::push_heap(hits.begin(), hits.end(), before);
            }
            return true;
        });
        // Needs the same comparison the heap was built with, and leaves hits in the order the
        // client asked for.
        if (!sample && !newestFirst) std::sort_heap(hits.begin(), hits.end(), before);
        json results = json::array();
        json next = nullptr;
        if (sample) {
            // Without this, the first matches would sit in the order the walk met them, so places
            // in the list would not be random even though the choice is.
            std::shuffle(hits.begin(), hits.end(), std::mt19937(randombytes_random()));
            for (const auto& l : hits) results.push_back(lobbyJson(l, isMember(l)));
        } else {
            // Clamped to what was found: a skip of 25 with 12 hits gives begin and end 12, an
            // empty page and no token. A skip sent with a token counts from the token's position.
            size_t begin = std::min(hits.size(), static_cast<size_t>(skip));
            size_t end = std::min(hits.size(), begin + static_cast<size_t>(count));
            for (size_t i = begin; i < end; ++i) results.push_back(lobbyJson(hits[i], isMember(hits[i])));
            // A token is given only if a hit lies beyond the page. With 11 hits and a count of 10,
            // end is 10 and the token names hits[9], so the next page starts with the eleventh.
            if (end < hits.size() && end > begin) next = TokenOf(order, hits[end - 1]);
        }
        ApiResponse a = Json(200, {{"results", results}, {"continuationToken", next}});
        // Samples are not cached, so each request draws afresh.
        if (!sample) {
            CachedQuery c;
            c.generation = generation;
            c.madeMs = now;
            c.body = a.body;
            bool member = false;
            size_t begin = std::min(hits.size(), static_cast<size_t>(skip));
            size_t end = std::min(hits.size(), begin + static_cast<size_t>(count));
            for (size_t i = begin; i < end; ++i) {
                member |= isMember(hits[i]);
                c.members.insert(c.members.end(), hits[i].players.begin(), hits[i].players.end());
            }
            // Kept only if the caller belongs to none of the lobbies shown, so the stored text
            // holds public fields alone. The lock is taken again just for the insert, letting
            // other queries run during the walk.
            if (!member) {
                std::lock_guard lock(cacheMutex_);
                // Every different body adds an entry, so the whole cache is dropped once it grows
                // past 1024. That costs little, as entries live 250 ms at most.
                if (queryCache_.size() > 1024) queryCache_.clear();
                queryCache_[r.body] = std::move(c);
            }
        }
        return answer(a);
    }

    if (parts.size() >= 3 && parts[1] == "lobbies") {
        const std::string& id = parts[2];
        // The route name is settled before any further check, with placeholders for the ids, so
        // errors are counted under the right route and ids do not multiply the metric's labels.
        if (is({"v1", "lobbies", "*", "join"}))
            route = "POST /v1/lobbies/{id}/join";
        else if (is({"v1", "lobbies", "*", "heartbeat"}))
            route = "POST /v1/lobbies/{id}/heartbeat";
        else if (is({"v1", "lobbies", "*"}))
            route = m + " /v1/lobbies/{id}";
        else if (is({"v1", "lobbies", "*", "players", "*"}))
            route = m + " /v1/lobbies/{id}/players/{playerId}";
        else
            return fail(404, "not_found", "no such resource");
        if (!IsHex(id, 24)) return fail(404, "lobby_not_found", "no such lobby");

        if (parts.size() == 4 && parts[3] == "join") {
            if (m != "POST") return fail(405, "method_not_allowed", "use POST");
            Body(r.body);
            LobbyRecord l;
            // On Ok, l holds the joined lobby, which is why the answer is built for a member, with
            // member-only fields included.
            StoreResult s = store_.JoinLobby(id, player, now, l);
            if (s != StoreResult::Ok) return storeFail(s);
            Log(Level::Info, "player joined lobby id=" + id + " player=" + player);
            // The caller's own ticket, which it shows the host to prove it is this member.
            json joined = lobbyJson(l, true);
            std::vector<uint8_t> key;
            // The ticket is bound to this lobby and this player. If the stored key does not decode
            // to the expected length, the join still succeeds and the answer just has no ticket.
            if (LobbyKeyFromText(l.key, key) && key.size() == kLobbyKeyBytes)
                joined["ticket"] = MakeLobbyTicket(key, l.id, player);
            // Wipes the decoded key before its memory is freed.
            sodium_memzero(key.data(), key.size());
            return answer(Json(200, joined));
        }
        if (parts.size() == 4 && parts[3] == "heartbeat") {
            if (m != "POST") return fail(405, "method_not_allowed", "use POST");
            Body(r.body);
            // The store decides whether the caller may do this; the route only logs a refusal and
            // translates the result.
            StoreResult s = store_.Heartbeat(id, player, now);
            if (s == StoreResult::Forbidden)
                Log(Level::Warn, "refused a heartbeat from a player who does not host the lobby id=" + id +
                                     " player=" + player);
            return storeFail(s);
        }
        if (parts.size() == 3) {
            if (m == "GET") {
                auto l = store_.GetLobby(id);
                if (!l) return storeFail(StoreResult::NotFound);
                const bool member = isMember(*l);
                // Logged only when the lobby really has member-only fields, so ordinary views by
                // outsiders leave no trace.
                if (!member && std::any_of(l->data.begin(), l->data.end(),
                                           [](const auto& kv) { return kv.second.memberOnly; }))
                    Log(Level::Info,
                        "withheld member-only lobby data from a non-member id=" + id + " player=" + player);
                return answer(Json(200, lobbyJson(*l, member)));
            }
            if (m != "DELETE") return fail(405, "method_not_allowed", "use GET or DELETE");
            StoreResult s = store_.DeleteLobby(id, player);
            if (s == StoreResult::Ok) Log(Level::Info, "lobby deleted id=" + id);
            if (s == StoreResult::Forbidden)
                Log(Level::Warn, "refused deleting a lobby by a player who does not host it id=" + id +
                                     " player=" + player);
            return storeFail(s);
        }
        if (parts.size() == 5) {
            if (m != "DELETE") return fail(405, "method_not_allowed", "use DELETE");
            const std::string& who = parts[4];
            if (!IsHex(who, 24)) return fail(404, "player_not_found", "that player is not in the lobby");
            // Takes both the caller and the player to remove, so one route serves leaving and
            // being removed. The store's result tells whether the caller was entitled to it.
            StoreResult s = store_.RemovePlayer(id, player, who, now);
            if (s == StoreResult::Ok) Log(Level::Info, "player left lobby id=" + id + " player=" + who);
            if (s == StoreResult::Forbidden)
                Log(Level::Warn, "refused removing another player from a lobby the caller does not host id=" +
                                     id + " player=" + player + " removing=" + who);
            return storeFail(s);
        }
    }

    if (is({"v1", "players", "me", "lobbies"})) {
        route = "GET /v1/players/me/lobbies";
        if (m != "GET") return fail(405, "method_not_allowed", "use GET");
        return answer(Json(200, {{"ids", store_.LobbiesOf(player)}}));
    }

    // ---- relay ----
    auto allocationJson = [&](const AllocationRecord& a) {
        std::vector<uint8_t> key(32);
        size_t len = 0;
        sodium_hex2bin(key.data(), key.size(), a.key.data(), a.key.size(), nullptr, &len, nullptr);
        return json{{"allocationId", a.id},
                    {"region", a.region},
                    {"relay", {{"host", a.relayHost}, {"port", a.relayPort}}},
                    {"key", Base64(key.data(), len, sodium_base64_VARIANT_ORIGINAL)},
                    {"maxConnections", a.maxConnections},
                    {"connectionTypes", {"udp", "dtls"}}};
    };

    if (is({"v1", "relay", "allocations"})) {
        route = "POST /v1/relay/allocations";
        if (m != "POST") return fail(405, "method_not_allowed", "use POST");
        json b = Body(r.body);
        AllocationRecord a;
        a.maxConnections = IntField(b, "maxConnections", 1, 100, std::nullopt);
        // An absent region means this service's own, which is also the only one accepted below.
        a.region = StringField(b, "region", 1, 64, config_.region);
        if (a.region != config_.region)
            return fail(400, "invalid_region", "this service serves region '" + config_.region + "'");
        uint8_t key[32];
        randombytes_buf(key, sizeof key);
        a.id = RandomHex(16);
        a.key = Hex(key, sizeof key);
        uint8_t auth[32];
        // The second key is derived, not random, so whoever holds the first can compute it, while
        // the first cannot be worked out from it. Sub-key number 1 and the 8-byte context are part
        // of the result: changing either breaks agreement with anyone deriving the same key.
        crypto_kdf_derive_from_key(auth, sizeof auth, 1, "mrelauth", key);
        a.authKey = Hex(auth, sizeof auth);
        // The raw bytes are wiped once their hex forms are in the record, which is what gets
        // stored.
        sodium_memzero(key, sizeof key);
        sodium_memzero(auth, sizeof auth);
        a.ownerId = player;
        a.relayHost = config_.relayHost;
        a.relayPort = config_.relayPort;
        a.createdMs = now;
        if (!store_.PutAllocation(a, now, config_.allocationIdleMs))
            return fail(503, "store_unavailable", "the allocation could not be stored");
        Log(Level::Info, "allocation created id=" + a.id + " owner=" + player +
                             " maxConnections=" + std::to_string(a.maxConnections));
        return answer(Json(201, allocationJson(a)));
    }

    if (is({"v1", "relay", "allocations", "*", "joincode"})) {
        route = "POST /v1/relay/allocations/{id}/joincode";
        if (m != "POST") return fail(405, "method_not_allowed", "use POST");
        Body(r.body);
        const std::string& id = parts[3];
        // A malformed id skips the store and gets the same 404 as an unknown one.
        auto a = IsHex(id, 32) ? store_.GetAllocation(id) : std::nullopt;
        if (!a) return fail(404, "allocation_not_found", "no such allocation (it may have been released)");
        if (a->ownerId != player) {
            Log(Level::Warn, "refused a join code to a player who does not own the allocation id=" + id +
                                 " player=" + player);
            return fail(403, "forbidden", "only the allocation's owner may ask for its join code");
        }
        // An empty result leads to a fresh candidate, up to 8 times, unless the allocation has
        // gone meanwhile. The answer gives the code the store returned, not the candidate.
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string candidate;
            // randombytes_uniform picks without the bias a plain remainder would have, and the - 1
            // leaves out the alphabet's terminating zero.
            for (int i = 0; i < kCodeLength; ++i)
                candidate += kCodeAlphabet[randombytes_uniform(sizeof kCodeAlphabet - 1)];
            std::string code = store_.ClaimJoinCode(id, candidate);
            if (!code.empty()) return answer(Json(200, {{"joinCode", code}}));
            if (!store_.GetAllocation(id)) break;
        }
        return fail(404, "allocation_not_found", "no such allocation (it may have been released)");
    }

    if (is({"v1", "relay", "join"})) {
        route = "POST /v1/relay/join";
        if (m != "POST") return fail(405, "method_not_allowed", "use POST");
        json b = Body(r.body);
        std::string code = StringField(b, "joinCode", 6, 8, std::nullopt);
        // Codes are made in upper case, so one typed as "abcd2345" still works.
        std::transform(code.begin(), code.end(), code.begin(), ::toupper);
        // strchr also finds the terminating zero of the alphabet, so the extra test on c is what
        // refuses a zero character in the code. Malformed codes stop here and do not use up a join
        // attempt.
        if (!std::all_of(code.begin(), code.end(), [](char c) { return std::strchr(kCodeAlphabet, c) && c; }))
            return fail(400, "invalid_join_code", "join codes are 6 to 8 letters and digits");
        // Attempts are counted before the lookup, so codes cannot be guessed quickly.
        if (auto l = limit("join", player, config_.joinCodePerMinute)) return *l;
        // The code leads to an id and the id to the allocation. Either lookup can come up empty,
        // and both cases give the same 404.
        auto id = store_.AllocationOfJoinCode(code);
        auto a = id ? store_.GetAllocation(*id) : std::nullopt;
        if (!a) return fail(404, "join_code_not_found", "no allocation has that join code");
        return answer(Json(200, allocationJson(*a)));
    }

    return fail(404, "not_found", "no such resource");
}

}  // namespace services
