// The phone's slot machine: bets and their refusal, the stake, spins that stop after ten seconds at
// any frame rate, the pay of each row, the odds of the card draw, the win banner and the spin mark.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "content/PhoneScreen.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiControl.h"
#include "game/phone/CardTable.h"
#include "game/phone/controleCartas.h"
#include "game/phone/sensorCollisor.h"
#include "game/player/Wallet.h"

using namespace engine;
using game::controleCartas;

namespace {

// Builds the phone in its own engine, taps it open and then finds the machine. The fixed seed
// gives each test the same draws on every run. Step and RunToStop both advance by dt, so a test
// changes the frame rate by setting dt.
struct Phone : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    controleCartas* m = nullptr;
    float dt = 1.0f / 60;

    void SetUp() override {
        PlayerPrefs::Open(":memory:");
        Random::InitState(7);
        content::BuildPhone();
        Step();
        ASSERT_TRUE(ui::Tap(content::phoneparts::kOpen));
        Step();
        m = FindObjectOfType<controleCartas>();
        ASSERT_NE(m, nullptr);
    }
    void TearDown() override { PlayerPrefs::Close(); }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) engine.Frame(dt);
    }
    static double Money() { return game::Wallet::Balance(); }
    static void SetMoney(float v) { PlayerPrefs::SetFloat("Money", v); }
    void Bet(const char* text) {
        ui::EnterText(content::phoneparts::kBet, text);
        Step();
    }
    // Spins until the machine stops; returns the seconds of game time it took (-1 after 30 s).
    double RunToStop() {
        // The frame limit is 30 s at the current dt, so a machine that never stops fails the test
        // instead of hanging it. A machine that has already stopped returns 0, which is why a
        // result above 0 also proves that a spin was running.
        double start = engine.time.time;
        for (int i = 0; i < static_cast<int>(30 / dt) && !m->stop; ++i) Step();
        return m->stop ? engine.time.time - start : -1;
    }
    // The cells come in the order of m->sensores, and Judge relies on that being the reading order
    // of its slots.
    std::vector<game::sensorCollisor*> Cells() const {
        std::vector<game::sensorCollisor*> out;
        for (auto& s : m->sensores) out.push_back(s->GetComponent<game::sensorCollisor>());
        return out;
    }
};

TEST_F(Phone, BetsThatAreNotAPositiveNumberBelowTheBalanceAreRefused) {
    struct Case {
        float balance;
        float bet;
        bool starts;
    } cases[] = {
        {100, 100, false},  // the whole balance
        {100, 150, false},
        {100, 99.5f, true},
        {100, 0, false},
        {100, -5, false},
        {100, std::numeric_limits<float>::quiet_NaN(), false},
        {100, std::numeric_limits<float>::infinity(), false},
        {0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "balance " << c.balance << ", bet " << c.bet);
        SetMoney(c.balance);
        // Set directly and not typed, because the text field keeps its old bet on "nan" and "inf"
        // and they would not reach startGame.
        m->apostValue = c.bet;
        // A leftover win of 7 makes the reset visible; from 0 the check below would pass without
        // one.
        m->valueWin = 7;
        m->startGame();
        EXPECT_EQ(m->stop, !c.starts);
        EXPECT_EQ(m->valueWin, 0);  // the win label goes back to 0 also on a refusal
        EXPECT_NEAR(Money(), c.starts ? c.balance - c.bet : c.balance, 1e-4);
        // Finishes an accepted spin so that the next case meets a stopped machine. After a refusal
        // it returns at once.
        RunToStop();
    }
}

