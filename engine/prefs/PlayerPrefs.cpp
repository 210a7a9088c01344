#include "engine/prefs/PlayerPrefs.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/core/FloatChars.h"
#include "engine/core/Log.h"

namespace engine {
namespace {

// These numbers are stored in the kind column, so renumbering them would make existing files read
// back wrongly.
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

struct Store {
    sqlite3* db = nullptr;
    std::string path;
    sqlite3_stmt* get = nullptr;
    // The same read while the session table is still empty (as it is unless a write was refused):
    // one table and no sort, for the values the interface reads every frame.
    sqlite3_stmt* getStored = nullptr;
    sqlite3_stmt* put = nullptr;
    // Values whose write was refused, kept for this run only (a temporary table, read before the
    // file): the game goes on with what the player chose, as its save warning says.
    sqlite3_stmt* keep = nullptr;
    sqlite3_stmt* forget = nullptr;
    bool hasSession = false;
    bool writable = false;
    int failedWrites = 0;
    std::string lastError;
    bool inChange = false;                    // inside Atomically
    bool changeFailed = false;                // a read or write inside it failed
    bool readsFailing = false;                // the last read failed (logged once until one succeeds)
    std::string unwritable = "is read-only";  // what a refused write says of the store

    ~Store() { Close(); }
    void Close() {
        if (get) sqlite3_finalize(get);
        if (getStored) sqlite3_finalize(getStored);
        getStored = nullptr;
        if (put) sqlite3_finalize(put);
        if (keep) sqlite3_finalize(keep);
        if (forget) sqlite3_finalize(forget);
        keep = forget = nullptr;
        hasSession = false;
        if (db) sqlite3_close(db);
        get = put = nullptr;
        db = nullptr;
        writable = false;
        failedWrites = 0;
        inChange = changeFailed = readsFailing = false;
    }
};

// Its destructor closes the database at normal program exit.
Store g_store;

// Durable copies (see SetPersistHook): writes committed, and the last one known durable.
std::function<void()> g_persistHook;
uint64_t g_writes = 0;
uint64_t g_persisted = 0;
bool g_persistFailed = false;  // the last copy reported back failed

void Committed() {
    ++g_writes;
    if (g_persistHook)
        g_persistHook();
    else
        g_persisted = g_writes;
}

bool Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        Debug::LogError(Str("Preferences: ", err ? err : "unknown error", " (", sql, ")"));
        // The message was allocated by SQLite, so it must be released with sqlite3_free once
        // logged.
        sqlite3_free(err);
        return false;
    }
    return true;
}

// True for the answers of a file that is damaged or not a database: only such a file is set aside.
// Anything else (a full disk, an I/O error, a lock) says nothing about the file's contents.
bool IsCorruption(int rc) {
    rc &= 0xff;
    return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB || rc == SQLITE_FORMAT;
}

// Checks that an opened database is healthy and is (or can become) a preference store. `corrupt`
// tells a damaged or foreign file from one that could not be read just now.
bool LooksValid(sqlite3* db, std::string& why, bool& corrupt) {
    corrupt = false;
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        corrupt = IsCorruption(rc);
        return false;
    }
    rc = sqlite3_step(st);
    std::string result = rc == SQLITE_ROW && sqlite3_column_text(st, 0)
                             ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0))
                             : sqlite3_errmsg(db);
    sqlite3_finalize(st);
    if (result != "ok") {
        why = result;
        corrupt = rc == SQLITE_ROW || IsCorruption(rc);  // a row is the check's own finding
        return false;
    }
    // Any tables other than ours mean this is some other program's database.
    if ((rc = sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master WHERE type='table'", -1, &st,
                                 nullptr)) != SQLITE_OK) {
        why = sqlite3_errmsg(db);
        corrupt = IsCorruption(rc);
        return false;
    }
    bool ok = true;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        std::string sql =
            sqlite3_column_text(st, 1) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) : "";
        if (name != "prefs" || sql.find("kind") == std::string::npos ||
            sql.find("value") == std::string::npos) {
            why = "table '" + name + "' is not part of a preference store";
            ok = false;
            corrupt = true;
        }
    }
    if (rc != SQLITE_DONE && ok) {
        why = sqlite3_errmsg(db);
        corrupt = IsCorruption(rc);
        ok = false;
    }
    sqlite3_finalize(st);
    return ok;
}

