// The workshop: pieces and colours replicated to every player, the workshop mode and its two-player
// visibility rules, the menus and purchases, and the stored loadout. Two players run in one process
// over the networking layer's in-memory transport.
#include <sqlite3.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/BikePieces.h"
#include "content/WorkshopScreen.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/MeshFilter.h"
#include "engine/ui/ColorPicker.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Text.h"
#include "game/rider/MotoStatus.h"
#include "game/workshop/Category.h"
#include "game/workshop/OficinaController.h"
#include "game/workshop/OficinaDropdownController.h"
#include "game/workshop/OficinaMenu.h"
#include "game/workshop/OficinaSave.h"
#include "game/workshop/OficinaSystem.h"
#include "net/transport/MemoryTransport.h"
#include "tests/game/BikeFixture.h"

using namespace engine;
using namespace biketest;
namespace wui = content::workshopui;

namespace {

const Vector3 kSpot{30, 0, 20};
constexpr float kSpotHeading = 90;  // degrees
const Color kRed{0.9f, 0.1f, 0.1f, 1}, kGreen{0.1f, 0.8f, 0.2f, 1}, kBlue{0.1f, 0.2f, 0.9f, 1};

const char* const kExhaust = "Escapamento";
const char* const kSeat = "Banco";

struct Workshop : BikeFixture {
    std::shared_ptr<net::MemoryNetwork> network = std::make_shared<net::MemoryNetwork>();

    World& Peer(bool host) {
        World& w = NewWorld(host);
        w.In([&] {
            w.transport->transportFactory = [n = network] {
                return std::make_unique<net::MemoryTransport>(n);
            };
            w.manager->playerTemplateId = 7;  // every player rides the street bike
            GameObject* controls = host ? GameObject::Find("RidingControls") : content::BuildRidingControls();
            GameObject* spot = GameObject::Create("Oficina");
            spot->transform()->SetPositionAndRotation(kSpot, Quaternion::Euler(0, kSpotHeading, 0));
            content::BuildWorkshop(controls);
        });
        return w;
    }
    // The host's bike waits at (-10, 0, 0), out of the way of the bikes spawned later.
    World& StartHost() {
        World& w = Peer(true);
        EXPECT_TRUE(w.In([&] { return w.manager->StartHost(); }));
        Step(2);
        Place(w, {-10, 0, 0});
        Step(5);
        return w;
    }
    World& StartClient(Vector3 at = {10, 0, 0}) {
        World& c = Peer(false);
        EXPECT_TRUE(c.In([&] { return c.manager->StartClient(); }));
        for (int i = 0; i < 200 && !(Mine(c) && Mine(c)->started()); ++i) Step();
        Place(c, at);
        Step(5);
        return c;
    }

    static game::OficinaController* Find(World& w, bool owned) {
        for (auto* o : w.manager->SpawnedObjects())
            if (auto* c = o->gameObject()->GetComponent<game::OficinaController>();
                c && c->IsOwner() == owned)
                return c;
        return nullptr;
    }
    static game::OficinaController* Mine(World& w) { return Find(w, true); }
    static game::OficinaController* Theirs(World& w) { return Find(w, false); }
    static game::Category* Group(game::OficinaController* bike, const std::string& name) {
        for (game::Category* c : bike->GetComponentsInChildren<game::Category>(true))
            if (c->categoryName == name) return c;
        return nullptr;
    }
    static Color Shown(game::ModPiece* p, int slot) {
        return p->GetComponent<MeshRenderer>()->materials()[static_cast<size_t>(slot)]->color();
    }
    static void Place(World& w, Vector3 at, Vector3 velocity = Vector3::zero()) {
        w.In([&] {
            auto* rb = Mine(w)->GetComponent<Rigidbody>();
            rb->SetPoseCarryingJointed(at, Quaternion::identity());
            for (Rigidbody* body : Mine(w)->GetComponentsInChildren<Rigidbody>()) body->setVelocity(velocity);
        });
    }
    bool Tap(World& w, const std::string& name) {
        bool ok = w.In([&] { return ui::Tap(name); });
        Step();
        return ok;
    }
    void Enter(World& w) {
        Place(w, kSpot + Vector3{1, 0, 0});
        Step(2);
        ASSERT_TRUE(Tap(w, wui::kEnter));
        ASSERT_TRUE(Mine(w)->isOnShop.value());
    }
    void Pick(World& w, Color c) {
        ASSERT_TRUE(w.In([&] { return ui::PickColor(wui::kPicker, c); }));
    }
    static std::string Text(World& w, const std::string& name) {
        return w.In([&] {
            GameObject* go = GameObject::Find(name);
            auto* t = go ? go->GetComponent<ui::Text>() : nullptr;
            return t ? t->text : std::string("<none>");
        });
    }
    static bool IsShown(World& w, const char* name) {
        return w.In([&] { return GameObject::Find(name) != nullptr; });
    }
    static float Money() { return PlayerPrefs::GetFloat("Money", 0); }
    // The name of the group list's entry for a group.
    static std::string Entry(World& w, const std::string& group) {
        return w.In([&] {
            for (int i = 0; i < 10; ++i)
                if (GameObject* e = GameObject::Find(Str("Grupo", i)))
                    if (e->GetComponentInChildren<ui::Text>()->text == group) return Str("Grupo", i);
            return std::string("no entry for ") + group;
        });
    }
};

}  // namespace

