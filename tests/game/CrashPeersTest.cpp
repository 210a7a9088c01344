// The crash reaction as every peer sees it, the dropped bag, the bike stand and the rider's pose on
// a peer that does not own the bike.
#include "BikeFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/SphereCollider.h"
#include "game/delivery/DeliveryController.h"
#include "game/rider/MotoAnimController.h"
#include "game/rider/MotoProceduralIKHandler.h"
#include "game/rider/MotoRagdollJointImitation.h"
#include "game/rider/MotoStatus.h"

using namespace engine;
using namespace biketest;

namespace {

struct Peers : BikeFixture {
    World* host = nullptr;
    World* client = nullptr;
    game::MotoController* m = nullptr;   // the host's bike, on the host
    game::MotoController* mc = nullptr;  // the host's bike, on the client
    game::MotoStatus* s = nullptr;
    game::MotoStatus* sc = nullptr;

    void SetUp() override {
        BikeFixture::SetUp();
        data.safeTime = 0;
        // Only the flags decide here: the crash test itself never fires.
        data.impactThreshold = data.angularThreshold = 1e9f;
        host = &Host();
        client = &Client();
        m = host->BikeOwned(true);
        mc = client->BikeOwned(false);
        ASSERT_NE(m, nullptr);
        ASSERT_NE(mc, nullptr);
        s = m->GetComponent<game::MotoStatus>();
        sc = mc->GetComponent<game::MotoStatus>();
        Step(2);
    }
    // A bag on the bike and a loose bag to drop, on both copies of the host's bike.
    void GiveBags() {
        for (World* w : {host, client}) {
            w->In([&] {
                game::MotoController* bike = w == host ? m : mc;
                auto* st = bike->GetComponent<game::MotoStatus>();
                auto* d = bike->GetComponent<game::DeliveryController>();
                GameObject* bag = GameObject::Create("Bag");
                bag->transform()->SetParent(bike->transform(), false);
                bag->transform()->setLocalPosition({0, 1.0f, -0.5f});
                d->bag = bag;
                st->bagTemplate = Template("DroppedBag", [](GameObject& g) {
                    g.AddComponent<BoxCollider>()->setSize({0.4f, 0.4f, 0.4f});
                    g.AddComponent<Rigidbody>()->setMass(3);
                });
            });
        }
        host->In([&] { m->GetComponent<game::DeliveryController>()->isOnDelivery.setValue(true); });
        Step(3);
    }
};

}  // namespace

TEST_F(Peers, ThrownOffAndRespawnedTheSameOnTheOwnerAndOnAnotherPeer) {
    Vector3 box = m->GetComponent<BoxCollider>()->center();
    host->In([&] { s->dislodged.setValue(true); });
    Step();
    // Only the owner moves the centre of mass to the box's middle (the controller, still on for a
    // quarter of a second, moves it again from the next step).
    EXPECT_NEAR((m->rb->centerOfMass() - box).magnitude(), 0, 1e-4);
    Step(2);
    // Both peers: a ragdoll takes the rider's place; the controller is still on for a quarter second.
    EXPECT_TRUE(s->instantiatedRagdoll);
    EXPECT_TRUE(sc->instantiatedRagdoll);
    EXPECT_TRUE(sc->dislodged.value());
    EXPECT_TRUE(mc->enabled());
    // The owner's wheels stop touching anything only with an inactive-colliders object; this bike
    // has none, so the controller goes off after 0.25 s on every peer.
    StepSeconds(0.3f);
    EXPECT_FALSE(m->enabled());
    EXPECT_FALSE(mc->enabled());

    host->In([&] { m->GetComponentInChildren<game::MotoAnimController>(true)->Respawn(); });
    Step(3);
    EXPECT_FALSE(sc->dislodged.value());
    EXPECT_FALSE(s->instantiatedRagdoll);
    EXPECT_FALSE(sc->instantiatedRagdoll);
    host->In([&] { EXPECT_TRUE(FindObjectsOfType<game::MotoRagdollJointImitation>().empty()); });
    client->In([&] { EXPECT_TRUE(FindObjectsOfType<game::MotoRagdollJointImitation>().empty()); });
    StepSeconds(0.3f);
    EXPECT_TRUE(m->enabled());
    EXPECT_TRUE(mc->enabled());
    EXPECT_NEAR((m->rb->centerOfMass() - m->centerOfMassOffset).magnitude(), 0, 1e-4);
    // The owner's crash test rests for 5 s after coming back.
    EXPECT_GT(s->safeTime, 4.5f);
}

TEST_F(Peers, TheBagDropsWithTheBikesVelocityOnEveryPeerAndComesBackOnRespawn) {
    GiveBags();
    ASSERT_TRUE(mc->GetComponent<game::DeliveryController>()->isOnDelivery.value());
    // The owner's bike is thrown upwards at 6 m/s (so no tyre grip slows it; the tyres still push
    // off the road in that step).
    const Vector3 v(0, 6, 0);
    host->In([&] {
        for (Rigidbody* rb : m->gameObject()->GetComponentsInChildren<Rigidbody>(true)) rb->setVelocity(v);
        s->dislodged.setValue(true);
    });
    Step();
    ASSERT_TRUE(s->InstantiatedBag);
    auto* body = s->InstantiatedBag->GetComponent<Rigidbody>();
    EXPECT_LT((body->velocity() - m->rb->velocity()).magnitude(), 1e-3f);
    EXPECT_GT(Vector3::Dot(body->velocity(), v.normalized()), 2.0f);
    EXPECT_FALSE(m->GetComponent<game::DeliveryController>()->bag->activeSelf());
    Step(3);
    ASSERT_TRUE(sc->InstantiatedBag);
    EXPECT_FALSE(mc->GetComponent<game::DeliveryController>()->bag->activeSelf());
    const Vector3 clientBag = sc->InstantiatedBag->transform()->position();
    EXPECT_LT((clientBag - mc->GetComponent<game::DeliveryController>()->bag->transform()->position()).magnitude(), 3.0f);

    Ref<GameObject> dropped = s->InstantiatedBag, droppedOnClient = sc->InstantiatedBag;
    host->In([&] { m->GetComponentInChildren<game::MotoAnimController>(true)->Respawn(); });
    Step(4);
    EXPECT_FALSE(dropped);
    EXPECT_FALSE(droppedOnClient);
    EXPECT_TRUE(m->GetComponent<game::DeliveryController>()->bag->activeSelf());
    EXPECT_TRUE(mc->GetComponent<game::DeliveryController>()->bag->activeSelf());
}