// Builds a name from the UTC time to the second, adding -1, -2 and so on while the name is taken,
// so an earlier file set aside in the same second is not replaced.
std::string AsidePath(const std::string& path) {
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::gmtime(&now));
    std::string base = path + ".corrupt-" + stamp;
    std::string candidate = base;
    for (int i = 1; std::filesystem::exists(candidate); ++i) candidate = base + "-" + std::to_string(i);
    return candidate;
}

void MoveAside(const std::string& path) {
    std::string aside = AsidePath(path);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec) {
        Debug::LogError(Str("Preferences: could not move ", path, " aside: ", ec.message()));
        return;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        if (std::filesystem::exists(path + suffix))
            std::filesystem::rename(path + suffix, aside + suffix, ec);
    }
    Debug::LogError(Str("Preferences: the store was unreadable and has been moved to ", aside,
                        "; starting with a fresh store"));
}

// True when the file (or, for a missing file, its folder) is on a file system mounted read-only.
bool OnReadOnlyMedia(const std::string& path) {
    struct statvfs v {};
    if (statvfs(path.c_str(), &v) != 0) {
        const std::string dir = std::filesystem::path(path).parent_path().string();
        if (statvfs(dir.empty() ? "." : dir.c_str(), &v) != 0) return false;
    }
    return (v.f_flag & ST_RDONLY) != 0;
}

// A file name as a SQLite URI ("file:" with '%', '?' and '#' escaped).
std::string FileUri(const std::string& path) {
    std::string uri = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            uri += buf;
        } else {
            uri += c;
        }
    }
    return uri;
}

// Opens and checks the store. `immutable` reads the file as it is, with no WAL index beside it
// (read-only media, or a disk too full to hold the index). `corrupt` as in LooksValid.
bool OpenDb(const std::string& path, bool readOnly, sqlite3** out, std::string& why, bool& corrupt,
            bool immutable = false) {
    corrupt = false;
    sqlite3* db = nullptr;
    int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    std::string name = path;
    if (path != ":memory:" && (immutable || OnReadOnlyMedia(path))) {
        // Nothing can change the file there, and SQLite cannot make the WAL index a WAL store needs
        // beside it: read it as an immutable file.
        name = FileUri(path) + "?immutable=1";
        flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    }
    int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        why = db ? sqlite3_errmsg(db) : "cannot open";
        corrupt = IsCorruption(rc);
        sqlite3_close(db);
        return false;
    }
    sqlite3_busy_timeout(db, 2000);
    if (!LooksValid(db, why, corrupt)) {
        sqlite3_close(db);
        return false;
    }
    *out = db;
    return true;
}

// True when the store takes writes: the table can be created (or exists) and a write transaction
// starts. A read-only file or folder answers false without changing anything.
bool ProbeWritable(sqlite3* db) {
    if (sqlite3_db_readonly(db, "main") == 1) return false;
    int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Locked by another process for now: writable, and each write waits or fails on its own.
    return rc == SQLITE_OK || (rc & 0xff) == SQLITE_BUSY;
}