TEST_F(Workshop, PaintReachesTheOtherPlayerOnlyWhenThePlayerMovesOn) {
    World& a = StartHost();
    World& b = StartClient();
    game::ModPiece* seat = Group(Mine(a), "Banco")->piece(0);
    game::ModPiece* seatOnB = Group(Theirs(b), "Banco")->piece(0);
    const Color original = Shown(seatOnB, 0);

    Enter(a);
    ASSERT_TRUE(Tap(a, Entry(a, kSeat)));
    ASSERT_TRUE(Tap(a, "Peca0"));  // the seat the bike came with: owned, nothing to pay
    ASSERT_TRUE(IsShown(a, wui::kSelector));
    EXPECT_EQ(a.In([&] { return ui::Find<ui::Dropdown>(wui::kSlot)->options(); }),
              std::vector<std::string>{"Primária"});
    // Editing without moving on: only this screen sees it.
    Pick(a, kRed);
    Step(10);
    EXPECT_EQ(Shown(seat, 0), kRed);
    EXPECT_EQ(Shown(seatOnB, 0), original);
    // Tapping a piece publishes the piece painted last.
    ASSERT_TRUE(Tap(a, "Peca0"));
    Step(5);
    EXPECT_EQ(Shown(seatOnB, 0), kRed);
    // Going back from the piece list publishes too, and keeps the player inside.
    Pick(a, kGreen);
    Step(5);
    EXPECT_EQ(Shown(seatOnB, 0), kRed);
    ASSERT_TRUE(Tap(a, wui::kBack));
    Step(5);
    EXPECT_EQ(Shown(seatOnB, 0), kGreen);
    EXPECT_TRUE(Mine(a)->isOnShop.value());
    EXPECT_FALSE(IsShown(a, wui::kSelector));
    EXPECT_TRUE(IsShown(a, "Grupo0"));
    // A piece list's entries starting publish as well (a list opened while one is showing).
    ASSERT_TRUE(Tap(a, Entry(a, kSeat)));
    ASSERT_TRUE(Tap(a, "Peca0"));
    Pick(a, kBlue);
    a.In([&] { game::OficinaMenu::Instance()->GetPieces(Group(Mine(a), "Escapamento")); });
    Step(5);
    EXPECT_EQ(Shown(seatOnB, 0), kBlue);
}

