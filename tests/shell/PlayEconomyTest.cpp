// The play scene's deliveries and phone: a pick-up marker at one of the town's points once the
// bike exists, the buttons hidden away from it, the balance label, and the phone's app opening and
// closing with its machine idle.
#include "content/DeliveryContent.h"
#include "content/PhoneScreen.h"
#include "engine/ui/Text.h"
#include "game/delivery/DeliveryController.h"
#include "game/missions/DeliveryDistance.h"
#include "game/missions/DeliverySystem.h"
#include "game/phone/controleCartas.h"
#include "game/player/LocalPlayer.h"
#include "tests/shell/ShellFixture.h"

namespace shelltest {
namespace {

TEST_F(ShellFixture, ThePlaySceneRunsDeliveriesOverTheTownsPointsAndHasThePhone) {
    PlayerPrefs::SetInt("Mode", 2);
    PlayerPrefs::SetFloat("Money", 12.345f);
    engine.LoadSceneNow(content::kPlayIndex);
    ASSERT_GE(StepUntil([] { return game::LocalPlayer::Delivery().get() != nullptr; }, 3), 0);
    Step(2);
    auto* system = FindObjectOfType<game::DeliverySystem>();
    ASSERT_NE(system, nullptr);
    ASSERT_GE(system->getPoints.size(), 2u);
    ASSERT_GE(system->deliverPoints.size(), 2u);
    ASSERT_TRUE(system->getPackage);
    Vector3 marker = system->getPackage->transform()->position();
    bool onAPoint = false;
    for (auto& p : system->getPoints) onAPoint |= (p->transform()->position() - marker).magnitude() < 1e-3f;
    EXPECT_TRUE(onAPoint);
    EXPECT_FALSE(Shown(content::deliveryparts::kPickUpButton));
    EXPECT_FALSE(Shown(content::deliveryparts::kDeliverButton));
    EXPECT_EQ(ui::Find<ui::Text>(content::deliveryparts::kMoney)->text, "R$ 12,35");

    EXPECT_FALSE(Shown(content::phoneparts::kApp));
    ASSERT_TRUE(ui::Tap(content::phoneparts::kOpen));
    Step();
    ASSERT_TRUE(Shown(content::phoneparts::kApp));
    auto* machine = FindObjectOfType<game::controleCartas>();
    ASSERT_NE(machine, nullptr);
    EXPECT_TRUE(machine->stop);
    EXPECT_EQ(ui::Find<ui::Text>(content::phoneparts::kBalance)->text, "12,345");
    ASSERT_TRUE(ui::Tap(content::phoneparts::kClose));
    Step();
    EXPECT_FALSE(Shown(content::phoneparts::kApp));
}

}  // namespace
}  // namespace shelltest