bool Prepare(Store& s, bool readOnly) {
    s.writable = !readOnly && ProbeWritable(s.db);
    if (s.writable) {
#ifdef __EMSCRIPTEN__
        // One page, one connection, and files copied whole to the browser's storage: a rollback
        // journal keeps every committed write in the main file, where that copy finds it.
        const char* journal = "PRAGMA journal_mode=DELETE";
#else
        const char* journal = "PRAGMA journal_mode=WAL";
#endif
        if (!Exec(s.db, journal) || !Exec(s.db, "PRAGMA synchronous=FULL") ||
            !Exec(s.db,
                  "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                  "value)"))
            return false;
    }
    if (!s.writable && (!readOnly || s.unwritable != "is read-only")) {
        Debug::LogError(
            Str("Preferences: ", s.path, " ", s.unwritable, "; progress will not be saved this run"));
    }
    // A read-only store that has never been written has no table yet: reads answer the defaults.
    bool hasTable = false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name='prefs'", -1, &st,
                           nullptr) == SQLITE_OK) {
        hasTable = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
    }
    if (!hasTable) {
        if (s.writable) return false;
        Exec(s.db, "CREATE TEMP TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)");
    }
    Exec(s.db,
         "CREATE TEMP TABLE IF NOT EXISTS session_prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT "
         "NULL, "
         "value)");
    if (sqlite3_prepare_v2(s.db,
                           "SELECT kind, value, 0 AS o FROM session_prefs WHERE key = ?1 UNION ALL "
                           "SELECT kind, value, 1 FROM prefs WHERE key = ?1 ORDER BY o LIMIT 1",
                           -1, &s.get, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(s.db, "SELECT kind, value FROM prefs WHERE key = ?1", -1, &s.getStored, nullptr) !=
            SQLITE_OK ||
        sqlite3_prepare_v2(s.db, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1,
                           &s.put, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(s.db,
                           "INSERT OR REPLACE INTO session_prefs (key, kind, value) VALUES (?1, ?2, ?3)", -1,
                           &s.keep, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(s.db, "DELETE FROM session_prefs WHERE key = ?1", -1, &s.forget, nullptr) !=
            SQLITE_OK) {
        Debug::LogError(Str("Preferences: ", sqlite3_errmsg(s.db)));
        return false;
    }
    return true;
}

// Open works on g_store directly and not through this function, so the call below cannot recurse.
Store& S() {
    if (!g_store.db) {
        // Nothing opened yet: keep values in memory so a test or tool never touches a user's file.
        PlayerPrefs::Open(":memory:");
    }
    return g_store;
}

// Reads a row of the wanted kind; false when the key is missing or holds another kind.
// The statement that reads one key: the session's values come first once there are any.
sqlite3_stmt* Getter(const Store& s) { return s.hasSession || !s.getStored ? s.get : s.getStored; }

bool Read(const std::string& key, Kind want, sqlite3_stmt** row) {
    Store& s = S();
    if (!s.get) return false;
    sqlite3_stmt* get = Getter(s);
    sqlite3_reset(get);
    sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(get);
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE) {
            // Locked or unreadable: the caller gets the default, and a change that read it fails.
            if (s.inChange) s.changeFailed = true;
            if (!s.readsFailing)
                Debug::LogError(Str("Preferences: could not read '", key, "': ", sqlite3_errmsg(s.db),
                                    "; reading defaults until the store answers again"));
            s.readsFailing = true;
            return false;
        }
        s.readsFailing = false;
        return false;
    }
    s.readsFailing = false;
    if (sqlite3_column_int(get, 0) != want) return false;
    *row = get;
    return true;
}

bool Write(const std::string& key, Kind kind, const std::function<void(sqlite3_stmt*)>& bindValue) {
    Store& s = S();
    auto bind = [&](sqlite3_stmt* st) {
        sqlite3_reset(st);
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        if (st == s.forget) return;
        sqlite3_bind_int(st, 2, kind);
        bindValue(st);
    };
    std::string why;
    bool ok = false;
    if (!s.put || !s.writable) {
        why = Str("the store at ", s.path, " ", s.unwritable);
    } else {
        bind(s.put);
        ok = sqlite3_step(s.put) == SQLITE_DONE;
        if (!ok) why = sqlite3_errmsg(s.db);
        sqlite3_reset(s.put);
    }
    if (ok) {
        if (s.hasSession) {  // the stored value is the one to read again
            bind(s.forget);
            sqlite3_step(s.forget);
            sqlite3_reset(s.forget);
        }
        if (!s.inChange) Committed();  // a change counts once, when it commits
        return true;
    }
    ++s.failedWrites;
    // Inside a change the whole change fails; alone, the value holds for this run.
    bool kept = false;
    if (s.inChange) {
        s.changeFailed = true;
    } else if (s.keep) {
        bind(s.keep);
        kept = sqlite3_step(s.keep) == SQLITE_DONE;
        sqlite3_reset(s.keep);
        s.hasSession = s.hasSession || kept;
    }
    Debug::LogError(Str("Preferences: could not store '", key, "': ", why,
                        kept ? "; it holds until the game closes" : ""));
    return false;
}

double FloatForJson(float f) {
    return std::strtod(FloatChars(f).c_str(), nullptr);
}

}  // namespace