TEST_F(Workshop, TwoBikesOfOneTemplateKeepTheirOwnPiecesAndColours) {
    World& a = StartHost();
    World& b = StartClient();
    PlayerPrefs::SetFloat("Money", 5000);
    for (World* w : {&a, &b}) {
        Enter(*w);
        ASSERT_TRUE(Tap(*w, Entry(*w, kExhaust)));
        ASSERT_TRUE(Tap(*w, w == &a ? "Peca1" : "Peca2"));
        ASSERT_TRUE(Tap(*w, wui::kBack));
        ASSERT_TRUE(Tap(*w, Entry(*w, kSeat)));
        ASSERT_TRUE(Tap(*w, "Peca0"));
        Pick(*w, w == &a ? kRed : kBlue);
        ASSERT_TRUE(Tap(*w, wui::kBack));
        ASSERT_TRUE(Tap(*w, wui::kBack));
        EXPECT_FALSE(Mine(*w)->isOnShop.value());
    }
    Step(10);
    for (World* w : {&a, &b}) {
        game::OficinaController* aBike = w == &a ? Mine(a) : Theirs(b);
        game::OficinaController* bBike = w == &a ? Theirs(a) : Mine(b);
        EXPECT_EQ(Group(aBike, "Escapamento")->shown(), 1);
        EXPECT_EQ(Group(bBike, "Escapamento")->shown(), 2);
        EXPECT_EQ(Shown(Group(aBike, "Banco")->piece(0), 0), kRed);
        EXPECT_EQ(Shown(Group(bBike, "Banco")->piece(0), 0), kBlue);
    }
}

TEST_F(Workshop, APieceNeverShownTakesTheReplicatedColoursWhenFirstShownAndALateJoinerSeesTheLoadout) {
    World& a = StartHost();
    World& b = StartClient();
    game::Category* exhaust = Group(Mine(a), "Escapamento");
    game::Category* exhaustOnB = Group(Theirs(b), "Escapamento");
    // The owner gives piece 2 its stored colour before either peer has shown it (as a stored
    // loadout does at spawn): the other player receives a colour for a piece it has never shown.
    a.In([&] { exhaust->piece(2)->Restore(std::nullopt, kGreen); });
    Step(5);
    ASSERT_FALSE(exhaustOnB->piece(2)->started());
    EXPECT_EQ(exhaustOnB->piece(2)->secondary.value(), kGreen);
    a.In([&] { exhaust->Show(2); });
    Step(5);
    EXPECT_EQ(exhaustOnB->shown(), 2);
    EXPECT_EQ(Shown(exhaustOnB->piece(2), 1), kGreen);

    // A player joining now sees that piece with that colour, and the other groups as they are.
    a.In([&] { Group(Mine(a), "Banco")->Show(1); });
    Step(2);
    a.In([&] {
        Group(Mine(a), "Banco")->piece(1)->SetColorPrimary(kRed);
        Group(Mine(a), "Banco")->piece(1)->ColorsUpdate();
    });
    Step(3);
    World& late = StartClient({10, 0, 6});
    game::OficinaController* aOnLate = nullptr;
    for (auto* o : late.manager->SpawnedObjects())
        if (auto* c = o->gameObject()->GetComponent<game::OficinaController>(); c && c->OwnerClientId() == 0)
            aOnLate = c;
    ASSERT_NE(aOnLate, nullptr);
    EXPECT_EQ(Group(aOnLate, "Escapamento")->shown(), 2);
    EXPECT_EQ(Shown(Group(aOnLate, "Escapamento")->piece(2), 1), kGreen);
    EXPECT_EQ(Group(aOnLate, "Banco")->shown(), 1);
    EXPECT_EQ(Shown(Group(aOnLate, "Banco")->piece(1), 0), kRed);
    EXPECT_FALSE(Group(aOnLate, "Banco")->piece(0)->gameObject()->activeSelf());
}

