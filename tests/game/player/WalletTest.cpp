/*
 * Checks the player's wallet against a real SQLite preferences file instead of a mock. Each test
 * gets its own folder, an open store and a starting balance of 10, then drives the wallet and
 * compares three things: the returned result, the logged errors and the balance read back.
 * Failures are provoked inside the database, through a trigger that rejects writes of one key.
 * Several tests close and reopen the store to prove that a value reached the file, and the last
 * one lets two child processes pay into the same file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "engine/core/Log.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/player/PrefKeys.h"
#include "game/player/Wallet.h"

using namespace engine;
using game::Wallet;
namespace fs = std::filesystem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct WalletTest : ::testing::Test {
    fs::path dir;
    std::string file;
    void SetUp() override {
        // Process id and test name together keep test runs in parallel from sharing a store.
        dir = fs::path(testing::TempDir()) / ("wallet-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        // A leftover folder under the same name would bring its old balance and triggers into this
        // test.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "prefs.sqlite").string();
        ASSERT_TRUE(PlayerPrefs::Open(file));
        ASSERT_TRUE(PlayerPrefs::SetFloat(game::prefkeys::kMoney, 10.0f));
    }
    void TearDown() override {
        // The store lets go of the file before its folder is deleted.
        PlayerPrefs::Close();
        fs::remove_all(dir);
    }
    // Another connection to the same file makes every later write of the balance fail, as a full
    // disk or a locked file would.
    void BreakMoneyWrites() { BreakWritesOf("Money"); }
    // The trigger is saved in the database file, so it outlives this connection and also binds the
    // one PlayerPrefs holds. Its name is fixed: a second call on the same file fails, so a test
    // can break just one key.
    void BreakWritesOf(const std::string& key) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        const std::string sql = "CREATE TRIGGER no_write BEFORE INSERT ON prefs WHEN NEW.key = '" + key +
                                "' BEGIN SELECT RAISE(ABORT, 'disk full'); END;";
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
};

TEST_F(WalletTest, SpendAtBelowAndAboveTheBalance) {
    // The cases share one balance and depend on their order: 10 - 4 = 6, 6 - 6 = 0, then 0 and
    // 0.01 are tried against an empty wallet.
    struct Case {
        double amount;
        bool ok;
        double after;
    } cases[] = {
        {4, true, 6},      // below
        {6, true, 0},      // exactly the rest
        {0, true, 0},      // nothing, even at zero
        {0.01, false, 0},  // above
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(Wallet::CanAfford(c.amount), c.ok) << c.amount;
        EXPECT_EQ(Wallet::Spend(c.amount, "peça"), c.ok) << c.amount;
        EXPECT_DOUBLE_EQ(Wallet::Balance(), c.after) << c.amount;
        EXPECT_EQ(log.HasError("Wallet: refused to spend"), !c.ok) << c.amount;
        if (!c.ok) EXPECT_TRUE(log.HasError("'peça'"));
    }
    // The default of -1 tells a stored zero from a missing key.
    EXPECT_EQ(PlayerPrefs::GetFloat(game::prefkeys::kMoney, -1), 0.0f);
}

TEST_F(WalletTest, RefusesAmountsThatAreNotMoneyAndChangesNothing) {
    for (double amount : {kNaN, -1.0, -0.0001, kInf, -kInf}) {
        LogCapture log;
        EXPECT_FALSE(Wallet::CanAfford(amount)) << amount;
        EXPECT_FALSE(Wallet::Add(amount, "entrega")) << amount;
        EXPECT_FALSE(Wallet::Spend(amount, "aposta")) << amount;
        // Two, not three: Add and Spend log their refusal, while CanAfford only answers.
        EXPECT_EQ(log.Count(LogLevel::Error, "Wallet: refused"), 2) << amount;
        EXPECT_TRUE(log.HasError("'entrega'"));
        EXPECT_TRUE(log.HasError("'aposta'"));
        EXPECT_DOUBLE_EQ(Wallet::Balance(), 10) << amount;
    }
    // A sum the stored float cannot hold is refused too.
    LogCapture log;
    // 1e39 is a finite double, but the largest float is about 3.4e38.
    EXPECT_FALSE(Wallet::Add(1e39, "prêmio"));
    EXPECT_TRUE(log.HasError("overflow"));
    EXPECT_DOUBLE_EQ(Wallet::Balance(), 10);
}

TEST_F(WalletTest, AddStoresTheNewBalanceAtOnce) {
    EXPECT_TRUE(Wallet::Add(2.5, "entrega"));
    EXPECT_TRUE(Wallet::Add(0, "nada"));
    EXPECT_DOUBLE_EQ(Wallet::Balance(), 12.5);
    // Stored, not cached: a reopened store reads it back.
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_DOUBLE_EQ(Wallet::Balance(), 12.5);
    EXPECT_TRUE(Wallet::CanAfford(12.5));
    EXPECT_FALSE(Wallet::CanAfford(12.51));
}

TEST_F(WalletTest, AFailedStoreWriteIsReportedAndLeavesTheBalance) {
    BreakMoneyWrites();
    LogCapture log;
    // Money is written in changes, which hold nothing when refused.
    EXPECT_FALSE(PlayerPrefs::Atomically([] { return PlayerPrefs::SetFloat(game::prefkeys::kMoney, 3.0f); }));
    EXPECT_TRUE(log.HasError("could not store 'Money'"));
    // Drops the store's message from the direct write, so the checks below see only what the
    // wallet calls log.
    log.Clear();
    EXPECT_FALSE(Wallet::Spend(3, "capacete"));
    EXPECT_FALSE(Wallet::Add(3, "entrega"));
    EXPECT_TRUE(log.HasError("refused to spend 3 for 'capacete': the balance could not be stored"));
    EXPECT_TRUE(log.HasError("refused to add 3 for 'entrega'"));
    EXPECT_DOUBLE_EQ(Wallet::Balance(), 10);
    // Other keys still store: only the balance's write failed.
    EXPECT_TRUE(PlayerPrefs::SetInt(game::prefkeys::kIdBike, 2));
}

// A purchase stores the payment and the goods together: both or neither, whatever fails.
TEST_F(WalletTest, APurchaseStoresThePaymentAndTheGoodsTogether) {
    const std::string unlock = game::prefkeys::BikeUnlocked(3);
    auto deliver = [&] { return PlayerPrefs::SetInt(unlock, 1); };
    {
        LogCapture log;
        EXPECT_FALSE(Wallet::Purchase(10.5, "moto 3", deliver));  // unaffordable
        EXPECT_TRUE(log.HasError("refused to buy 10.5 for 'moto 3': the balance is only 10"));
        EXPECT_FALSE(Wallet::Purchase(kNaN, "moto 3", deliver));
        // 4 is within the balance of 10, so only the failed delivery can stop this purchase.
        EXPECT_FALSE(Wallet::Purchase(4, "moto 3", [] { return false; }));  // the goods refuse
        EXPECT_TRUE(log.HasError("nothing was paid"));
    }
    EXPECT_DOUBLE_EQ(Wallet::Balance(), 10);
    EXPECT_FALSE(PlayerPrefs::HasKey(unlock));

    BreakWritesOf(unlock);  // the goods cannot be stored: the payment is taken back with them
    {
        LogCapture log;
        EXPECT_FALSE(Wallet::Purchase(4, "moto 3", deliver));
        EXPECT_TRUE(log.HasError("could not store 'bikeUnlocked3'"));
    }
    // The trigger blocks only the goods' key, so the payment alone could have been written; a
    // balance of 10 rather than 6 shows it was undone.
    EXPECT_DOUBLE_EQ(Wallet::Balance(), 10);
    EXPECT_FALSE(PlayerPrefs::HasKey(unlock));
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file));
    EXPECT_DOUBLE_EQ(Wallet::Balance(), 10);

    // Bike 2 has another key, which the trigger lets through.
    EXPECT_TRUE(Wallet::Purchase(4, "moto 2",
                                 [] { return PlayerPrefs::SetInt(game::prefkeys::BikeUnlocked(2), 1); }));
    EXPECT_DOUBLE_EQ(Wallet::Balance(), 6);
    EXPECT_EQ(PlayerPrefs::GetInt(game::prefkeys::BikeUnlocked(2)), 1);
}

// Two games on one store (two processes) paid at the same moment: every payment counts, none is
// written over by the other's stale balance.
TEST_F(WalletTest, TwoProcessesPaidAtOnceLoseNoPayment) {
    // An SQLite connection must not be carried across a fork, so the parent closes its own and
    // each process opens a new one.
    PlayerPrefs::Close();
    constexpr int kPayments = 150;
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        if (child == 0) {
            LogCapture quiet;
            PlayerPrefs::Open(file);
            int stored = 0;
            // Add's bool counts as 0 or 1, so the sum is the number of accepted payments.
            for (int i = 0; i < kPayments; ++i) stored += Wallet::Add(1, "entrega");
            PlayerPrefs::Close();
            if (stored != kPayments)
                for (auto& l : quiet.lines()) std::fprintf(stderr, "child: %s\n", l.text.c_str());
            std::fflush(stderr);
            // _exit ends the child without running the parent's exit handlers or the rest of the
            // test program; it need not flush stdio, hence the fflush before it.
            _exit(stored == kPayments ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The exit status means something only after a normal exit, so a child killed by a signal
        // fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a payment was refused";
    }
    ASSERT_TRUE(PlayerPrefs::Open(file));
    // 10 + 2 * 150 = 310; each payment overwritten by a stale balance would leave the total lower.
    EXPECT_DOUBLE_EQ(Wallet::Balance(), 10 + 2 * kPayments);
}

}  // namespace