bool PlayerPrefs::Open(const std::string& path, const OpenOptions& options) {
    namespace fs = std::filesystem;
    g_store.Close();
    g_store.lastError.clear();
    bool memory = path == ":memory:";
    std::string why;
    sqlite3* db = nullptr;
    bool refused = false;  // the path itself is unusable: nothing is moved or created
    if (!memory) {
        std::error_code ec;
        fs::file_status st = fs::status(path, ec);
        fs::path dir = fs::path(path).parent_path();
        if (fs::exists(st) && !fs::is_regular_file(st)) {
            why = fs::is_directory(st) ? "it is a folder, not a file" : "it is not a regular file";
            refused = true;
        } else if (!dir.empty() && !fs::is_directory(dir, ec)) {
            if (!options.createFolders || options.readOnly) {
                why = "its folder " + dir.string() + " does not exist";
                refused = true;
            } else if (!fs::create_directories(dir, ec) && ec) {
                why = "its folder could not be created: " + ec.message();
                refused = true;
            }
        } else if (options.readOnly && !fs::exists(st)) {
            Debug::LogWarning(Str("Preferences: no store at ", path, "; nothing is stored there"));
            refused = true;  // reads as an empty store, and no file is created
            why.clear();
        }
    }
    bool corrupt = false;
    std::string unwritable;  // why an existing store is read as it is, without writes
    if (!refused && !OpenDb(path, options.readOnly, &db, why, corrupt)) {
        db = nullptr;
        if (corrupt) {
            Debug::LogError(Str("Preferences: ", path, " is corrupt or not a preference store (", why, ")"));
            // Only the game sets a broken regular file aside; a read-only open changes nothing.
            if (!memory && !options.readOnly && std::filesystem::is_regular_file(path)) {
                MoveAside(path);
                if (!OpenDb(path, false, &db, why, corrupt)) db = nullptr;
            }
        } else if (!memory && std::filesystem::is_regular_file(path)) {
            // The file may be sound but cannot be used as usual now (a full disk has no room for
            // the WAL index, an I/O error, another process holding it exclusively): read it as it
            // is and store nothing, so nothing is lost. What its journal holds beyond the file is
            // seen again once the store opens as usual.
            const bool locked = why.find("locked") != std::string::npos;
            unwritable = Str("cannot be written (", why, locked ? ")" : "; is the disk full?)");
            std::string again;
            if (!OpenDb(path, true, &db, again, corrupt, /*immutable=*/true)) db = nullptr;
        }
    }
    if (!db) {
        if (!why.empty()) {
            g_store.lastError = Str(path, ": ", why);
            Debug::LogError(
                Str("Preferences: could not open ", path, " (", why, "); keeping preferences in memory"));
        }
        sqlite3_open(":memory:", &db);
        g_store.path = ":memory:";
    } else {
        g_store.path = path;
    }
    g_store.db = db;
    g_store.unwritable = unwritable.empty() ? "is read-only" : unwritable;
    if (!Prepare(g_store, options.readOnly || !unwritable.empty())) {
        g_store.Close();
        if (g_store.lastError.empty()) g_store.lastError = Str(path, ": the store could not be prepared");
        return false;
    }
    return g_store.path == path || (options.readOnly && refused && why.empty());
}

const std::string& PlayerPrefs::lastError() {
    return g_store.lastError;
}
bool PlayerPrefs::isWritable() {
    return g_store.db && g_store.writable;
}
int PlayerPrefs::failedWrites() {
    return g_store.failedWrites;
}

void PlayerPrefs::Close() {
    g_store.Close();
}
bool PlayerPrefs::isOpen() {
    return g_store.db != nullptr;
}
const std::string& PlayerPrefs::path() {
    return g_store.path;
}

std::string PlayerPrefs::DefaultPath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string base;
    if (xdg && *xdg == '/')
        base = xdg;
    else {
        const char* home = std::getenv("HOME");
        base = std::string(home && *home ? home : ".") + "/.local/share";
    }
    return base + "/moto/prefs.sqlite";
}