TEST_F(Workshop, ReceivedIndicesAndColoursOutOfRangeAreRefusedAndLogged) {
    World& a = StartHost();
    World& b = StartClient();
    game::Category* seat = Group(Mine(a), "Banco");
    game::Category* seatOnB = Group(Theirs(b), "Banco");
    const Color before = Shown(seatOnB->piece(0), 0);
    LogCapture log;
    // A faulty owner writes the replicated values directly.
    a.In([&] { seat->active.setValue(99); });
    Step(5);
    EXPECT_TRUE(log.HasError("refused active piece 99"));
    EXPECT_EQ(seatOnB->shown(), 0);
    EXPECT_TRUE(seatOnB->piece(0)->gameObject()->activeSelf());
    log.Clear();
    a.In([&] { seat->piece(0)->primary.setValue({-1, 0.5f, 0.5f, 1}); });
    Step(5);
    EXPECT_TRUE(log.HasError("refused primary colour"));
    EXPECT_EQ(Shown(seatOnB->piece(0), 0), before);
    // Values that are not finite are already dropped by the networking layer; the piece refuses
    // them too when they reach it.
    for (Color bad : {Color{NAN, 0, 0, 1}, Color{INFINITY, 1, 1, 1}}) {
        log.Clear();
        b.In([&] { seatOnB->piece(0)->OnChangedPrimary(Color::white(), bad); });
        EXPECT_TRUE(log.HasError("refused primary colour"));
        EXPECT_EQ(Shown(seatOnB->piece(0), 0), before);
    }
    // The owner's own calls refuse them before anything is sent.
    log.Clear();
    a.In([&] { EXPECT_FALSE(seat->Show(3)); });
    EXPECT_TRUE(log.HasError("is not a piece of the group"));
}

TEST_F(Workshop, EnteringAtSpeedStopsAtTheSpotAndTheBikeIsPinnedThereUntilItLeaves) {
    World& a = StartHost();
    game::OficinaController* bike = Mine(a);
    auto* rb = bike->GetComponent<Rigidbody>();
    auto* status = bike->GetComponent<game::MotoStatus>();

    // The enter button: closer than 3 m, not inside, the rider on the bike.
    Place(a, kSpot + Vector3{3.2f, 0, 0});
    Step(3);
    EXPECT_FALSE(IsShown(a, wui::kEnter));
    Place(a, kSpot + Vector3{2.8f, 0, 0}, {0, 0, 8});  // riding past at 8 m/s
    Step();
    EXPECT_TRUE(IsShown(a, wui::kEnter));
    a.In([&] { status->dislodged.setValue(true); });
    Step();
    EXPECT_FALSE(IsShown(a, wui::kEnter));
    a.In([&] { status->dislodged.setValue(false); });
    Place(a, kSpot + Vector3{2.5f, 0, 0}, {0, 0, 8});
    Step();
    ASSERT_TRUE(Tap(a, wui::kEnter));
    EXPECT_FALSE(IsShown(a, wui::kEnter));
    EXPECT_FALSE(IsShown(a, "RidingControls"));
    EXPECT_TRUE(IsShown(a, wui::kCanvas));
    EXPECT_FALSE(status->enabled());
    EXPECT_LT((rb->position() - kSpot).magnitude(), 0.05f);
    EXPECT_LT(rb->velocity().magnitude(), 0.5f);

    // Pushed and twisted for two seconds: it neither drifts nor turns.
    for (int i = 0; i < 100; ++i) {
        a.In([&] {
            rb->AddForce({1500, 0, -1200});  // N, about a rider's weight sideways
            rb->AddTorque({0, 400, 0});      // N·m
        });
        Step();
        const Vector3 p = rb->position();
        ASSERT_LT(Vector2(p.x - kSpot.x, p.z - kSpot.z).magnitude(), 0.02f) << "step " << i;
        ASSERT_NEAR(Mathf::DeltaAngle(rb->rotation().eulerAngles().y, kSpotHeading), 0, 0.5f) << "step " << i;
    }

    ASSERT_TRUE(Tap(a, wui::kBack));
    EXPECT_FALSE(bike->isOnShop.value());
    EXPECT_TRUE(status->enabled());
    EXPECT_NEAR(status->safeTime, game::OficinaController::kSafeTime, 0.1f);  // counting down since
    EXPECT_TRUE(IsShown(a, "RidingControls"));
    EXPECT_FALSE(IsShown(a, wui::kCanvas));
    EXPECT_LT(Vector2(rb->position().x - kSpot.x, rb->position().z - kSpot.z).magnitude(), 0.05f);
}

