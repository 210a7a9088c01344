// Delivery missions: the point draws, the 4 m button rule and its hiding while thrown off, the
// reward paid into the balance as it is at that moment and only once per delivery, the marker
// labels, and the bag that every peer sees.
#include <set>

#include "BikeFixture.h"
#include "content/DeliveryContent.h"
#include "engine/render/Camera.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/Text.h"
#include "game/delivery/DeliveryController.h"
#include "game/economy/MoneyFormat.h"
#include "game/missions/DeliveryDistance.h"
#include "game/missions/DeliverySystem.h"
#include "game/player/Wallet.h"
#include "game/rider/MotoStatus.h"

using namespace engine;
using namespace biketest;
namespace parts = content::deliveryparts;

namespace {

// Four hundred draws make a missed point practically impossible: with 5 points, the chance that a
// given one never comes up is 0.8 to the power 400. The size and the two ends together pin the set
// to exactly 0 to count - 1, so an upper bound that is one short or one too far fails.
TEST(DeliveryDraw, EveryPointOfAListCanBeDrawnTheLastOneIncluded) {
    // A fixed seed repeats the same draws on each run, so a failure can be reproduced.
    Random::InitState(3);
    for (int count : {1, 2, 5}) {
        std::set<int> seen;
        for (int i = 0; i < 400; ++i) seen.insert(game::DeliverySystem::DrawIndex(count));
        EXPECT_EQ(static_cast<int>(seen.size()), count) << count << " points";
        EXPECT_EQ(*seen.begin(), 0);
        EXPECT_EQ(*seen.rbegin(), count - 1);
    }
}

// Truncating rather than rounding is what the cases tell apart: 12.9 would round to 13 and 0.99 to
// 1, but they must read 12 and 0.
TEST(DeliveryDraw, TheLabelReadsWholeMetresTruncated) {
    struct Case {
        float metres;
        const char* text;
    } cases[] = {{12.9f, "12 m"}, {0, "0 m"}, {0.99f, "0 m"}, {4, "4 m"}, {1234.5f, "1234 m"}};
    for (const Case& c : cases) EXPECT_EQ(game::DeliveryDistance::DistanceText(c.metres), c.text);
}

// Runs deliveries in the host's world. A test calls Start first, since it fills the pointers that
// the other helpers and the test bodies use.
struct Deliveries : BikeFixture {
    World* host = nullptr;
    game::MotoController* bike = nullptr;
    game::DeliverySystem* system = nullptr;
    GameObject* town = nullptr;

    // A town object with pick-up and drop-off points at the given positions.
    void MakeTown(const std::vector<Vector3>& pick, const std::vector<Vector3>& drop) {
        town = GameObject::Create("Town");
        // The pairs hold pointers, so the vectors are not copied. An empty vector still creates
        // its list object, just without children, which is the case the empty-list test needs.
        for (auto [list, points] : {std::pair{"PickUpPoints", &pick}, std::pair{"DropOffPoints", &drop}}) {
            GameObject* l = GameObject::Create(list, town->transform());
            for (Vector3 p : *points)
                GameObject::Create("Point", l->transform())->transform()->setPosition(p);
        }
    }
    void Start(const std::vector<Vector3>& pick, const std::vector<Vector3>& drop, bool camera = false) {
        host = &Host();
        bike = host->BikeOwned(true);
        ASSERT_NE(bike, nullptr);
        // The town gets its points before BuildDeliveries receives it, and all of it happens
        // inside the host's world.
        host->In([&] {
            MakeTown(pick, drop);
            system = content::BuildDeliveries(town)->GetComponent<game::DeliverySystem>();
            // Only the label test asks for a camera. The others go without, so a distance they
            // write into a label is still there when the next frame reads it.
            if (camera) {
                GameObject* cam = GameObject::Create("Main Camera");
                cam->tag = "MainCamera";
                cam->transform()->setPosition({0, 2, -6});
                cam->AddComponent<Camera>();
            }
        });
        // Tests read getPackage or the log straight after Start, so the first draw has to happen
        // within these frames.
        Step(2);
    }
    // Shown means that Find returns an object of that name in the host's world, so a hidden button
    // or marker has to be one that Find does not return.
    bool Shown(const char* name) {
        return host->In([&] { return GameObject::Find(name) != nullptr; });
    }
    bool Carrying() { return bike->GetComponent<game::DeliveryController>()->isOnDelivery.value(); }
    void Do(const std::function<void()>& fn) { host->In(fn); }
};

TEST_F(Deliveries, AButtonShowsOnlyCloserThanFourMetresAndHidesWhileTheRiderIsThrownOff) {
    // No camera: the labels keep the distance they are given.
    Start({{0, 0, 30}}, {{0, 0, 60}});
    ASSERT_TRUE(system->getPackage);
    EXPECT_FALSE(Shown(parts::kPickUpButton));
    auto* status = bike->GetComponent<game::MotoStatus>();
    struct Case {
        float distance;
        bool dislodged;
        bool shown;
    } cases[] = {{100, false, false},  {4, false, false},    {3.99f, false, true},
                 {3.99f, true, false}, {3.99f, false, true}, {0, false, true}};
    // The order of the passes matters: the first ends by pressing the pick-up button, which starts
    // the delivery that the second one tests. The last case leaves the distance at 0 and the rider
    // seated, so that button is up and can be pressed.
    for (bool carrying : {false, true}) {
        const char* button = carrying ? parts::kDeliverButton : parts::kPickUpButton;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << button << " at " << c.distance << " m, thrown off " << c.dislodged);
            // Both values are written for each case because they persist from the one before. The
            // fifth case repeats 3.99 m after the thrown-off one, to see the button come back.
            Do([&] {
                (carrying ? system->deliver : system->getPackage)->distance = c.distance;
                status->dislodged.setValue(c.dislodged);
            });
            Step();
            EXPECT_EQ(Shown(button), c.shown);
            EXPECT_FALSE(Shown(carrying ? parts::kPickUpButton : parts::kDeliverButton));
        }
        if (!carrying) {
            ASSERT_TRUE(Press(*host, parts::kPickUpButton));
            ASSERT_TRUE(Release(*host, parts::kPickUpButton));
            Step();
            EXPECT_TRUE(Carrying());
            EXPECT_FALSE(Shown(parts::kPickUpButton));
            EXPECT_FALSE(Shown(parts::kPickUpMarker));
            EXPECT_TRUE(Shown(parts::kDropOffMarker));
            // A new drop-off starts at 100 m, far outside the 4 m limit, so the deliver button
            // cannot show before a distance is given.
            EXPECT_FLOAT_EQ(system->deliver->distance, 100);
        }
    }
}