// Each read resets its statement before returning: a statement left stepping would hold a read
// transaction open, so later reads would keep seeing an old snapshot and a change could not take
// the write lock while another process writes (SQLite refuses such an upgrade at once).
int PlayerPrefs::GetInt(const std::string& key, int def) {
    sqlite3_stmt* row = nullptr;
    const int v = Read(key, kInt, &row) ? sqlite3_column_int(row, 1) : def;
    sqlite3_reset(Getter(g_store));
    return v;
}
float PlayerPrefs::GetFloat(const std::string& key, float def) {
    sqlite3_stmt* row = nullptr;
    const float v = Read(key, kFloat, &row) ? static_cast<float>(sqlite3_column_double(row, 1)) : def;
    sqlite3_reset(Getter(g_store));
    return v;
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
    sqlite3_stmt* row = nullptr;
    std::string v = def;
    if (Read(key, kString, &row)) {
        const unsigned char* t = sqlite3_column_text(row, 1);
        const int n = sqlite3_column_bytes(row, 1);
        v = t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(n)) : std::string();
    }
    sqlite3_reset(Getter(g_store));
    return v;
}
bool PlayerPrefs::SetInt(const std::string& key, int v) {
    return Write(key, kInt, [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 3, v); });
}
bool PlayerPrefs::SetFloat(const std::string& key, float v) {
    return Write(key, kFloat, [&](sqlite3_stmt* st) { sqlite3_bind_double(st, 3, static_cast<double>(v)); });
}
bool PlayerPrefs::SetString(const std::string& key, const std::string& v) {
    return Write(key, kString, [&](sqlite3_stmt* st) {
        sqlite3_bind_text(st, 3, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    });
}

bool PlayerPrefs::Atomically(const std::function<bool()>& writes) {
    Store& s = S();
    if (s.inChange) {
        const bool ok = writes();
        if (!ok) s.changeFailed = true;
        return ok && !s.changeFailed;
    }
    if (!s.put || !s.writable) {
        ++s.failedWrites;
        Debug::LogError(
            Str("Preferences: could not store a change: the store at ", s.path, " ", s.unwritable));
        return false;
    }
    // IMMEDIATE takes the write lock first, so what the change reads stays current until it commits.
    if (sqlite3_exec(s.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        ++s.failedWrites;
        Debug::LogError(Str("Preferences: could not start a change: ", sqlite3_errmsg(s.db)));
        return false;
    }
    s.inChange = true;
    s.changeFailed = false;
    const bool wanted = writes();
    const bool ok = wanted && !s.changeFailed;
    s.inChange = false;
    s.changeFailed = false;
    if (ok) {
        if (sqlite3_exec(s.db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
            Committed();
            return true;
        }
        ++s.failedWrites;
        Debug::LogError(
            Str("Preferences: could not store a change: ", sqlite3_errmsg(s.db), "; nothing of it was kept"));
    }
    // A failed COMMIT or statement may have rolled back already; then this one only reports that.
    if (sqlite3_get_autocommit(s.db) == 0) sqlite3_exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool PlayerPrefs::HasKey(const std::string& key) {
    Store& s = S();
    if (!s.get) return false;
    sqlite3_stmt* get = Getter(s);
    sqlite3_reset(get);
    sqlite3_bind_text(get, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    bool found = sqlite3_step(get) == SQLITE_ROW;
    sqlite3_reset(get);
    return found;
}

void PlayerPrefs::DeleteKey(const std::string& key) {
    Store& s = S();
    sqlite3_stmt* st = nullptr;
    for (const char* sql : {"DELETE FROM prefs WHERE key = ?1", "DELETE FROM session_prefs WHERE key = ?1"}) {
        if (sqlite3_prepare_v2(s.db, sql, -1, &st, nullptr) != SQLITE_OK) continue;
        sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    Committed();
}

void PlayerPrefs::DeleteAll() {
    Exec(S().db, "DELETE FROM prefs");
    Exec(S().db, "DELETE FROM session_prefs");
    Committed();
}
void PlayerPrefs::Save() {}

void PlayerPrefs::SetPersistHook(std::function<void()> hook) {
    g_persistHook = std::move(hook);
}

void PlayerPrefs::PersistDone(uint64_t upToWrite, bool ok, const std::string& error) {
    g_persistFailed = !ok;
    if (!ok) {
        Debug::LogError(Str("Preferences: the last ", g_writes - g_persisted, " write(s) are not kept yet (",
                            error.empty() ? "unknown error" : error,
                            "); they are tried again with the next write"));
        return;
    }
    if (upToWrite > g_persisted && upToWrite <= g_writes) g_persisted = upToWrite;
}

uint64_t PlayerPrefs::writeCount() {
    return g_writes;
}

bool PlayerPrefs::persisted() {
    return g_persisted == g_writes;
}

bool PlayerPrefs::persistFailing() {
    return g_persistFailed && !persisted();
}

std::string PlayerPrefs::DumpJson() {
    Store& s = S();
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(s.db, "SELECT key, kind, value FROM prefs ORDER BY key", -1, &st, nullptr) !=
        SQLITE_OK)
        return out.dump(2);
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                        static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        int kind = sqlite3_column_int(st, 1);
        nlohmann::ordered_json entry;
        if (kind == kInt) {
            entry["kind"] = "int";
            entry["value"] = sqlite3_column_int(st, 2);
        } else if (kind == kFloat) {
            entry["kind"] = "float";
            entry["value"] = FloatForJson(static_cast<float>(sqlite3_column_double(st, 2)));
        } else {
            entry["kind"] = "string";
            const unsigned char* t = sqlite3_column_text(st, 2);
            entry["value"] = t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        }
        out[key] = entry;
    }
    sqlite3_finalize(st);
    return out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace engine