TEST_F(Workshop, APlayerInsideIsHiddenFromTheOthersAndSeesNoOtherBike) {
    World& a = StartHost();
    World& b = StartClient();
    auto hidden = [](game::OficinaController* c) {
        bool anyShown = false;
        for (auto& child : c->childs) anyShown |= child && child->activeSelf();
        return !anyShown && !c->GetComponent<Rigidbody>()->detectCollisions();
    };
    auto visible = [](game::OficinaController* c) {
        return c->GetComponentInChildren<game::Category>() &&
               c->GetComponent<Rigidbody>()->detectCollisions() && !c->hidden();
    };
    ASSERT_TRUE(visible(Theirs(a)) && visible(Theirs(b)));

    Enter(a);
    Step(5);
    EXPECT_TRUE(hidden(Theirs(b)));  // B no longer sees A's bike, nor hits it
    EXPECT_TRUE(hidden(Theirs(a)));  // A sees no other bike
    Enter(b);
    Step(5);
    ASSERT_TRUE(Tap(a, wui::kBack));  // A leaves while B is inside
    Step(5);
    EXPECT_TRUE(hidden(Theirs(a)));  // B is still inside: A does not see it
    EXPECT_TRUE(hidden(Theirs(b)));  // and B, inside, sees no other bike
    ASSERT_TRUE(Tap(b, wui::kBack));
    Step(5);
    EXPECT_TRUE(visible(Theirs(a)));
    EXPECT_TRUE(visible(Theirs(b)));
    // Children hidden for their own reasons stay hidden: the workshop rig is only the owner's.
    EXPECT_FALSE(
        Theirs(a)->transform()->Find(game::OficinaController::kFreeLook)->gameObject()->activeSelf());
}