TEST_F(Deliveries, TheRewardJoinsTheBalanceAsItIsAtThatMomentAndOneDeliveryPaysOnce) {
    // The stored balance is set before the deliveries are built. Spending 30 of it leaves 70, and
    // a reward of 20 to 50 must then give 90 to 120.
    PlayerPrefs::SetFloat("Money", 100);
    Start({{0, 0, 30}}, {{0, 0, 60}});
    Do([&] { system->PickUpPressed(); });
    Step();
    // Money spent elsewhere while carrying.
    ASSERT_TRUE(game::Wallet::Spend(30, "workshop"));
    Do([&] { system->deliver->distance = 1; });
    Step();
    ASSERT_TRUE(Shown(parts::kDeliverButton));
    ASSERT_TRUE(Press(*host, parts::kDeliverButton));
    ASSERT_TRUE(Release(*host, parts::kDeliverButton));
    double paid = game::Wallet::Balance();
    // Adding the reward to the 100 held at pick-up would give 120 to 150, which fails here for any
    // reward above 20.
    EXPECT_GE(paid, 70 + 20);
    EXPECT_LE(paid, 70 + 50);
    EXPECT_FALSE(Carrying());
    EXPECT_TRUE(Shown(parts::kPickUpMarker));
    EXPECT_FALSE(Shown(parts::kDeliverButton));
    // A second finger lifting, or the operations run again: nothing more is paid.
    Do([&] {
        system->DeliverPressed();
        system->AddMoney();
    });
    EXPECT_DOUBLE_EQ(game::Wallet::Balance(), paid);
    Step();
    // The label is compared only after a frame, since it is brought up to date by the frame and
    // not by the payment.
    EXPECT_EQ(host->In([] { return ui::Find<ui::Text>(parts::kMoney)->text; }),
              game::FormatMoney(static_cast<float>(paid)));
    // The label follows the balance when it changes elsewhere.
    ASSERT_TRUE(game::Wallet::Spend(10, "phone bet"));
    Step();
    EXPECT_EQ(host->In([] { return ui::Find<ui::Text>(parts::kMoney)->text; }),
              game::FormatMoney(static_cast<float>(paid - 10)));
}

TEST_F(Deliveries, ADropOffIsNeverDrawnWithinFourMetresOfItsPickUp) {
    // The drop-offs lie 2 m, 100 m and 3.9 m from the pick-up, so only the one at z 150 may be
    // drawn. Choosing freely among the three would pass 30 rounds with a chance of one third to
    // the power 30.
    Start({{0, 0, 50}}, {{2, 0, 50}, {0, 0, 150}, {3.9f, 0, 50}});
    for (int i = 0; i < 30; ++i) {
        // Calling the operation directly skips the button and its distance rule. The drop-off must
        // exist as soon as the call returns, with no frame between.
        Do([&] { system->PickUpPressed(); });
        ASSERT_TRUE(system->deliver);
        EXPECT_NEAR(system->deliver->transform()->position().z, 150, 1e-3);
        Do([&] { system->DeliverPressed(); });
        Step();
    }
}

