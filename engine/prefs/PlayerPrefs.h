#pragma once
// Stored preferences: int, float and string values under case-sensitive keys, kept in one SQLite
// file (WAL). Every write is committed when it is made, so a killed process loses nothing already
// written. A file that is corrupt or is not a preference store is moved aside and a fresh one used.
#include <string>

namespace engine {

struct PlayerPrefs {
    // Opens the store at `path` (creating it). Returns false only when no store could be opened at
    // all; the store then lives in memory for this run.
    static bool Open(const std::string& path);
    static void Close();
    static bool isOpen();
    static const std::string& path();
    // `$XDG_DATA_HOME/moto/prefs.sqlite`, else `~/.local/share/moto/prefs.sqlite`.
    static std::string DefaultPath();

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    // Each write is committed at once: true when it was, false (with a logged error) when the
    // store refused it; the stored value is then unchanged.
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();  // writes are already committed; kept for callers that ask

    // Every stored key with its kind and value: {"key": {"kind": "int", "value": 3}, ...}.
    static std::string DumpJson();
};

}  // namespace engine