TEST_F(Workshop, PurchasesPayOnceThroughTheWalletAndShowOnlyPaidPieces) {
    World& a = StartHost();
    World& b = StartClient();
    Enter(a);
    game::Category* seat = Group(Mine(a), "Banco");
    game::Category* seatOnB = Group(Theirs(b), "Banco");
    ASSERT_EQ(seat->piece(1)->pieceName, "Corrida");
    const float price = seat->piece(1)->value;
    ASSERT_FLOAT_EQ(price, 199.9f);

    // Opening the list shows its last piece on the owner's screen only, and buys nothing; back
    // on the group list the bike shows its own piece again. The labels give the prices in the
    // money format.
    PlayerPrefs::SetFloat("Money", 5000);
    ASSERT_TRUE(Tap(a, Entry(a, kSeat)));
    Step(5);
    EXPECT_EQ(seat->active.value(), 0);
    EXPECT_EQ(seat->shown(), 2);
    EXPECT_TRUE(seat->piece(2)->gameObject()->activeSelf());
    EXPECT_EQ(seatOnB->shown(), 0);
    EXPECT_FLOAT_EQ(Money(), 5000);
    ASSERT_TRUE(Tap(a, wui::kBack));
    EXPECT_EQ(seat->shown(), 0);
    EXPECT_FALSE(seat->piece(2)->gameObject()->activeSelf());
    ASSERT_TRUE(Tap(a, Entry(a, kSeat)));
    // Choosing the piece the bike already has ends the look at the last one.
    ASSERT_TRUE(Tap(a, "Peca0"));
    EXPECT_EQ(seat->shown(), 0);
    ASSERT_TRUE(Tap(a, wui::kBack));
    ASSERT_TRUE(Tap(a, Entry(a, kSeat)));
    auto priceOf = [&](int entry) {
        return a.In([&] {
            Transform* t = GameObject::Find(Str("Peca", entry))->transform()->Find(wui::kPrice);
            return t->gameObject()->GetComponent<ui::Text>()->text;
        });
    };
    EXPECT_EQ(priceOf(0), "Adquirida");
    EXPECT_EQ(priceOf(1), "R$ 199,9");

    struct Case {
        const char* what;
        float balance;
        bool pays;
    };
    const Case cases[] = {{"below the price", 120, false}, {"exactly the price", price, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::SetFloat("Money", c.balance);
        ASSERT_TRUE(Tap(a, "Peca1"));
        Step(5);
        EXPECT_EQ(seat->active.value(), c.pays ? 1 : 0);
        EXPECT_EQ(seatOnB->shown(), c.pays ? 1 : 0);
        EXPECT_FLOAT_EQ(Money(), c.pays ? 0.0f : c.balance);
        if (!c.pays) {
            EXPECT_NE(Text(a, wui::kNotice).find("R$ 199,9"), std::string::npos) << Text(a, wui::kNotice);
            EXPECT_FALSE(IsShown(a, wui::kSelector));
        }
    }
    EXPECT_EQ(priceOf(1), "Adquirida");
    EXPECT_FALSE(IsShown(a, wui::kNotice));
    // An owned piece is never charged again.
    PlayerPrefs::SetFloat("Money", 50);
    ASSERT_TRUE(Tap(a, "Peca0"));
    ASSERT_TRUE(Tap(a, "Peca1"));
    EXPECT_FLOAT_EQ(Money(), 50);
    EXPECT_EQ(seat->active.value(), 1);
    // Above the price: paid, the rest stays.
    PlayerPrefs::SetFloat("Money", 1000);
    const float comfort = seat->piece(2)->value;
    ASSERT_TRUE(Tap(a, "Peca2"));
    EXPECT_NEAR(Money(), 1000 - comfort, 1e-3);
    EXPECT_EQ(seat->active.value(), 2);
    // An unaffordable tap while the selector edits a bought piece leaves the selector on that piece.
    PlayerPrefs::SetFloat("Money", 0);
    ASSERT_TRUE(Tap(a, wui::kBack));
    ASSERT_TRUE(Tap(a, Entry(a, kExhaust)));
    ASSERT_TRUE(Tap(a, "Peca0"));
    ASSERT_TRUE(Tap(a, "Peca3"));
    EXPECT_EQ(Group(Mine(a), "Escapamento")->active.value(), 0);
    EXPECT_TRUE(IsShown(a, wui::kSelector));
    EXPECT_EQ(a.In([&] { return game::OficinaDropdownController::Instance()->piece.get(); }),
              Group(Mine(a), "Escapamento")->piece(0));
}

TEST_F(Workshop, APieceWithOnlyASecondarySlotOffersAndPaintsOnlyThatSlot) {
    World& a = StartHost();
    World& b = StartClient();
    PlayerPrefs::SetFloat("Money", 1000);
    game::ModPiece* comfort = Group(Mine(a), "Banco")->piece(2);
    ASSERT_EQ(comfort->pieceName, "Conforto");
    ASSERT_FALSE(comfort->PrimaryColor.enabled);
    ASSERT_TRUE(comfort->SecondaryColor.enabled);
    Enter(a);
    ASSERT_TRUE(Tap(a, Entry(a, kSeat)));
    ASSERT_TRUE(Tap(a, "Peca2"));
    EXPECT_EQ(a.In([&] { return ui::Find<ui::Dropdown>(wui::kSlot)->options(); }),
              std::vector<std::string>{"Secundária"});
    const Color cushion = Shown(comfort, 0);
    Pick(a, kBlue);
    ASSERT_TRUE(Tap(a, wui::kBack));
    Step(5);
    game::ModPiece* comfortOnB = Group(Theirs(b), "Banco")->piece(2);
    EXPECT_EQ(comfort->secondary.value(), kBlue);
    EXPECT_EQ(comfort->primary.value(), Color::white());  // never published
    EXPECT_EQ(Shown(comfort, 0), cushion);
    // The other player sees the bike again once its owner leaves; the piece then starts there.
    ASSERT_TRUE(Tap(a, wui::kBack));
    Step(5);
    EXPECT_EQ(Shown(comfortOnB, 1), kBlue);
    EXPECT_EQ(Shown(comfortOnB, 0), cushion);  // the white primary is never applied
}

TEST_F(Workshop, BoughtPiecesAndTheLoadoutComeBackOnTheNextRide) {
    {
        World& a = StartHost();
        PlayerPrefs::SetFloat("Money", 1000);
        Enter(a);
        ASSERT_TRUE(Tap(a, Entry(a, kSeat)));
        ASSERT_TRUE(Tap(a, "Peca1"));
        Pick(a, kRed);
        ASSERT_TRUE(Tap(a, wui::kBack));
        ASSERT_TRUE(Tap(a, wui::kBack));
    }
    const float left = Money();
    worlds.clear();
    network = std::make_shared<net::MemoryNetwork>();

    World& again = StartHost();
    World& b = StartClient();
    game::Category* seat = Group(Mine(again), "Banco");
    EXPECT_EQ(seat->shown(), 1);
    EXPECT_EQ(Shown(seat->piece(1), 0), kRed);
    EXPECT_EQ(Group(Theirs(b), "Banco")->shown(), 1);
    EXPECT_EQ(Shown(Group(Theirs(b), "Banco")->piece(1), 0), kRed);
    // Still owned: choosing it again costs nothing.
    Enter(again);
    ASSERT_TRUE(Tap(again, Entry(again, kSeat)));
    ASSERT_TRUE(Tap(again, "Peca1"));
    EXPECT_FLOAT_EQ(Money(), left);
}

TEST_F(Workshop, AStoredLoadoutThatCannotBeReadIsLoggedAndKept) {
    PlayerPrefs::SetString(game::OficinaSave::kKey, "{not json");
    LogCapture log;
    World& a = StartHost();
    EXPECT_TRUE(log.HasError("Stored workshop progress"));
    EXPECT_EQ(Group(Mine(a), "Banco")->shown(), 0);
    PlayerPrefs::SetFloat("Money", 1000);
    Enter(a);
    ASSERT_TRUE(Tap(a, Entry(a, kSeat)));
    ASSERT_TRUE(Tap(a, "Peca1"));
    EXPECT_EQ(PlayerPrefs::GetString(game::OficinaSave::kUnreadableKey), "{not json");
    EXPECT_TRUE(game::OficinaSave::IsOwned(data.id, "Banco", "Corrida"));
}

// A purchase is recorded before it is paid: when either write fails, the player keeps the money or
// does not keep the piece, and the bike stays as it was.
TEST_F(Workshop, APurchaseThatCannotBeStoredOrPaidLeavesMoneyPiecesAndBikeAsTheyWere) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / ("workshop-store-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string file = (dir / "prefs.sqlite").string();
    PlayerPrefs::Close();
    ASSERT_TRUE(PlayerPrefs::Open(file));
    PlayerPrefs::SetFloat("Money", 1000);
    PlayerPrefs::SetString(game::OficinaSave::kKey, "{}");
    // Another connection makes every later write of one key fail, as a full disk would.
    auto breakWrites = [&](const char* key) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        std::string sql = Str("CREATE TRIGGER no_", key, " BEFORE INSERT ON prefs WHEN NEW.key = '", key,
                              "' BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    };
    World& a = StartHost();
    game::Category* seat = Group(Mine(a), "Banco");
    Enter(a);
    ASSERT_TRUE(Tap(a, Entry(a, kSeat)));

    breakWrites("Money");
    ASSERT_TRUE(Tap(a, "Peca1"));
    EXPECT_EQ(seat->active.value(), 0);
    EXPECT_FLOAT_EQ(Money(), 1000);
    EXPECT_FALSE(game::OficinaSave::IsOwned(data.id, "Banco", "Corrida"));

    breakWrites("Oficina");
    ASSERT_TRUE(Tap(a, "Peca2"));
    EXPECT_EQ(seat->active.value(), 0);
    EXPECT_FLOAT_EQ(Money(), 1000);
    EXPECT_NE(Text(a, wui::kNotice).find("nada foi cobrado"), std::string::npos) << Text(a, wui::kNotice);
    worlds.clear();
    PlayerPrefs::Close();
    fs::remove_all(dir);
}

// Every motor bike: four groups or more of three pieces or more, each piece its own mesh and
// thumbnail, slots of every kind, and the workshop camera children.
TEST(WorkshopPieces, EveryMotorBikeHasGroupsOfDistinctPiecesWithThumbnails) {
    Engine engine;
    Engine::Scope scope(engine);
    bool primaryOnly = false, secondaryOnly = false, both = false;
    for (const content::BikeData& d : content::Bikes()) {
        SCOPED_TRACE(d.id);
        GameObject* root = GameObject::Create("Bike");
        root->SetActive(false);
        content::BuildBike(*root, d);
        std::vector<game::Category*> groups = root->GetComponentsInChildren<game::Category>(true);
        if (d.style == "pedal") {
            EXPECT_TRUE(groups.empty());
            continue;
        }
        ASSERT_GE(groups.size(), 4u);
        EXPECT_NE(root->transform()->Find(game::OficinaController::kPivoCamera), nullptr);
        EXPECT_NE(root->transform()->Find(game::OficinaController::kFreeLook), nullptr);
        for (game::Category* g : groups) {
            SCOPED_TRACE(g->categoryName);
            ASSERT_GE(g->pieces.size(), 3u);
            EXPECT_TRUE(g->pivoPosition);
            EXPECT_FLOAT_EQ(g->piece(0)->value, 0);
            int active = 0;
            std::vector<std::vector<uint8_t>> pictures;
            std::vector<Bounds> shapes;
            for (auto& p : g->pieces) {
                active += p->gameObject()->activeSelf();
                EXPECT_FALSE(p->pieceName.empty());
                primaryOnly |= p->PrimaryColor.enabled && !p->SecondaryColor.enabled;
                secondaryOnly |= !p->PrimaryColor.enabled && p->SecondaryColor.enabled;
                both |= p->PrimaryColor.enabled && p->SecondaryColor.enabled;
                shapes.push_back(p->GetComponent<MeshFilter>()->sharedMesh()->bounds());
                p->RenderThumbnail(64);
                ASSERT_TRUE(p->pieceImg);
                const auto& px = p->pieceImg->pixels();
                int covered = 0;
                for (size_t i = 3; i < px.size(); i += 4) covered += px[i] > 0;
                EXPECT_GT(covered, 64 * 64 / 20) << p->pieceName;  // the piece fills part of its picture
                pictures.push_back(px);
            }
            EXPECT_EQ(active, 1);
            for (size_t i = 0; i < pictures.size(); ++i)
                for (size_t j = i + 1; j < pictures.size(); ++j) {
                    EXPECT_NE(pictures[i], pictures[j]) << i << " and " << j;
                    EXPECT_FALSE(shapes[i].center == shapes[j].center && shapes[i].size() == shapes[j].size())
                        << i << " and " << j << " have the same mesh outline";
                }
        }
        Engine::current().DestroyImmediate(root);
    }
    EXPECT_TRUE(primaryOnly && secondaryOnly && both);
}

TEST(WorkshopPieces, PieceDataFaultsNameTheField) {
    std::string good;
    {
        std::ifstream in(content::BikeData::DataFolder() + "/pieces.json");
        std::stringstream s;
        s << in.rdbuf();
        good = s.str();
    }
    std::string error;
    ASSERT_TRUE(content::BikePiecesData::Parse(good, error)) << error;
    auto broken = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        size_t at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) t.replace(at, from.size(), to);
        return t;
    };
    struct Case {
        std::string text, field;
    };
    const Case cases[] = {
        {"[1, 2", "not a JSON object"},
        {broken("\"shape\": \"twin\"", "\"shape\": \"triple\""), "pieces.exhaust[2].shape"},
        {broken("\"price\": 450", "\"price\": -5"), "pieces.exhaust[1].price"},
        {broken("\"name\": \"Duplo\"", "\"name\": \"Esportivo\""), "pieces.exhaust[2].name"},
        {broken("\"Original\", \"Esportivo\", \"Duplo\", \"Megafone\"", "\"Original\", \"Turbo\""),
         "styles.street.exhaust"},
        {broken("\"radius\": 1.7", "\"radius\": 0"), "groups.exhaust.camera.radius"},
        {broken("\"secondary\": [0.15, 0.15, 0.17]", "\"secondary\": \"gold\""),
         "pieces.exhaust[1].secondary"},
    };
    for (const Case& c : cases) {
        error.clear();
        EXPECT_FALSE(content::BikePiecesData::Parse(c.text, error)) << c.field;
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
    }
}
