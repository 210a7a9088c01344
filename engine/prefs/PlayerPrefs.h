#pragma once
// Stored preferences: int, float and string values under case-sensitive keys, kept in one SQLite
// file (WAL). Every write is committed when it is made, so a killed process loses nothing already
// written. A regular file that is corrupt or is not a preference store is moved aside and a fresh one
// used; a path that is not a regular file (a folder, a device) is refused and left alone.
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

struct PlayerPrefs {
    struct OpenOptions {
        // Reads only: nothing is created, moved aside or written (a missing file reads as empty).
        bool readOnly = false;
        // Creates missing parent folders (the default data folder); when false a missing folder is
        // an error.
        bool createFolders = true;
    };
    // Opens the store at `path` (creating it unless read-only). Returns false when that store could
    // not be opened; lastError() says why and the store then lives in memory for this run.
    static bool Open(const std::string& path, const OpenOptions& options);
    static bool Open(const std::string& path) { return Open(path, OpenOptions{}); }
    // Why the last Open failed, or "".
    static const std::string& lastError();
    // False when the open store cannot take writes (a read-only file or folder, or read-only mode).
    static bool isWritable();
    // Writes that failed since the store was opened (read-only, full disk, locked by another
    // process): the game shows that progress is not being saved.
    static int failedWrites();
    static void Close();
    static bool isOpen();
    static const std::string& path();
    // `$XDG_DATA_HOME/moto/prefs.sqlite`, else `~/.local/share/moto/prefs.sqlite`.
    static std::string DefaultPath();

    static int GetInt(const std::string& key, int defaultValue = 0);
    static float GetFloat(const std::string& key, float defaultValue = 0.0f);
    static std::string GetString(const std::string& key, const std::string& defaultValue = "");
    // Each write is committed at once; false (with the error logged) when it was not stored.
    static bool SetInt(const std::string& key, int value);
    static bool SetFloat(const std::string& key, float value);
    static bool SetString(const std::string& key, const std::string& value);
    // Runs `writes` as one stored change: every write it makes is kept, or none is. Other processes
    // cannot write in between, so a value read inside and written back is not lost to them. True
    // when `writes` returned true and the whole change was committed; false (nothing stored, the
    // failure logged and counted) when `writes` returned false, one of its reads or writes failed,
    // or the store could not start or commit the change (read-only, locked, full disk). Inside,
    // a write's true means it joined the change. A nested call joins the outer change.
    static bool Atomically(const std::function<bool()>& writes);
    static bool HasKey(const std::string& key);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    static void Save();  // writes are already committed; kept for callers that ask

    // Where a committed write is not yet durable on its own (the browser keeps files in memory and
    // copies them to its persistent storage asynchronously), a hook starts that copy after every
    // committed write, and the platform reports back with PersistDone. Until the copy of the last
    // write has succeeded, persisted() is false: nothing may say the write is kept.
    static void SetPersistHook(std::function<void()> hook);
    static void PersistDone(uint64_t upToWrite, bool ok, const std::string& error = {});
    static uint64_t writeCount();  // committed writes so far
    static bool persisted();       // every committed write has reached durable storage
    static bool persistFailing();  // the last copy failed and writes are still not durable

    // Every stored key with its kind and value: {"key": {"kind": "int", "value": 3}, ...}.
    static std::string DumpJson();
};

}  // namespace engine