TEST_F(Phone, BetTextReadsBothDecimalMarksAndIgnoresTextThatIsNotANumber) {
    struct Case {
        const char* text;
        float bet;  // after typing it, from a bet of 5
    } cases[] = {{"10", 10},     {"99,5", 99.5f}, {"99.5", 99.5f}, {" 12 ", 12}, {"abc", 5}, {"", 5},
                 {"1.000,5", 5}, {"nan", 5},      {"inf", 5},      {"1e3", 5},   {"-3", -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting from 5 shows whether a text was taken or ignored. Reading and accepting are
        // separate steps: "-3" does become the bet here, and it is startGame that refuses a
        // negative one.
        m->apostValue = 5;
        Bet(c.text);
        EXPECT_FLOAT_EQ(m->apostValue, c.bet);
    }
}

TEST_F(Phone, TheStakeIsFixedWhenTheSpinStartsAndPressingSpinAgainChangesNothing) {
    SetMoney(100);
    Bet("10");
    ASSERT_TRUE(ui::Tap(content::phoneparts::kSpin));
    Step(30);
    ASSERT_FALSE(m->stop);
    EXPECT_NEAR(Money(), 90, 1e-4);
    // Typing changes apostValue, the bet for the next spin, while the running spin goes on with
    // valueAposted, the stake taken when it started.
    Bet("50");
    ASSERT_TRUE(ui::Tap(content::phoneparts::kSpin));
    Step();
    EXPECT_NEAR(Money(), 90, 1e-4);  // not charged again
    EXPECT_FLOAT_EQ(m->valueAposted, 10);
    EXPECT_EQ(ui::Find<ui::Text>(content::phoneparts::kWin)->text, "0");
    ASSERT_GT(RunToStop(), 0);
    // Whatever the grid, the pay is a multiple of the first stake.
    double won = Money() - 90;
    EXPECT_NEAR(std::fmod(won, 10.0), 0, 1e-3);
    EXPECT_NEAR(m->valueWin, won, 1e-3);
}

TEST_F(Phone, SpinsStopAfterTenSecondsOnNineDistinctSnappedCardsAtAnyFrameRate) {
    for (float rate : {120.0f, 60.0f, 10.0f, 3.0f}) {
        SCOPED_TRACE(testing::Message() << rate << " frames per second");
        dt = 1 / rate;
        SetMoney(1000);
        m->apostValue = 1;
        m->startGame();
        ASSERT_FALSE(m->stop);
        double took = RunToStop();
        // The stop can only happen on a frame, so the time may miss ten seconds by up to a frame.
        // At 3 frames per second that is 0.33 s, still inside the 0.5 s allowed above.
        EXPECT_GE(took, controleCartas::kMinSpinSeconds - dt);
        EXPECT_LT(took, controleCartas::kMinSpinSeconds + 0.5);
        // In a set, a card held by two cells counts once, so a size of nine proves nine different
        // cards.
        std::set<GameObject*> shown;
        for (auto* cell : Cells()) {
            ASSERT_NE(cell->getObj(), nullptr);
            shown.insert(cell->getObj());
            Vector3 a = cell->transform()->position(), b = cell->getObj()->transform()->position();
            // A snapped card shares x and y with its cell; depth is not compared.
            EXPECT_NEAR(a.x, b.x, 1e-3);
            EXPECT_NEAR(a.y, b.y, 1e-3);
        }
        EXPECT_EQ(shown.size(), 9u);
        EXPECT_EQ(m->cartasSelecionadas.size(), 9u);
        EXPECT_TRUE(m->cartas.empty());
        // Only the nine judged cards are left on the reels.
        Step();
        int cards = 0;
        for (Transform* t : m->pai->transform()->children())
            if (t->gameObject()->name.rfind("Carta", 0) == 0) ++cards;
        EXPECT_EQ(cards, 9);
    }
}

// Puts cards of the given slots (reading order) in the nine cells and lets the machine judge them.
struct Judged : Phone {
    // Puts the machine in the state of a spin about to end: nine cards on the cells, a stake, no
    // win yet and the timer run down. One step then lets the cells find their cards and the
    // machine stop and pay. The stake is not taken from the balance, so a test sees the win alone:
    // 50 becomes 50 plus the win.
    void Judge(const std::array<int, 9>& slots, float stake) {
        std::vector<GameObject*> placed;
        auto cells = Cells();
        for (size_t i = 0; i < 9; ++i) {
            GameObject* card = Instantiate(content::CardTemplate(slots[i]), cells[i]->transform()->position(),
                                           Quaternion::identity());
            // Keeping the world position (true) leaves the card on its cell whatever the transform
            // of the new parent.
            card->transform()->SetParent(m->pai->transform(), true);
            // The machine works on the cards listed in cartas, which is also where addObj puts the
            // ones it draws.
            m->cartas.emplace_back(card);
        }
        m->valueAposted = stake;
        m->valueWin = 0;
        m->stop = false;
        // With the minimum spin time already counted, the stop is due on the very next frame.
        m->countTime = controleCartas::kMinSpinSeconds;
        m->multiplicador = 1e-3f;  // the cards barely move: the cells see them where they are
        Step();
    }
};

TEST_F(Judged, EachFullRowOfOnePayingTagPaysItsMultipleOfTheStake) {
    // Slots: 4 "ferradura" (2x), 5 "sete" (3x), 6 "boa" (5x); 0 to 3 pay nothing.
    struct Case {
        const char* what;
        std::array<int, 9> slots;
        float win;  // with a stake of 10
    } cases[] = {
        {"middle sete, bottom boa", {0, 1, 2, 5, 5, 5, 6, 6, 6}, 80},
        {"no paying row", {4, 5, 6, 5, 6, 4, 6, 4, 5}, 0},
        {"three rows of boa", {6, 6, 6, 6, 6, 6, 6, 6, 6}, 150},
        {"top ferradura", {4, 4, 4, 0, 1, 2, 3, 0, 1}, 20},
        {"a column is not judged", {4, 0, 1, 4, 2, 3, 4, 1, 0}, 0},
        {"a row of three non-paying cards", {0, 0, 0, 1, 2, 3, 3, 2, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetMoney(50);
        // The rows are judged one by one and added up. Middle sete and bottom boa give (3 + 5) x
        // 10 = 80, and three rows of boa give 3 x 5 x 10 = 150.
        Judge(c.slots, 10);
        ASSERT_TRUE(m->stop);
        EXPECT_FLOAT_EQ(m->valueWin, c.win);
        EXPECT_NEAR(Money(), 50 + c.win, 1e-4);
        // The banner is found only while it is active. The wait below outlasts its show time, so a
        // win does not leave it up for the next case.
        EXPECT_EQ(GameObject::Find(content::phoneparts::kBanner) != nullptr, c.win > 0);
        Step(static_cast<int>(2 / dt));  // the banner runs out
    }
}

TEST_F(Phone, AWinAddsToTheBalanceAsItIsAtTheStopNotAsItWasShown) {
    SetMoney(100);
    m->apostValue = 10;
    m->startGame();
    Step(60);
    // A delivery pays while the reels turn.
    ASSERT_TRUE(game::Wallet::Add(25, "delivery"));
    RunToStop();
    // 100 less the stake is 90, then the delivery and the win come on top. Paying out from a
    // balance remembered at the start would lose the 25.
    EXPECT_NEAR(Money(), 90 + 25 + m->valueWin, 1e-3);
    EXPECT_EQ(ui::Find<ui::Text>(content::phoneparts::kBalance)->text,
              controleCartas::NumberText(static_cast<float>(Money())));
}

TEST_F(Phone, TheAutomaticRestartStopsWhenTheBetNoLongerFits) {
    SetMoney(100);
    m->apostValue = 10;
    m->startGame();
    Step(10);
    // Every card gone mid-spin: the machine restarts with the same bet while it fits...
    for (auto& c : m->cartas) controleCartas::RemoveCard(c.get());
    Step();
    EXPECT_FALSE(m->stop);
    // The first start took 100 to 90 and the restart took 90 to 80: a restart is a new spin that
    // pays its own stake.
    EXPECT_NEAR(Money(), 80, 1e-4);
    // ...and stops, charging nothing, once it does not.
    SetMoney(10);
    // A balance of 10 equals the bet, and a bet has to be below the balance, so this restart is
    // refused.
    for (auto& c : m->cartas) controleCartas::RemoveCard(c.get());
    Step();
    EXPECT_TRUE(m->stop);
    EXPECT_EQ(m->multiplicador, 0);
    EXPECT_NEAR(Money(), 10, 1e-4);
}

TEST_F(Phone, ClosingAndReopeningThePhoneMidSpinAddsNoCards) {
    SetMoney(100);
    m->apostValue = 10;
    m->startGame();
    Step(90);
    size_t before = m->cartas.size();
    ASSERT_TRUE(ui::Tap(content::phoneparts::kClose));
    Step(30);
    ASSERT_TRUE(ui::Tap(content::phoneparts::kOpen));
    Step();
    // One extra card is allowed for a draw in the frame after reopening. A larger number would
    // mean that closing or opening the phone adds cards.
    EXPECT_LE(m->cartas.size(), before + 1);
    EXPECT_GT(RunToStop(), 0);
}

TEST_F(Phone, TheBannerGrowsForOnePointThreeSecondsAndTheMarkTurnsWithTimeAtAnyFrameRate) {
    Transform* banner = m->win->transform();
    for (float rate : {30.0f, 144.0f}) {
        SCOPED_TRACE(testing::Message() << rate << " frames per second");
        dt = 1 / rate;
        m->showWin();
        double start = engine.time.time;
        float largest = 0;
        // The limit of 3 s of game time ends the loop even if the banner never hides.
        while (m->win->activeSelf() && engine.time.time - start < 3) {
            Step();
            largest = std::max(largest, banner->localScale().x);
        }
        EXPECT_NEAR(engine.time.time - start, controleCartas::kWinShowSeconds, 2 * dt);
        // The scale grows evenly with time, so its peak is the start scale plus 1.3 s of growth.
        // The peak is collected during the loop because the scale is back at its start value once
        // the banner is hidden.
        EXPECT_NEAR(largest, controleCartas::kWinStartScale + 1.3f * controleCartas::kWinGrowthPerSecond,
                    0.1f);
        EXPECT_FLOAT_EQ(banner->localScale().x, controleCartas::kWinStartScale);

        SetMoney(100);
        m->apostValue = 1;
        Transform* mark = m->button->transform();
        // From a zero angle, one second of turning leaves the mark at exactly the rate per second,
        // which the check compares. Adding 0.5 before the cast rounds to the nearest whole frame
        // count.
        mark->setLocalRotation(Quaternion::identity());
        m->startGame();
        Step(static_cast<int>(rate + 0.5f));  // one second
        EXPECT_NEAR(mark->localEulerAngles().z, controleCartas::kButtonTurnPerSecond, 2);
        RunToStop();
    }
}

TEST_F(Phone, TheMachinesDrawnCardsCarryTheirTagsAtTheTablesOdds) {
    const int draws = 5000;
    // Cards already on the reels were drawn before this test's count, so only those from this
    // index on are tallied.
    size_t before = m->cartas.size();
    for (int i = 0; i < draws; ++i) m->addObj(i % 3);
    std::map<std::string, int> tags;
    for (size_t i = before; i < m->cartas.size(); ++i) ++tags[m->cartas[i]->tag];
    auto p = game::cards::SlotChances();
    for (int s = 0; s < game::cards::kKinds; ++s) {
        std::string tag(content::kCardTags[static_cast<size_t>(s)]);
        // For the likeliest kind, p = 0.3, the standard deviation over 5000 draws is sqrt(0.3 x
        // 0.7 / 5000), about 0.0065. The tolerance is nearly four times that.
        EXPECT_NEAR(tags[tag] / double(draws), p[static_cast<size_t>(s)], 0.025) << tag;
    }
    for (auto& c : m->cartas) controleCartas::RemoveCard(c.get());
    Step();
}

TEST(CardTable, DrawTableOddsExpectedReturnAndAHundredThousandSimulatedSpins) {
    // The table itself, over every draw.
    int counts[game::cards::kKinds] = {};
    for (int r = 0; r < 100; ++r) ++counts[game::cards::SlotForDraw(r)];
    EXPECT_EQ(std::vector<int>(counts, counts + 7), (std::vector<int>{10, 10, 10, 10, 30, 20, 10}));
    // The draw ranges do not follow the slot numbers: 10 is already slot 3 and 39 is slot 1.
    // Swapped ranges of equal size would leave the counts above unchanged, so the edges are
    // checked one by one.
    EXPECT_EQ(game::cards::SlotForDraw(9), 0);
    EXPECT_EQ(game::cards::SlotForDraw(10), 3);
    EXPECT_EQ(game::cards::SlotForDraw(39), 1);
    EXPECT_EQ(game::cards::SlotForDraw(40), 4);
    EXPECT_EQ(game::cards::SlotForDraw(99), 6);

    // Frequencies of many draws through the shared generator, as the machine draws.
    Random::InitState(11);
    const int draws = 200000;
    int seen[game::cards::kKinds] = {};
    // The integer range leaves out its upper end, giving 0 to 99, the hundred draws that the table
    // covers.
    for (int i = 0; i < draws; ++i) ++seen[game::cards::SlotForDraw(Random::Range(0, 100))];
    auto p = game::cards::SlotChances();
    for (int s = 0; s < game::cards::kKinds; ++s)
        EXPECT_NEAR(seen[s] / double(draws), p[s], 0.005) << "slot " << s;

    // One spin returns, per unit of stake: 3 rows x (2 x 0.3^3 + 3 x 0.2^3 + 5 x 0.1^3) = 0.249.
    std::array<std::string_view, 7> tags;
    for (int i = 0; i < 7; ++i) tags[static_cast<size_t>(i)] = content::kCardTags[static_cast<size_t>(i)];
    double exact = game::cards::ExpectedReturn(tags);
    // 2 x 0.027 + 3 x 0.008 + 5 x 0.001 = 0.083 for a row, and three rows make 0.249.
    EXPECT_NEAR(exact, 0.249, 1e-12);
    Random::InitState(2026);
    const int spins = 100000;
    double returned = 0;
    for (int i = 0; i < spins; ++i) {
        std::string_view grid[9];
        for (auto& g : grid) g = tags[static_cast<size_t>(game::cards::SlotForDraw(Random::Range(0, 100)))];
        for (int row = 0; row < 3; ++row)
            returned += game::cards::RowMultiplier(grid[row * 3], grid[row * 3 + 1], grid[row * 3 + 2]);
    }
    double simulated = returned / spins;
    std::printf("expected return of one spin per unit of stake: exact %.6f, %d simulated spins %.6f\n", exact,
                spins, simulated);
    // One spin's return has a standard deviation of about 0.77, so the mean of 100000 spins varies
    // by about 0.0024. The tolerance is some eight times that.
    EXPECT_NEAR(simulated, exact, 0.02);
}

}  // namespace