TEST_F(Peers, DestroyingABikeWhileThrownOffTakesItsRagdollAndBagWithIt) {
    GiveBags();
    host->In([&] { s->dislodged.setValue(true); });
    Step(3);
    Ref<GameObject> ragdoll = s->instantiatedRagdoll, bag = s->InstantiatedBag;
    ASSERT_TRUE(ragdoll);
    ASSERT_TRUE(bag);
    host->In([&] { Destroy(m->gameObject()); });
    Step(2);
    EXPECT_FALSE(ragdoll);
    EXPECT_FALSE(bag);
}

TEST_F(BikeFixture, BikeStandParksAndFreesTheBikeAndIgnoresOtherInstructions) {
    World& w = Host();
    game::MotoController* m = w.Bike();
    auto* s = m->GetComponent<game::MotoStatus>();
    w.In([&] {
        s->impactThreshold = s->angularThreshold = 1e9f;
        Ride(m);  // the stand steers, not the touch controls
    });
    Step(10);
    const Quaternion before = m->transform()->rotation();

    w.In([&] { s->StartCoroutine(s->BikeStand(7)); });
    Step(3);
    EXPECT_TRUE(m->enabled());
    EXPECT_LT(Quaternion::Angle(before, m->transform()->rotation()), 0.5f);

    // Onto the stand: the bars swing fully to one side over 0.2 s, the controller goes off, and a
    // second later the bike leans 5 degrees onto the stand and is frozen.
    w.In([&] { s->StartCoroutine(s->BikeStand(0)); });
    Step(5);
    EXPECT_NEAR(m->controls.steer, -0.6f, 1e-4f);  // the first step runs at once
    EXPECT_TRUE(m->enabled());
    Step(6);
    EXPECT_NEAR(m->controls.steer, -1.1f, 1e-4f);
    EXPECT_FALSE(m->enabled());
    StepSeconds(1.4f);
    EXPECT_NEAR(Mathf::DeltaAngle(0, m->transform()->eulerAngles().z), 5.0f, 1e-3f);
    EXPECT_EQ(m->rb->constraints(), RigidbodyConstraints::FreezeAll);
    const Vector3 parked = m->transform()->position();
    StepSeconds(1);
    EXPECT_LT((m->transform()->position() - parked).magnitude(), 1e-3f);

    // Off the stand: upright again, controller on, body free.
    w.In([&] { s->StartCoroutine(s->BikeStand(1)); });
    StepSeconds(0.5f);
    EXPECT_NEAR(Mathf::DeltaAngle(0, m->transform()->eulerAngles().z), 0.0f, 0.5f);
    EXPECT_TRUE(m->enabled());
    EXPECT_EQ(m->rb->constraints(), RigidbodyConstraints::None);
}

TEST_F(Peers, AnotherPeerPosesTheRiderFromTheReplicatedLeanAndPitch) {
    auto* pose = mc->GetComponentInChildren<game::MotoProceduralIKHandler>(true);
    ASSERT_NE(pose, nullptr);
    ASSERT_TRUE(pose->chestIKTarget);
    // The owner's controller is off, so the test's values are what it publishes.
    host->In([&] {
        Hold(m);
        auto* ik = m->GetComponentInChildren<game::MotoProceduralIKHandler>(true);
        ik->leanSidewaysAngle.setValue(12);
        ik->wheelieFactor = 0.05f;
        m->customLeanAxis.setValue(0.5f);
        // Nose 8 degrees up: the owner publishes that pitch for the other peers' chest.
        m->transform()->setRotation(Quaternion::Euler(-8, 30, 0));
    });
    Step(10);
    ASSERT_FLOAT_EQ(pose->leanSidewaysAngle.value(), 12);
    ASSERT_NEAR(pose->turnAngleXNV.value(), -8, 1e-3);
    const float S = 12, L = 0.5f, r = pose->rotationOffset.x;
    const Vector3 p = pose->chestOffset + Vector3(-0.35f * L, 0.05f, 0) + pose->impactDirectionNV.value() * 0.05f;
    const Vector3 expected = Quaternion::Euler(r, 0, S) * Vector3::up() * p.magnitude();
    EXPECT_LT((pose->chestIKTarget->localPosition() - expected).magnitude(), 1e-4f);
    // The rider's root tilts by a third of the sideways lean at once (no easing on other peers).
    const Quaternion root = Quaternion::Euler(r, 0, 0) * Quaternion::Euler(0, 0, S / 3.0f);
    EXPECT_LT(Quaternion::Angle(pose->transform()->localRotation(), root), 0.01f);
    // The chest follows the owner's pitch and the bike's heading, with the stunt blend at 0.
    client->In([&] {
        float Y = mc->transform()->eulerAngles().y;
        Quaternion chest = Quaternion::Euler(pose->initialChestRotationX - 8, Y - 0.3f * L + S, 0.8f * L + S);
        EXPECT_LT(Quaternion::Angle(pose->chestIKTarget->rotation(), chest), 0.01f);
    });
}
