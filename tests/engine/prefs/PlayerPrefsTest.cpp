#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
struct PrefsTest : ::testing::Test {
    fs::path dir;
    std::string file;
    void SetUp() override {
        // Process id and test name keep parallel runs apart; removing the directory first clears
        // leftovers from an earlier process with the same id.
        dir = fs::path(testing::TempDir()) / ("prefs-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "prefs.sqlite").string();
    }
    void TearDown() override {
        PlayerPrefs::Close();
        fs::remove_all(dir);
    }
    // Skips names ending in .sqlite-wal, so a write-ahead log moved along with its database does
    // not count as a second file.
    int AsideCount() const {
        int n = 0;
        for (auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos &&
                e.path().extension() != ".sqlite-wal")
                ++n;
        return n;
    }
};
}  // namespace

TEST_F(PrefsTest, FreshStoreReadsDefaultsAndKeysAreCaseSensitive) {
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_EQ(PlayerPrefs::GetFloat("Money"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetInt("npa", -1), -1);
    EXPECT_EQ(PlayerPrefs::GetString("playername", "Guest"), "Guest");
    EXPECT_FALSE(PlayerPrefs::HasKey("bikeUnlocked1"));
    PlayerPrefs::SetInt("IdBike", 3);
    EXPECT_EQ(PlayerPrefs::GetInt("idbike", 7), 7);
    EXPECT_EQ(PlayerPrefs::GetInt("IdBike"), 3);
    // Another kind under the key reads as absent.
    EXPECT_EQ(PlayerPrefs::GetFloat("IdBike", 1.5f), 1.5f);
    PlayerPrefs::SetFloat("Money", -12.5f);  // the store never clamps
    EXPECT_EQ(PlayerPrefs::GetFloat("Money"), -12.5f);
    // Quotes and SQL text must come back unchanged, which means the value is stored as data and
    // not pasted into a statement.
    PlayerPrefs::SetString("playername", "João 'quote'; DROP TABLE prefs; --");
    EXPECT_EQ(PlayerPrefs::GetString("playername"), "João 'quote'; DROP TABLE prefs; --");
    PlayerPrefs::DeleteKey("IdBike");
    EXPECT_FALSE(PlayerPrefs::HasKey("IdBike"));
}

TEST_F(PrefsTest, FloatsAccumulateWithoutRounding) {
    ASSERT_TRUE(PlayerPrefs::Open(file));
    float expected = 0;
    for (int i = 0; i < 100; ++i) {
        PlayerPrefs::SetFloat("Money", PlayerPrefs::GetFloat("Money") + 0.1f);
        expected += 0.1f;
    }
    // Exact equality is intended: both sums take the same float steps, so any rounding in the
    // store would make them part.
    EXPECT_EQ(PlayerPrefs::GetFloat("Money"), expected);
}

TEST_F(PrefsTest, ValuesSurviveAProcessRestart) {
    pid_t pid = fork();
    if (pid == 0) {
        PlayerPrefs::Open(file);
        PlayerPrefs::SetInt("IdBike", 2);
        PlayerPrefs::SetFloat("Money", 12.35f);
        PlayerPrefs::SetString("playername", "Zé");
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_EQ(PlayerPrefs::GetInt("IdBike"), 2);
    EXPECT_EQ(PlayerPrefs::GetFloat("Money"), 12.35f);
    EXPECT_EQ(PlayerPrefs::GetString("playername"), "Zé");
    std::string json = PlayerPrefs::DumpJson();
    EXPECT_NE(json.find("\"Money\": {\n    \"kind\": \"float\",\n    \"value\": 12.35"), std::string::npos)
        << json;
}

TEST_F(PrefsTest, KillDuringAWriteLoopLosesNothingAlreadyWritten) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        PlayerPrefs::Open(file);
        for (int i = 1;; ++i) {
            PlayerPrefs::SetInt("counter", i);
            PlayerPrefs::SetString("text" + std::to_string(i % 7), std::string(200, 'a' + i % 26));
            // The number is sent only after both setters have returned, so whatever the parent
            // reads counts as already stored.
            if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
        }
    }
    // With the parent's copy of the write end closed, read() reports end of file if the child dies
    // early; otherwise it would block forever.
    close(fds[1]);
    int acknowledged = 0, v = 0;
    while (acknowledged < 300 && read(fds[0], &v, sizeof v) == sizeof v) acknowledged = v;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    ASSERT_GE(acknowledged, 300);
    LogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_FALSE(log.HasError());
    // The child may run on between the last number read and the kill, for example to 305 after 300
    // was read, so the counter may be ahead but never behind.
    EXPECT_GE(PlayerPrefs::GetInt("counter"), acknowledged);
}

