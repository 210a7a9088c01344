// The menu scene: the garage's edges, locks and stored choices, the once-per-run panel, the name
// entry's rules and the money label's format.
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/economy/MoneyFormat.h"
#include "game/economy/SelectMoto.h"
#include "game/multiplayer/NameSelect.h"
#include "game/shell/ScreensRandomizer.h"
#include "tests/shell/ShellFixture.h"

namespace shelltest {
namespace {

// The garage pointer belongs to the loaded scene, so OpenMenu looks it up again after each load. A
// pointer kept from before a reload must not be used.
struct MenuTest : ShellFixture {
    game::SelectMoto* garage = nullptr;
    // ASSERT_NE returns only from this helper, not from the test that called it. The frame before
    // the lookup lets the new scene's components run once.
    void OpenMenu() {
        engine.LoadSceneNow(content::kMenuIndex);
        Step();
        garage = FindObjectOfType<game::SelectMoto>();
        ASSERT_NE(garage, nullptr);
    }
    // The one bike display shown, or -1 when none or several are.
    int ShownBike() const {
        int shown = -1;
        for (size_t i = 0; i < garage->bikes.size(); ++i)
            if (garage->bikes[i].bikeObj->activeSelf()) {
                if (shown >= 0) return -1;
                shown = static_cast<int>(i);
            }
        return shown;
    }
    // Reads the button's state, not the garage's lock data, so the tests can compare the two.
    bool SelectReacts() const { return garage->SelectBtn->GetComponent<ui::Button>()->interactable; }
    int ShownPanels() const {
        int n = 0;
        for (auto& p : garage->SubscribePanels) n += p->activeSelf() ? 1 : 0;
        return n;
    }
};

TEST_F(MenuTest, GarageStartsAtTheFirstBikeAndDoesNotWrapAtEitherEnd) {
    OpenMenu();
    const int last = static_cast<int>(garage->bikes.size()) - 1;
    // With fewer than three bikes there would be no middle bike between the two edges.
    ASSERT_GE(last, 2);
    EXPECT_EQ(ShownBike(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("Selected", -1), 0);
    // The button still accepts the tap at the edge; it's the index that must not move.
    ASSERT_TRUE(ui::Tap("Anterior"));
    EXPECT_EQ(garage->SelectedIndexBike, 0);
    EXPECT_EQ(ShownBike(), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("Selected", -1), 0);
    // Two more taps than needed. With three bikes, last is 2 and four taps are made: the first two
    // reach the end and the others must leave the index there.
    for (int i = 0; i < last + 2; ++i) ASSERT_TRUE(ui::Tap("Proximo"));
    EXPECT_EQ(garage->SelectedIndexBike, last);
    EXPECT_EQ(ShownBike(), last);
    EXPECT_EQ(PlayerPrefs::GetInt("Selected", -1), last);
    // The next visit opens at the bike last shown.
    OpenMenu();
    EXPECT_EQ(garage->SelectedIndexBike, last);
    EXPECT_EQ(ShownBike(), last);
}

TEST_F(MenuTest, LockedBikesShowTheirPanelAndCannotBeChosenUntilUnlocked) {
    OpenMenu();
    for (size_t i = 0; i < garage->bikes.size(); ++i) {
        SCOPED_TRACE(i);
        // MoveIndex takes a relative step, so the difference lands on bike i wherever the garage
        // stood. The first pass moves by 0.
        garage->MoveIndex(static_cast<int>(i) - garage->SelectedIndexBike);
        // The store is fresh, so no unlock is recorded yet and needToUnlock alone decides whether
        // the bike is locked.
        bool locked = garage->bikes[i].needToUnlock;
        EXPECT_EQ(SelectReacts(), !locked);
        EXPECT_EQ(ShownPanels(), locked ? 1 : 0);
        if (locked)
            EXPECT_TRUE(
                garage->SubscribePanels[static_cast<size_t>(garage->bikes[i].PanelSelected)]->activeSelf());
    }
    // The sport bike: locked; select does nothing; unlocking stores the key and frees it.
    int sport = -1;
    for (size_t i = 0; i < content::Bikes().size(); ++i)
        if (content::Bikes()[i].style == "sport") sport = static_cast<int>(i);
    ASSERT_GE(sport, 0);
    ASSERT_TRUE(garage->bikes[static_cast<size_t>(sport)].needToUnlock);
    garage->MoveIndex(sport - garage->SelectedIndexBike);
    EXPECT_FALSE(ui::Tap("Selecionar"));  // not interactable
    EXPECT_EQ(PlayerPrefs::GetInt("IdBike", 0), 0);
    ASSERT_TRUE(ui::Tap("Desbloquear"));
    // The key is built from the bike's index: bike 2 would be stored under "bikeUnlocked2".
    // Reordering the bikes would therefore hand existing unlocks to different ones.
    EXPECT_EQ(PlayerPrefs::GetInt("bikeUnlocked" + std::to_string(sport), 0), 1);
    EXPECT_EQ(ShownPanels(), 0);
    EXPECT_TRUE(SelectReacts());
    ASSERT_TRUE(ui::Tap("Selecionar"));
    EXPECT_EQ(PlayerPrefs::GetInt("IdBike", -1), sport);

    // Next visit: still free although it needs an unlock; the other locked bike is still locked.
    OpenMenu();
    // needToUnlock stays true for a freed bike. The reloaded garage knows it's open only through
    // isUnlocked, which must have come from the stored key.
    EXPECT_TRUE(garage->bikes[static_cast<size_t>(sport)].isUnlocked);
    EXPECT_TRUE(SelectReacts());
    for (size_t i = 0; i < garage->bikes.size(); ++i)
        if (garage->bikes[i].needToUnlock && static_cast<int>(i) != sport)
            EXPECT_TRUE(garage->IsLocked(static_cast<int>(i)));
}

TEST_F(MenuTest, BrowsingChangesSelectedButOnlySelectChangesTheBikeRidden) {
    OpenMenu();
    ASSERT_TRUE(ui::Tap("Proximo"));
    ASSERT_TRUE(ui::Tap("Selecionar"));
    EXPECT_EQ(PlayerPrefs::GetInt("IdBike", -1), 1);
    Step();
    EXPECT_EQ(GameObject::Find("EstadoDaMoto")->GetComponent<ui::Text>()->text, "Selecionada");
    // Two keys are in play: "Selected" follows the bike on display and "IdBike" the bike chosen.
    // After going back, they hold 0 and 1.
    ASSERT_TRUE(ui::Tap("Anterior"));
    EXPECT_EQ(PlayerPrefs::GetInt("Selected", -1), 0);
    EXPECT_EQ(PlayerPrefs::GetInt("IdBike", -1), 1);
    ASSERT_TRUE(ui::Tap("Jogar"));
    // Mode 2 is the value with which the play scene starts a local game. It's written at the tap,
    // before the next frame changes the scene.
    EXPECT_EQ(PlayerPrefs::GetInt("Mode", -1), 2);
    Step();
    EXPECT_EQ(Scene(), content::kPlayIndex);
}

TEST_F(MenuTest, AStoredSelectionOutsideTheListIsLoggedAndTheFirstBikeShown) {
    PlayerPrefs::SetInt("Selected", 99);
    // The capture must exist before the menu opens, because the error is logged while the garage
    // starts.
    LogCapture log;
    OpenMenu();
    EXPECT_TRUE(log.HasError("Selected 99"));
    EXPECT_EQ(ShownBike(), 0);
}

TEST_F(MenuTest, TheWelcomePanelShowsOncePerRun) {
    OpenMenu();
    EXPECT_TRUE(Shown("PainelInicial"));
    ASSERT_TRUE(ui::Tap("FecharPainel"));
    EXPECT_FALSE(Shown("PainelInicial"));
    // The second visit happens in the same run. The memory of the panel is a static flag that
    // scene loads don't reset; the fixture's SetUp clears it, so each test begins as a new run.
    OpenMenu();
    EXPECT_FALSE(Shown("PainelInicial"));
    // A tip is drawn and shown alone.
    auto* tips = FindObjectOfType<game::ScreensRandomizer>();
    int shown = 0;
    for (auto& t : tips->Telas) shown += t->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(tips->Telas[static_cast<size_t>(tips->shown())]->activeSelf());
}

TEST_F(MenuTest, NamesOfTwoToThirtyTwoUtf16UnitsAreStoredOthersShowTheWarning) {
    auto repeat = [](const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    };
    struct Case {
        std::string name;
        bool stored;
    };
    // The limit counts UTF-16 units, not bytes or characters. A character above U+FFFF takes two
    // units, so 16 of them make exactly 32 and 17 make 34, which is refused.
    const Case cases[] = {
        {"a", false},
        {"ab", true},
        {repeat("x", 32), true},
        {repeat("x", 33), false},
        {repeat("ã", 32), true},                 // 64 bytes, 32 code units
        {repeat("\xF0\x9F\x8F\x8D", 16), true},  // 16 characters above U+FFFF: 32 code units
        {repeat("\xF0\x9F\x8F\x8D", 17), false},
        {"", false},
    };
    OpenMenu();
    EXPECT_EQ(GameObject::Find("Nome")->GetComponent<ui::InputField>()->text(), "Guest");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker is written before each case, so a refused name is seen to leave the stored
        // one untouched.
        PlayerPrefs::SetString("playername", "Before");
        ASSERT_TRUE(ui::EnterText("Nome", c.name));
        ASSERT_TRUE(ui::Tap("SalvarNome"));
        EXPECT_EQ(PlayerPrefs::GetString("playername", ""), c.stored ? c.name : "Before");
        // Accepted names follow refused ones in the list, so this also checks that an earlier
        // warning is taken down again.
        EXPECT_EQ(Shown("AvisoNome"), !c.stored);
    }
    PlayerPrefs::SetString("playername", "Zé");
    OpenMenu();
    EXPECT_EQ(GameObject::Find("Nome")->GetComponent<ui::InputField>()->text(), "Zé");
}

TEST(MoneyFormat, RoundsHalfToEvenAtTwoDecimalsWithACommaAndNoTrailingZeros) {
    struct Case {
        float balance;
        const char* text;
    };
    // 0.125 and 0.375 are exact in binary and so are true ties: 12.5 hundredths go to the even 12,
    // and 37.5 to the even 38. 12.345f isn't a tie, since the nearest float lies slightly above
    // it, so it rounds up to 12,35. Thousands aren't grouped.
    const Case cases[] = {
        {0, "R$ 0"},          {10, "R$ 10"},       {37.5f, "R$ 37,5"},      {12.345f, "R$ 12,35"},
        {0.125f, "R$ 0,12"},  {0.375f, "R$ 0,38"}, {1234567, "R$ 1234567"}, {-2.5f, "R$ -2,5"},
        {100.1f, "R$ 100,1"},
    };
    for (const Case& c : cases) EXPECT_EQ(game::FormatMoney(c.balance), c.text) << c.balance;
}

TEST_F(MenuTest, MoneyLabelFollowsTheStoredBalance) {
    OpenMenu();
    auto* label = GameObject::Find("Dinheiro")->GetComponent<ui::Text>();
    EXPECT_EQ(label->text, "R$ 0");
    PlayerPrefs::SetFloat("Money", 37.5f);
    // The label is never told about the change; it picks up the new balance during the next frame.
    Step();
    EXPECT_EQ(label->text, "R$ 37,5");
}

}  // namespace
}  // namespace shelltest