TEST_F(Deliveries, APickUpPointWithEveryDropOffNearItIsNeverDrawnAndTheFaultIsLoggedAtStart) {
    // The pick-up at z 50 has its drop-offs within 4 m; the one at z 100 has the one at z 60 too.
    LogCapture log;
    // The log capture is already in place because the message comes during Start. From z 50 the
    // drop-offs are 2 m and 3 m away, so that pick-up is unusable; from z 100 they are about 50 m
    // and 47 m away, so each round must use that one.
    Start({{0, 0, 50}, {0, 0, 100}}, {{2, 0, 50}, {0, 0, 53}});
    EXPECT_TRUE(log.HasError("1 pick-up point(s) have every drop-off point within 4 m"));
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(system->getPackage);
        EXPECT_NEAR(system->getPackage->transform()->position().z, 100, 1e-3);
        Do([&] { system->PickUpPressed(); });
        ASSERT_TRUE(system->deliver);
        Do([&] { system->DeliverPressed(); });
        Step();
    }
}

TEST_F(Deliveries, WhenEveryDropOffIsNearEveryPickUpDeliveriesAreOffAndTheFaultIsLogged) {
    LogCapture log;
    // The only pick-up has its drop-offs at 2 m and 3 m, so no valid pair is left and no marker
    // may appear, even after further frames.
    Start({{0, 0, 50}}, {{2, 0, 50}, {0, 0, 53}});
    Step(3);
    EXPECT_TRUE(log.HasError("deliveries are off"));
    EXPECT_FALSE(Shown(parts::kPickUpMarker));
    EXPECT_FALSE(Shown(parts::kDropOffMarker));
    EXPECT_FALSE(Carrying());
}

TEST_F(Deliveries, AnEmptyPointListIsLoggedAtStartAndPlacesNothing) {
    LogCapture log;
    Start({}, {{0, 0, 60}});
    Step(5);
    EXPECT_TRUE(log.HasError("no pick-up points"));
    EXPECT_FALSE(Shown(parts::kPickUpMarker));
    EXPECT_FALSE(Shown(parts::kPickUpButton));
    EXPECT_FALSE(Carrying());
}

TEST_F(Deliveries, TheLabelReadsZeroOnThePointFacesTheCameraAndKeepsItsSizeOnScreen) {
    Start({{0, 0, 30}}, {{0, 0, 60}}, true);
    Vector3 at = bike->transform()->position();
    Do([&] { system->getPackage->transform()->setPosition(at); });
    Step(2);
    game::DeliveryDistance* label = system->getPackage.get();
    EXPECT_EQ(label->distanceText->text(), "0 m");
    EXPECT_LT(label->distance, 0.5f);
    // Scaling in proportion to the camera's distance cancels the shrinking of perspective. A near
    // and a far camera show that the scale follows the distance and is not a constant that happens
    // to fit one view.
    for (Vector3 cam : {Vector3(0, 2, -6), Vector3(0, 30, -80)}) {
        Do([&] { Camera::main()->transform()->setPosition(cam); });
        Step();
        Vector3 here = label->transform()->position();
        float d = Vector3::Distance(cam, here);
        EXPECT_NEAR(label->transform()->localScale().x, d * game::DeliveryDistance::kScalePerMetre, 1e-3);
        // Its forward axis points at the camera.
        EXPECT_GT(Vector3::Dot(label->transform()->forward(), (cam - here).normalized()), 0.999f);
    }
}

TEST_F(Deliveries, APlayerWhoJoinsWhileAPackageIsCarriedSeesTheBagAtOnce) {
    Start({{0, 0, 30}}, {{0, 0, 60}});
    Do([&] { system->PickUpPressed(); });
    Step(2);
    GameObject* hostBag = bike->GetComponent<game::DeliveryController>()->bag.get();
    ASSERT_NE(hostBag, nullptr);
    EXPECT_TRUE(hostBag->activeSelf());
    // The client joins only now, after the flag was set, so it gets the flag as part of the bike's
    // initial state and never sees it change. The bag must therefore follow the value at spawn as
    // well as later changes.
    World& client = Client();
    game::MotoController* copy = client.BikeOwned(false);
    ASSERT_NE(copy, nullptr);
    Step();
    auto* d = copy->GetComponent<game::DeliveryController>();
    ASSERT_TRUE(d->bag);
    EXPECT_TRUE(d->isOnDelivery.value());
    EXPECT_TRUE(d->bag->activeSelf());
    // The delivery ends: the bag goes on every peer.
    Do([&] { bike->GetComponent<game::DeliveryController>()->isOnDelivery.setValue(false); });
    // These frames give the change time to reach the client and be applied there. The bags are
    // hidden and not destroyed, so both pointers can still be read.
    Step(5);
    EXPECT_FALSE(hostBag->activeSelf());
    EXPECT_FALSE(d->bag->activeSelf());
}

}  // namespace