TEST_F(PrefsTest, CorruptOrForeignFilesAreMovedAsideNotDeleted) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
    } cases[] = {
        {"garbage", [](const std::string& f) { std::ofstream(f) << std::string(5000, 'x'); }},
        {"truncated sqlite",
         [](const std::string& f) {
             PlayerPrefs::Open(f);
             for (int i = 0; i < 200; ++i)
                 PlayerPrefs::SetString("k" + std::to_string(i), std::string(100, 'v'));
             PlayerPrefs::Close();
             fs::resize_file(f, 3000);
         }},
        {"other program's database",
         [](const std::string& f) {
             PlayerPrefs::Open(f);
             PlayerPrefs::Close();
             std::ofstream(f + "-x");  // unused
             FILE* p = popen(("sqlite3 '" + f + "' 'CREATE TABLE t(a)' 2>/dev/null").c_str(), "r");
             if (p) pclose(p);
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::Close();
        for (auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        c.make(file);
        LogCapture log;
        PlayerPrefs::Open(file);
        if (std::string(c.what) == "other program's database" && !log.HasError())
            continue;  // no sqlite3 tool
        EXPECT_TRUE(log.HasError("moved to"));
        EXPECT_EQ(AsideCount(), 1);
        PlayerPrefs::SetInt("after", 1);
        EXPECT_EQ(PlayerPrefs::GetInt("after"), 1);
        EXPECT_EQ(PlayerPrefs::path(), file);
    }
}

// Paths that are not a store file are refused and left exactly as they were.
TEST_F(PrefsTest, PathsThatAreNotAStoreFileAreRefusedAndLeftAlone) {
    fs::create_directories(dir / "folder" / "inside");
    struct Case {
        std::string path;
        PlayerPrefs::OpenOptions options;
        const char* why;
    } cases[] = {
        {(dir / "folder").string(), {}, "it is a folder"},
        {"/dev/null", {}, "not a regular file"},
        {(dir / "missing" / "prefs.sqlite").string(),
         {.readOnly = false, .createFolders = false},
         "does not exist"},
        {(dir / "missing" / "prefs.sqlite").string(),
         {.readOnly = true, .createFolders = true},
         "does not exist"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Open(c.path, c.options));
        EXPECT_NE(PlayerPrefs::lastError().find(c.why), std::string::npos) << PlayerPrefs::lastError();
        EXPECT_TRUE(log.HasError(c.why));
        EXPECT_EQ(AsideCount(), 0);
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder" / "inside"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    // The default data folder is created.
    EXPECT_TRUE(PlayerPrefs::Open((dir / "made" / "prefs.sqlite").string()));
    EXPECT_TRUE(fs::is_regular_file(dir / "made" / "prefs.sqlite"));
}

TEST_F(PrefsTest, AReadOnlyOpenChangesNothing) {
    // A missing store reads as empty and is not created.
    EXPECT_TRUE(PlayerPrefs::Open(file, {.readOnly = true}));
    EXPECT_EQ(PlayerPrefs::GetInt("IdBike", 7), 7);
    EXPECT_FALSE(PlayerPrefs::isWritable());
    EXPECT_FALSE(PlayerPrefs::SetInt("IdBike", 1));
    EXPECT_FALSE(fs::exists(file));
    // A stored value is read; a write is refused and the file keeps its value.
    ASSERT_TRUE(PlayerPrefs::Open(file));
    ASSERT_TRUE(PlayerPrefs::SetInt("IdBike", 2));
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file, {.readOnly = true}));
    EXPECT_EQ(PlayerPrefs::GetInt("IdBike"), 2);
    EXPECT_FALSE(PlayerPrefs::SetInt("IdBike", 3));
    EXPECT_EQ(PlayerPrefs::failedWrites(), 1);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_EQ(PlayerPrefs::GetInt("IdBike"), 2);
    PlayerPrefs::Close();
    // A corrupt store is reported, not moved aside.
    fs::remove(file);
    std::ofstream(file) << std::string(5000, 'x');
    LogCapture log;
    EXPECT_FALSE(PlayerPrefs::Open(file, {.readOnly = true}));
    EXPECT_TRUE(log.HasError("corrupt"));
    EXPECT_EQ(AsideCount(), 0);
    EXPECT_EQ(fs::file_size(file), 5000u);
}

// A store that refuses writes (an immutable file, another process holding the write lock) keeps
// what it had; each refused write says so and is counted, reads go on, and the refused value
// holds for the rest of the run (the game goes on with the player's choice) but is not stored.
TEST_F(PrefsTest, WritesThatCannotBeStoredFailLoudlyAndLoseNothing) {
    ASSERT_TRUE(PlayerPrefs::Open(file));
    ASSERT_TRUE(PlayerPrefs::SetFloat("Money", 40.0f));
    PlayerPrefs::Close();

    // Another connection holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        ASSERT_TRUE(PlayerPrefs::Open(file));
        EXPECT_TRUE(PlayerPrefs::isWritable());
        EXPECT_FALSE(PlayerPrefs::SetFloat("Money", 10.0f));
        EXPECT_EQ(PlayerPrefs::failedWrites(), 1);
        EXPECT_TRUE(
            log.HasError("could not store 'Money': database is locked; it holds until the game closes"));
        EXPECT_EQ(PlayerPrefs::GetFloat("Money"), 10.0f);
        EXPECT_TRUE(PlayerPrefs::HasKey("Money"));
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_EQ(PlayerPrefs::GetFloat("Money"), 40.0f);    // never stored
    EXPECT_TRUE(PlayerPrefs::SetFloat("Money", 10.0f));  // free again
    PlayerPrefs::Close();

    // An immutable file (root ignores permission bits, not this flag).
    if (std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "no chattr here";
    {
        LogCapture log;
        PlayerPrefs::Open(file);
        EXPECT_FALSE(PlayerPrefs::isWritable());
        EXPECT_TRUE(log.HasError("read-only"));
        EXPECT_EQ(PlayerPrefs::GetFloat("Money"), 10.0f);
        EXPECT_FALSE(PlayerPrefs::SetFloat("Money", 1.0f));
        EXPECT_EQ(PlayerPrefs::GetFloat("Money"), 1.0f);
        EXPECT_FALSE(PlayerPrefs::Atomically([] { return PlayerPrefs::SetInt("n", 1); }));
        EXPECT_FALSE(PlayerPrefs::HasKey("n"));  // a refused change holds nothing
        PlayerPrefs::Close();
    }
    std::system(("chattr -i '" + file + "'").c_str());
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_EQ(PlayerPrefs::GetFloat("Money"), 10.0f);
}

// Where storage needs a copy after each write (the browser's), a write counts as kept only once
// the copy that includes it succeeded: a failed copy, or one that started before a later write,
// leaves the store unpersisted.
TEST_F(PrefsTest, WritesAreKeptOnlyWhenTheirCopySucceeded) {
    ASSERT_TRUE(PlayerPrefs::Open(file));
    std::vector<uint64_t> copies;
    PlayerPrefs::SetPersistHook([&] { copies.push_back(PlayerPrefs::writeCount()); });
    PlayerPrefs::SetInt("a", 1);
    PlayerPrefs::SetString("b", "x");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_FALSE(PlayerPrefs::persisted());

    PlayerPrefs::PersistDone(copies[0], true);  // the first copy holds only the first write
    EXPECT_FALSE(PlayerPrefs::persisted());
    EXPECT_FALSE(PlayerPrefs::persistFailing());  // a copy under way is not a failure
    {
        LogCapture log;
        PlayerPrefs::PersistDone(copies[1], false, "quota exceeded");
        EXPECT_TRUE(log.HasError("quota exceeded"));
    }
    EXPECT_FALSE(PlayerPrefs::persisted());
    EXPECT_TRUE(PlayerPrefs::persistFailing());
    PlayerPrefs::PersistDone(copies[1], true);
    EXPECT_TRUE(PlayerPrefs::persisted());
    EXPECT_FALSE(PlayerPrefs::persistFailing());

    PlayerPrefs::DeleteKey("a");  // deletes are writes too
    EXPECT_FALSE(PlayerPrefs::persisted());
    PlayerPrefs::PersistDone(copies.back(), true);
    EXPECT_TRUE(PlayerPrefs::persisted());
    const size_t before = copies.size();
    EXPECT_TRUE(PlayerPrefs::Atomically([] { return PlayerPrefs::SetInt("d", 1) && PlayerPrefs::SetInt("e", 2); }));
    EXPECT_EQ(copies.size(), before + 1);  // a change is copied once, when it commits
    PlayerPrefs::SetPersistHook(nullptr);
    PlayerPrefs::SetInt("c", 3);  // without a hook a committed write is kept at once
    EXPECT_TRUE(PlayerPrefs::persisted());
}

// A change is kept whole or not at all: a refused or failed part takes the earlier writes with it.
TEST_F(PrefsTest, AChangeIsStoredWholeOrNotAtAll) {
    ASSERT_TRUE(PlayerPrefs::Open(file));
    ASSERT_TRUE(PlayerPrefs::SetInt("a", 1));
    EXPECT_TRUE(PlayerPrefs::Atomically([] {
        return PlayerPrefs::SetInt("a", 2) && PlayerPrefs::SetString("b", "dois") &&
               PlayerPrefs::Atomically([] { return PlayerPrefs::SetFloat("c", 3.5f); });  // joins the outer
    }));
    EXPECT_FALSE(PlayerPrefs::Atomically([] {
        PlayerPrefs::SetInt("a", 9);
        PlayerPrefs::SetString("b", "nove");
        return false;  // refused
    }));
    // A nested part that fails fails the whole, even when the outer ignores its answer.
    EXPECT_FALSE(PlayerPrefs::Atomically([] {
        PlayerPrefs::SetInt("a", 8);
        PlayerPrefs::Atomically([] { return false; });
        return true;
    }));
    {
        sqlite3* other = nullptr;  // a write inside the change fails
        ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(other,
                               "CREATE TRIGGER no_d BEFORE INSERT ON prefs WHEN NEW.key = 'd' "
                               "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Atomically([] {
            PlayerPrefs::SetInt("a", 7);
            PlayerPrefs::SetInt("d", 1);
            return true;
        }));
        EXPECT_TRUE(log.HasError("could not store 'd'"));
    }
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);
    EXPECT_EQ(PlayerPrefs::GetString("b"), "dois");
    EXPECT_EQ(PlayerPrefs::GetFloat("c"), 3.5f);
    EXPECT_FALSE(PlayerPrefs::HasKey("d"));

    // Another process holds the write lock: the change cannot start, says so, and is counted.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        LogCapture log;
        const int failed = PlayerPrefs::failedWrites();
        EXPECT_FALSE(PlayerPrefs::Atomically([] { return PlayerPrefs::SetInt("a", 5); }));
        EXPECT_TRUE(log.HasError("could not start a change: database is locked"));
        EXPECT_EQ(PlayerPrefs::failedWrites(), failed + 1);
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(PlayerPrefs::GetInt("a"), 2);
}

// A store that cannot be read just now (another process holds the whole file) is not broken: it
// is read as it is, takes no writes, and is never set aside.
TEST_F(PrefsTest, AStoreHeldByAnotherProcessIsReadAsItIsNotSetAside) {
    ASSERT_TRUE(PlayerPrefs::Open(file));
    ASSERT_TRUE(PlayerPrefs::SetFloat("Money", 40.0f));
    PlayerPrefs::Close();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = 1",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    {
        LogCapture log;
        PlayerPrefs::Open(file);
        EXPECT_EQ(AsideCount(), 0);
        EXPECT_FALSE(PlayerPrefs::isWritable());
        EXPECT_TRUE(log.HasError("cannot be written (database is locked)"));
        EXPECT_EQ(PlayerPrefs::GetFloat("Money"), 40.0f);
        EXPECT_FALSE(PlayerPrefs::SetFloat("Money", 2.0f));
        PlayerPrefs::Close();
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_TRUE(PlayerPrefs::isWritable());
    EXPECT_EQ(PlayerPrefs::GetFloat("Money"), 40.0f);
    EXPECT_EQ(AsideCount(), 0);
}
