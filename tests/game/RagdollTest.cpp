/*
 * Throws riders off their bikes in simulated worlds and checks the ragdoll that takes their place.
 * Raising the dislodged flag of MotoStatus creates the ragdoll, the following frame sets it up
 * from the hidden rider's pose, and clearing the flag removes it. In between, a tracked copy of
 * the skeleton gives the joints of the physical body their target rotations. World::In is used to
 * work on a world's objects, and steps between those calls let the flag, the set-up and the
 * physics take effect.
 */
#include <cmath>

#include "BikeFixture.h"
#include "content/rider/RagdollFactory.h"
#include "content/rider/RiderFactory.h"
#include "content/rider/Skeleton.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/rig/TwoBoneIKConstraint.h"
#include "game/rider/MotoAnimController.h"
#include "game/rider/MotoRagdollJointConfig.h"
#include "game/rider/MotoRagdollJointImitation.h"
#include "game/rider/MotoStatus.h"

using namespace engine;
using namespace biketest;

namespace {

// Hosts a world with one bike held in place and keeps pointers to its controller and status. The
// rider leaves only when a test raises the flag, through ThrowOff or directly.
struct Ragdoll : BikeFixture {
    World* w = nullptr;
    game::MotoController* m = nullptr;
    game::MotoStatus* s = nullptr;
    void SetUp() override {
        BikeFixture::SetUp();
        // Set before Host() so that the bike is made with no safe time, during which a throw could
        // be held back.
        data.safeTime = 0;
        w = &Host();
        m = w->Bike();
        s = m->GetComponent<game::MotoStatus>();
        // The bike stays where it is: only the rider leaves it.
        w->In([&] {
            Hold(m);
            // Thresholds this high keep impacts and spins from throwing the rider off before the
            // test does.
            s->impactThreshold = s->angularThreshold = 1e9f;
        });
        Step(2);
    }
    void ThrowOff() {
        w->In([&] { s->dislodged.setValue(true); });
        // After this step the ragdoll exists but has not set itself up; that happens in the next
        // frame. Tests use the gap to alter a joint or to note the rider's pose.
        Step();
    }
    Transform* RagdollBone(const std::string& name) const {
        // The search starts at kBody because the tracked copy under the same root has bones with
        // the same names.
        return s->instantiatedRagdoll->transform()->Find(content::ragdollparts::kBody)->FindDeep(name);
    }
    Transform* RiderBone(const std::string& name) const {
        // Passing true includes inactive objects, so the rider is found while it is hidden too.
        return m->GetComponentInChildren<game::MotoAnimController>(true)->transform()->FindDeep(name);
    }
};

bool Finite(Vector3 v) {
    // One NaN or infinite coordinate is enough to show that the simulation has diverged.
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

}  // namespace

// Every bone is there; fourteen are bodies (hips, back, head and the links of the limbs), the
// others ride on the nearest body above them.
TEST_F(Ragdoll, TemplateHasEveryRiderBoneFourteenBodiesAndATrackedCopy) {
    w->In([&] {
        // No step runs between this and Destroy, so the template is seen as it was built, before
        // the ragdoll's own set-up changes its joints.
        GameObject* r = Instantiate(s->ragdollTemplate, Vector3(0, 50, 0), Quaternion::identity());
        Transform* body = r->transform()->Find(content::ragdollparts::kBody);
        Transform* copy = r->transform()->Find(content::ragdollparts::kAnimated);
        ASSERT_TRUE(body && copy);
        ASSERT_TRUE(r->GetComponent<game::MotoRagdollJointImitation>());
        EXPECT_EQ(r->GetComponentsInChildren<Rigidbody>().size(), 14u);
        for (const char* part : {"mixamorig:Hips", "mixamorig:Spine", "mixamorig:Spine2", "mixamorig:Head",
                                 "mixamorig:LeftArm", "mixamorig:RightForeArm", "mixamorig:LeftUpLeg",
                                 "mixamorig:RightLeg", "mixamorig:RightFoot"})
            EXPECT_TRUE(content::IsRagdollBodyPart(part)) << part;
        for (const char* rider : {"mixamorig:Spine1", "mixamorig:Neck", "mixamorig:LeftShoulder", "mixamorig:RightHand",
                                  "mixamorig:LeftHandIndex2", "mixamorig:RightHandThumb1", "mixamorig:RightToeBase"})
            EXPECT_FALSE(content::IsRagdollBodyPart(rider)) << rider;
        for (const content::BoneDef& b : content::RiderBones()) {
            SCOPED_TRACE(b.name);
            Transform* t = body->FindDeep(b.name);
            ASSERT_TRUE(t);
            const bool part = content::IsRagdollBodyPart(b.name);
            EXPECT_EQ(t->gameObject()->GetComponent<Rigidbody>() != nullptr, part);
            EXPECT_EQ(t->gameObject()->GetComponent<CapsuleCollider>() != nullptr, part);
            auto* joint = t->gameObject()->GetComponent<ConfigurableJoint>();
            // This layer keeps ordinary raycasts from hitting the parts of the body.
            if (part) EXPECT_EQ(t->gameObject()->layer, Physics::IgnoreRaycastLayer);
            // The root bone has nothing above it to be jointed to, and a bone without a body
            // cannot carry a joint. Fourteen bodies therefore make thirteen joints.
            if (b.parent < 0 || !part) {
                EXPECT_FALSE(joint);
            } else {
                ASSERT_TRUE(joint);
                // Jointed to the nearest body part above it.
                Transform* above = t->parent();
                while (above && !above->gameObject()->GetComponent<Rigidbody>()) above = above->parent();
                ASSERT_TRUE(above);
                EXPECT_EQ(joint->connectedBody(), above->gameObject()->GetComponent<Rigidbody>());
                EXPECT_EQ(joint->angularXMotion, ConfigurableJointMotion::Limited);
                EXPECT_EQ(joint->angularYMotion, ConfigurableJointMotion::Limited);
                EXPECT_EQ(joint->angularZMotion, ConfigurableJointMotion::Limited);
                // The low limit has to lie below the high one, or the joint would have no range to
                // turn in about x.
                EXPECT_LT(joint->lowAngularXLimit.limit, joint->highAngularXLimit.limit);
            }
            // The copy has every bone under the same name but no bodies, so physics does not move
            // it and it can serve purely as the pose to follow.
            Transform* tracked = copy->FindDeep(b.name);
            ASSERT_TRUE(tracked);
            EXPECT_EQ(tracked->gameObject()->tag, "TrackedLimb");
            EXPECT_FALSE(tracked->gameObject()->GetComponent<Rigidbody>());
        }
        Destroy(r);
    });
}

TEST_F(Ragdoll, ThrownOffItTakesTheRidersPlaceFallsStaysTogetherAndGoesOnRespawn) {
    LogCapture log;
    ThrowOff();
    // A joint that is not limited about all three axes is freed about all three when set up.
    ConfigurableJoint* foot =
        RagdollBone("mixamorig:LeftFoot")->gameObject()->GetComponent<ConfigurableJoint>();
    foot->angularZMotion = ConfigurableJointMotion::Locked;
    // Where the rider's hips are when the ragdoll sets itself up (first thing next frame).
    Vector3 riderHips = w->In([&] { return RiderBone("mixamorig:Hips")->position(); });
    ASSERT_TRUE(s->instantiatedRagdoll);
    // A Ref turns false once its object is destroyed, which the last check of this test depends
    // on.
    Ref<GameObject> ragdoll = s->instantiatedRagdoll;
    auto* root = ragdoll->GetComponent<game::MotoRagdollJointImitation>();
    EXPECT_EQ(root->OwnerClientId, s->OwnerClientId());
    Step(2);  // set-up, then the followers and the pose copy
    EXPECT_EQ(root->motoController.get(), m);
    EXPECT_LT((RagdollBone("mixamorig:Hips")->position() - riderHips).magnitude(), 0.15f)
        << (RagdollBone("mixamorig:Hips")->position() - riderHips).ToString();
    // One for each body except the root, which has no joint.
    EXPECT_EQ(root->confJoints.size(), 13u);

    // Every joint follows its equally named tracked bone: target = tracked local × starting.
    w->In([&] {
        for (auto* f : ragdoll->GetComponentsInChildren<game::MotoRagdollJointConfig>()) {
            ASSERT_TRUE(f->target);
            EXPECT_EQ(f->target->gameObject()->name, f->gameObject()->name);
            EXPECT_TRUE(f->onAnimatorIK);
            EXPECT_EQ(f->joint->rotationDriveMode, RotationDriveMode::Slerp);
            EXPECT_FLOAT_EQ(f->joint->slerpDrive.positionSpring, 1000);
        }
    });
    for (ConfigurableJoint* j :
         {foot, RagdollBone("mixamorig:LeftLeg")->gameObject()->GetComponent<ConfigurableJoint>()}) {
        // The foot was given one locked axis among limited ones and must end up free about all
        // three. The leg was limited about all three and must stay so.
        auto expected = j == foot ? ConfigurableJointMotion::Free : ConfigurableJointMotion::Limited;
        EXPECT_EQ(j->angularXMotion, expected);
        EXPECT_EQ(j->angularYMotion, expected);
        EXPECT_EQ(j->angularZMotion, expected);
        EXPECT_EQ(j->xMotion, ConfigurableJointMotion::Locked);
        EXPECT_TRUE(j->swapBodies());
    }
    auto* elbow =
        RagdollBone("mixamorig:LeftForeArm")->gameObject()->GetComponent<game::MotoRagdollJointConfig>();
    ASSERT_TRUE(elbow);
    Quaternion bent = Quaternion::Euler(40, 0, 0);
    w->In([&] { elbow->target->setLocalRotation(bent); });
    Step();
    // The order of the factors matters, since rotations do not commute: the tracked bone's local
    // rotation comes first, then the joint's starting rotation.
    Quaternion expect = bent * elbow->startingRotation;
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1; the
    // absolute value accepts both.
    EXPECT_NEAR(Mathf::Abs(Quaternion::Dot(elbow->joint->targetRotation, expect)), 1.0f, 1e-5f);

    StepSeconds(3);
    w->In([&] {
        for (Rigidbody* rb : ragdoll->GetComponentsInChildren<Rigidbody>()) {
            Transform* t = rb->transform();
            SCOPED_TRACE(t->gameObject()->name);
            ASSERT_TRUE(Finite(t->position()));
            EXPECT_LT(rb->velocity().magnitude(), 1.0f);  // m/s: come to rest, not jittering
            EXPECT_GT(t->position().y, -0.2f);            // on the road, not through it
            EXPECT_LT(t->position().y, 0.9f);             // fallen, not seated or flying
            if (auto* j = t->gameObject()->GetComponent<ConfigurableJoint>()) {
                EXPECT_LT((t->position() - j->connectedBody()->transform()->position()).magnitude(), 1.0f);
                EXPECT_LT(j->anchorSeparation(), 0.05f);  // m: the joints hold together
            }
        }
    });

    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    w->In([&] { s->dislodged.setValue(false); });
    Step(2);
    // The first check shows that the bike has let go of the ragdoll, the second that the object
    // itself is gone and not merely forgotten.
    EXPECT_FALSE(s->instantiatedRagdoll);
    EXPECT_FALSE(ragdoll);
}

// The hidden rider's rig stops once the ragdoll has taken the rider's pose (not before: the copy
// reads it) and runs again from the frame the rider is back. The left foot's two constraints,
// which share the leg and each start from the other's last result, keep running.
TEST_F(Ragdoll, TheHiddenRidersRigStopsOnceTheRagdollHasThePoseAndRunsAgainOnRespawn) {
    namespace rp = content::riderparts;
    auto* rider = m->GetComponentInChildren<game::MotoAnimController>(true);
    Transform* rig = rider->transform()->Find(rp::kRig);
    ASSERT_TRUE(rig);
    auto running = [&](const char* ik) {
        return w->In([&] { return rig->Find(ik)->gameObject()->GetComponent<TwoBoneIKConstraint>()->isActiveAndEnabled(); });
    };
    const char* alone[] = {rp::kChestIK, rp::kLeftHandIK, rp::kRightHandIK, rp::kRightFootIK};
    ThrowOff();
    ASSERT_TRUE(s->instantiatedRagdoll);
    auto* root = s->instantiatedRagdoll->GetComponent<game::MotoRagdollJointImitation>();
    // The loop follows initialPoseCopied instead of a fixed frame count, with five frames as the
    // limit, and checks the rig in each frame before the copy is done.
    for (int i = 0; i < 5 && !root->initialPoseCopied(); ++i) {
        for (const char* ik : alone) EXPECT_TRUE(running(ik)) << ik << " stopped before the pose was copied";
        Step();
    }
    ASSERT_TRUE(root->initialPoseCopied());
    // The rig is checked one frame after the copy, which gives the rider the chance to see that it
    // is done and pause.
    Step();
    EXPECT_TRUE(rider->rigPaused());
    for (const char* ik : alone) EXPECT_FALSE(running(ik)) << ik;
    EXPECT_TRUE(running(rp::kLeftFootIK));
    EXPECT_TRUE(running(rp::kLeftFootIdleIK));
    const uint32_t spine = RiderBone("mixamorig:Spine2")->version();
    const uint32_t hand = RiderBone("mixamorig:RightHand")->version();
    Step(3);
    // The version numbers serve as change counters: the same number after three frames means that
    // nothing has written to the bone.
    EXPECT_EQ(RiderBone("mixamorig:Spine2")->version(), spine);
    EXPECT_EQ(RiderBone("mixamorig:RightHand")->version(), hand);

    // Moved while the rig stood still, the grip is where the hand is the first frame back.
    Transform* grip = m->transform()->FindDeep(rp::kRightHandTarget);
    w->In([&] {
        // The grip moves 5 cm, five times the tolerance below, so a hand still in its old place
        // would fail the check.
        grip->parent()->setLocalPosition(grip->parent()->localPosition() + Vector3(0, 0.05f, 0));
        rider->Respawn();
    });
    Step();
    EXPECT_FALSE(rider->rigPaused());
    for (const char* ik : alone) EXPECT_TRUE(running(ik)) << ik;
    w->In([&] { EXPECT_LT((RiderBone("mixamorig:RightHand")->position() - grip->position()).magnitude(), 0.01f); });
}

TEST_F(Ragdoll, EveryBodyPartStartsWithTheBikesVelocity) {
    const Vector3 v{0, 0, 10};  // m/s
    w->In([&] {
        // The bike was held in SetUp; it has to be a moving body again to carry the velocity that
        // the ragdoll takes over.
        s->rb->setIsKinematic(false);
        s->rb->setVelocity(v);
    });
    w->engine->time.timeScale = 0;  // no physics step: the velocities stay as set
    ThrowOff();
    // Frames still run at time scale 0, so the ragdoll is set up while gravity and contacts cannot
    // change its speeds.
    Step(2);
    w->In([&] {
        ASSERT_TRUE(s->instantiatedRagdoll);
        auto parts = s->instantiatedRagdoll->GetComponentsInChildren<Rigidbody>();
        EXPECT_EQ(parts.size(), 14u);
        for (Rigidbody* rb : parts)
            EXPECT_LT((rb->velocity() - v).magnitude(), 1e-4f) << rb->gameObject()->name;
    });
    w->engine->time.timeScale = 1;

    // Thrown forwards at 36 km/h, it slides and tumbles along the road in one piece.
    float startZ =
        w->In([&] { return s->instantiatedRagdoll->GetComponentInChildren<Rigidbody>()->position().z; });
    StepSeconds(3);
    w->In([&] {
        auto parts = s->instantiatedRagdoll->GetComponentsInChildren<Rigidbody>();
        // Unhindered, 10 m/s for 3 s would cover 30 m. Over 3 m is enough to show that the body
        // kept its speed and slid on despite friction.
        EXPECT_GT(parts.front()->position().z - startZ, 3.0f);
        for (Rigidbody* rb : parts) {
            ASSERT_TRUE(Finite(rb->position())) << rb->gameObject()->name;
            EXPECT_GT(rb->position().y, -0.2f) << rb->gameObject()->name;
            if (auto* j = rb->GetComponent<ConfigurableJoint>())
                EXPECT_LT(j->anchorSeparation(), 0.05f) << rb->gameObject()->name;
        }
    });
}

// A ragdoll that has come to rest sleeps, all of it at once, instead of trembling under its drives;
// a push wakes it and it settles again.
TEST_F(Ragdoll, LyingStillItSleepsAndAPushWakesIt) {
    ThrowOff();
    // Gives 1 when all bodies sleep, 0 when none does and -1 for a mixture. Comparing with 1 or 0
    // therefore asks for the whole ragdoll to be in one state.
    auto sleeping = [&] {
        return w->In([&] {
            size_t k = 0;
            auto parts = s->instantiatedRagdoll->GetComponentsInChildren<Rigidbody>();
            for (Rigidbody* rb : parts) k += rb->IsSleeping() ? 1 : 0;
            return k == parts.size() ? 1 : (k == 0 ? 0 : -1);
        });
    };
    int state = 0;
    for (int i = 0; i < 500 && state != 1; ++i) {  // 10 s at most
        Step();
        state = sleeping();
    }
    ASSERT_EQ(state, 1) << "the ragdoll never came to rest";
    // Only the hips are pushed, yet the check for 0 needs every part awake, so the waking has to
    // spread through the joints. Three steps are allowed for that, too few for the body to settle
    // again.
    w->In([&] {
        s->instantiatedRagdoll->transform()->FindDeep("mixamorig:Hips")->GetComponent<Rigidbody>()->AddForce(
            Vector3(0, 0, 200), ForceMode::Impulse);
    });
    Step(3);
    EXPECT_EQ(sleeping(), 0);
    state = 0;
    // The comma puts both calls in the loop body: step first, then read the new state.
    for (int i = 0; i < 500 && state != 1; ++i) Step(), state = sleeping();
    EXPECT_EQ(sleeping(), 1);
}

TEST_F(Ragdoll, TwoRidersThrownOffTogetherEachGetTheirOwnRagdollOnEveryPeer) {
    World& c = Client();
    game::MotoStatus* hostBike = s;
    game::MotoStatus* clientBike = c.BikeOwned(true)->GetComponent<game::MotoStatus>();
    c.In([&] {
        // The client's bike exists already, so the values that SetUp gave the host's bike are set
        // on the component itself.
        clientBike->impactThreshold = clientBike->angularThreshold = 1e9f;
        clientBike->safeTime = 0;
        // Each peer raises the flag of its own bike in its own world, and no step runs between the
        // two, so both riders go in the same frame.
        clientBike->dislodged.setValue(true);
    });
    w->In([&] { hostBike->dislodged.setValue(true); });
    // Ten steps leave time for each flag to reach the other peer and for both ragdolls to be set
    // up there.
    Step(10);
    for (World* peer : {w, &c}) {
        peer->In([&] {
            auto roots = FindObjectsOfType<game::MotoRagdollJointImitation>();
            ASSERT_EQ(roots.size(), 2u);
            EXPECT_NE(roots[0]->motoController.get(), roots[1]->motoController.get());
            for (auto* root : roots) {
                ASSERT_TRUE(root->motoController);
                EXPECT_EQ(root->motoController->OwnerClientId(), root->OwnerClientId);
                // The link is checked both ways: the owner id leads from ragdoll to bike, and the
                // bike points back to this same ragdoll.
                EXPECT_EQ(root->motoController->GetComponent<game::MotoStatus>()->instantiatedRagdoll.get(),
                          root->gameObject());
                // The two ragdolls have equal bone names, so each follower must be tied to the
                // root above it and not to the other one.
                for (auto* f : root->GetComponentsInChildren<game::MotoRagdollJointConfig>())
                    EXPECT_EQ(f->ragdollJointImitation.get(), root);
            }
        });
    }
}

TEST_F(Ragdoll, AnOwnerWithoutABikeIsReportedAndTheRagdollLeftAlone) {
    LogCapture log;
    Ref<GameObject> r = w->In([&] {
        // Made directly from the template and not by a throw, so that the owner id can be one that
        // no bike has.
        GameObject* g = Instantiate(s->ragdollTemplate, Vector3(0, 3, 0), Quaternion::identity());
        // The id must be in place before the first step, because the set-up looks for the owner's
        // bike then.
        g->GetComponent<game::MotoRagdollJointImitation>()->OwnerClientId = 999;
        return g;
    });
    Step(3);
    EXPECT_TRUE(log.HasError("no bike owned by client 999"));
    ASSERT_TRUE(r);
    auto* root = r->GetComponent<game::MotoRagdollJointImitation>();
    EXPECT_FALSE(root->motoController);
    // Without a bike the set-up ends before it collects any joints, but the object is left in the
    // world.
    EXPECT_TRUE(root->confJoints.empty());
    w->In([&] {
        EXPECT_TRUE(Finite(r->transform()->Find(content::ragdollparts::kBody)->GetChild(0)->position()));
    });
}
