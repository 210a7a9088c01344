#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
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
        dir = fs::path(testing::TempDir()) / ("wallet-" + std::to_string(getpid()) + "-" +
                                              testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = (dir / "prefs.sqlite").string();
        ASSERT_TRUE(PlayerPrefs::Open(file));
        ASSERT_TRUE(PlayerPrefs::SetFloat(game::prefkeys::kMoney, 10.0f));
    }
    void TearDown() override {
        PlayerPrefs::Close();
        fs::remove_all(dir);
    }
    // Another connection to the same file makes every later write of the balance fail, as a full
    // disk or a locked file would.
    void BreakMoneyWrites() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        char* err = nullptr;
        int rc = sqlite3_exec(db,
                              "CREATE TRIGGER no_money BEFORE INSERT ON prefs WHEN NEW.key = 'Money' "
                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END;",
                              nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }
};

TEST_F(WalletTest, SpendAtBelowAndAboveTheBalance) {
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
    EXPECT_EQ(PlayerPrefs::GetFloat(game::prefkeys::kMoney, -1), 0.0f);
}

TEST_F(WalletTest, RefusesAmountsThatAreNotMoneyAndChangesNothing) {
    for (double amount : {kNaN, -1.0, -0.0001, kInf, -kInf}) {
        LogCapture log;
        EXPECT_FALSE(Wallet::CanAfford(amount)) << amount;
        EXPECT_FALSE(Wallet::Add(amount, "entrega")) << amount;
        EXPECT_FALSE(Wallet::Spend(amount, "aposta")) << amount;
        EXPECT_EQ(log.Count(LogLevel::Error, "Wallet: refused"), 2) << amount;
        EXPECT_TRUE(log.HasError("'entrega'"));
        EXPECT_TRUE(log.HasError("'aposta'"));
        EXPECT_DOUBLE_EQ(Wallet::Balance(), 10) << amount;
    }
    // A sum the stored float cannot hold is refused too.
    LogCapture log;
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
    EXPECT_FALSE(PlayerPrefs::SetFloat(game::prefkeys::kMoney, 3.0f));
    EXPECT_TRUE(log.HasError("could not store 'Money'"));
    log.Clear();
    EXPECT_FALSE(Wallet::Spend(3, "capacete"));
    EXPECT_FALSE(Wallet::Add(3, "entrega"));
    EXPECT_TRUE(log.HasError("refused to spend 3 for 'capacete': the balance could not be stored"));
    EXPECT_TRUE(log.HasError("refused to add 3 for 'entrega'"));
    EXPECT_DOUBLE_EQ(Wallet::Balance(), 10);
    // Other keys still store: only the balance's write failed.
    EXPECT_TRUE(PlayerPrefs::SetInt(game::prefkeys::kIdBike, 2));
}

}  // namespace
