// The rider on every bike: its skeleton, its seat and the IK rig that keeps hands on the grips
// and feet on the footpegs, also with the handlebar turned.
#include <gtest/gtest.h>

#include "game/rider/MotoAnimController.h"
#include "game/rider/MotoProceduralIKHandler.h"

#include <cmath>
#include <functional>

#include "content/BikeFactory.h"
#include "content/Scenes.h"
#include "content/rider/RiderFactory.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/MeshFilter.h"
#include "engine/rig/RigModule.h"
#include "engine/rig/TwoBoneIKConstraint.h"
#include "game/bike/MotoController.h"

using namespace engine;
using namespace content;

namespace {

constexpr float kDt = 0.02f;  // s

// Every bone the rider's animation code looks up, written out independently of the table.
std::vector<std::string> ExpectedBones() {
    std::vector<std::string> names = {"Hips", "Spine", "Spine1", "Spine2", "Neck", "Head"};
    for (std::string s : {"Left", "Right"}) {
        for (const char* b : {"Shoulder", "Arm", "ForeArm", "Hand"}) names.push_back(s + b);
        for (const char* f : {"Thumb", "Index", "Middle", "Ring", "Pinky"})
            for (int i = 1; i <= 3; ++i) names.push_back(s + "Hand" + f + std::to_string(i));
        for (const char* b : {"UpLeg", "Leg", "Foot", "ToeBase"}) names.push_back(s + b);
    }
    for (auto& n : names) n = "mixamorig:" + n;
    return names;
}

void Walk(Transform* t, const std::function<void(Transform*)>& fn) {
    fn(t);
    for (Transform* c : t->children()) Walk(c, fn);
}

bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A bike built on its own, held still (kinematic body, controller off) so only the rig moves.
struct Bench {
    Engine engine;
    GameObject* bike = nullptr;
    Transform* rider = nullptr;

    explicit Bench(const BikeData& data) {
        Engine::Scope scope(engine);
        bike = GameObject::Create("Bike");
        BuildBike(*bike, data);
        bike->GetComponent<Rigidbody>()->setIsKinematic(true);
        bike->GetComponent<game::MotoController>()->setEnabled(false);
        rider = bike->transform()->Find(riderparts::kRider);
        // These tests look at the rig alone: the animation component (which puts the left foot
        // down at standstill) and the pose component (which leans the body) stay out of it.
        if (rider) {
            if (auto* anim = rider->gameObject()->GetComponent<game::MotoAnimController>()) anim->setEnabled(false);
            if (auto* pose = rider->gameObject()->GetComponent<game::MotoProceduralIKHandler>()) pose->setEnabled(false);
        }
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) engine.Frame(kDt);
    }
    Transform* Find(const std::string& name) const { return bike->transform()->FindDeep(name); }
    float Gap(const std::string& bone, const std::string& target) const {
        return (Find(bone)->position() - Find(target)->position()).magnitude();
    }
};

class RiderTest : public ::testing::Test {
protected:
    void SetUp() override { PlayerPrefs::Open(":memory:"); }
    void TearDown() override { PlayerPrefs::Close(); }
};

TEST_F(RiderTest, SkeletonHasEveryBoneOnceAndTheRigIsComplete) {
    Bench b(Bikes().at(0));
    ASSERT_NE(b.rider, nullptr);
    EXPECT_EQ(b.rider->parent(), b.bike->transform());
    std::map<std::string, int> count;
    Walk(b.rider, [&](Transform* t) { ++count[t->gameObject()->name]; });
    int bones = 0;
    for (auto& [name, n] : count)
        if (name.rfind("mixamorig:", 0) == 0) bones += n;
    auto expected = ExpectedBones();
    for (const auto& name : expected) EXPECT_EQ(count[name], 1) << name;
    EXPECT_EQ(bones, static_cast<int>(expected.size())) << "bones beyond the listed ones";

    // Fingers: three joints, each the child of the one before, below the hand.
    for (std::string s : {"Left", "Right"})
        for (const char* f : {"Thumb", "Index", "Middle", "Ring", "Pinky"}) {
            std::string base = "mixamorig:" + s + "Hand" + f;
            EXPECT_EQ(b.Find(base + "1")->parent(), b.Find("mixamorig:" + s + "Hand"));
            EXPECT_EQ(b.Find(base + "2")->parent(), b.Find(base + "1"));
            EXPECT_EQ(b.Find(base + "3")->parent(), b.Find(base + "2"));
        }

    // One two-bone IK per object under the rig, the idle foot off by default; targets where the
    // game code expects them.
    Transform* rig = b.rider->Find(riderparts::kRig);
    ASSERT_NE(rig, nullptr);
    for (const char* name :
         {"LeftHandIK", "RightHandIK", "LeftFootIK", "RightFootIK", "LeftFootIdleIK", "ChestIK"}) {
        Transform* t = rig->Find(name);
        ASSERT_NE(t, nullptr) << name;
        auto* ik = t->gameObject()->GetComponent<TwoBoneIKConstraint>();
        ASSERT_NE(ik, nullptr) << name;
        EXPECT_NE(ik->hint.get(), nullptr) << name;
        EXPECT_FLOAT_EQ(ik->weight, std::string(name) == "LeftFootIdleIK" ? 0.0f : 1.0f) << name;
    }
    auto target = [&](const char* ik) {
        return rig->Find(ik)
            ->gameObject()
            ->GetComponent<TwoBoneIKConstraint>()
            ->target->parent()
            ->gameObject()
            ->name;
    };
    EXPECT_EQ(target("LeftHandIK"), "GripLeft");
    EXPECT_EQ(target("RightHandIK"), "GripRight");
    EXPECT_EQ(target("LeftFootIK"), "Bike");
    EXPECT_EQ(target("ChestIK"), "Rig");
    EXPECT_EQ(rig->Find("LeftFootIdleIK")
                  ->gameObject()
                  ->GetComponent<TwoBoneIKConstraint>()
                  ->target->gameObject()
                  ->name,
              "LeftFootGround");

    // The rider leaves the bike's physics alone.
    int physics = 0;
    Walk(b.rider, [&](Transform* t) {
        physics += t->gameObject()->GetComponent<Collider>() != nullptr;
        physics += t->gameObject()->GetComponent<Rigidbody>() != nullptr;
    });
    EXPECT_EQ(physics, 0);
}

// Every bike of the garage: seated above the seat, hands on the grips and feet on the pegs, with
// the handlebar straight and turned both ways; the hands follow the grips.
TEST_F(RiderTest, HandsAndFeetReachTheirTargetsOnEveryBike) {
    for (const BikeData& data : Bikes()) {
        SCOPED_TRACE(data.id);
        Bench b(data);
        ASSERT_NE(b.rider, nullptr);
        Transform* handles = b.Find(bikeparts::kHandles);
        for (float steer : {0.0f, 20.0f, -20.0f}) {
            SCOPED_TRACE(Str("handlebar ", steer, " degrees"));
            handles->setLocalRotation(Quaternion::Euler(0, steer, 0));
            b.Step(3);
            EXPECT_LT(b.Gap("mixamorig:LeftHand", "GripLeft"), 0.02f);
            EXPECT_LT(b.Gap("mixamorig:RightHand", "GripRight"), 0.02f);
            EXPECT_LT(b.Gap("mixamorig:LeftFoot", "LeftFootPeg"), 0.03f);
            EXPECT_LT(b.Gap("mixamorig:RightFoot", "RightFootPeg"), 0.03f);
            int bad = 0;
            Walk(b.rider, [&](Transform* t) { bad += !Finite(t->position()) || !t->rotation().IsFinite(); });
            EXPECT_EQ(bad, 0);
        }
        // Seated: the hips above the seat's top, over the seat's length.
        Transform* seat = b.bike->transform()->Find(bikeparts::kSeat);
        Bounds box = seat->gameObject()->GetComponent<MeshFilter>()->sharedMesh()->bounds();
        Vector3 hips = seat->InverseTransformPoint(b.Find("mixamorig:Hips")->position());
        EXPECT_GT(hips.y, box.max().y);
        EXPECT_LT(hips.y, box.max().y + 0.2f);
        EXPECT_GT(hips.z, box.min().z);
        EXPECT_LT(hips.z, box.max().z);
        // Both seat positions the pose code moves the rider between lie on the seat.
        const RiderSeat& values = RiderSeatFor(data.style);
        for (float z : {-values.MaxMin.x, -values.MaxMin.y}) {
            float onSeat = z - seat->localPosition().z;
            EXPECT_GT(onSeat, box.min().z) << z;
            EXPECT_LT(onSeat, box.max().z) << z;
        }
        // The head above the shoulders above the hips, in the bike's frame.
        float headY = b.Find("mixamorig:Head")->position().y;
        EXPECT_GT(headY, b.Find("mixamorig:LeftArm")->position().y);
        EXPECT_GT(b.Find("mixamorig:LeftArm")->position().y, b.Find("mixamorig:Hips")->position().y + 0.3f);
        // The idle foot, once weighted in, goes down towards the ground beside the bike.
        Transform* idle = b.rider->Find("Rig/LeftFootIdleIK");
        idle->gameObject()->GetComponent<TwoBoneIKConstraint>()->weight = 1;
        b.Step(2);
        EXPECT_LT(b.Find("mixamorig:LeftFoot")->position().y, b.Find("LeftFootPeg")->position().y - 0.1f);
        EXPECT_LT(b.Find("mixamorig:LeftFoot")->position().x, -0.2f);
    }
}

// Opening a hand sets every object below it to the identity rotation; the glove's shapes must
// already sit that way, or an open hand would scatter them.
TEST_F(RiderTest, GloveShapesSurviveAnOpenHand) {
    Bench b(Bikes().at(0));
    for (const char* hand : {"mixamorig:LeftHand", "mixamorig:RightHand"}) {
        int shapes = 0;
        Walk(b.Find(hand), [&](Transform* t) {
            if (!t->gameObject()->GetComponent<MeshFilter>()) return;
            ++shapes;
            EXPECT_LT(Quaternion::Angle(t->localRotation(), Quaternion::identity()), 0.01f)
                << t->gameObject()->name;
        });
        EXPECT_EQ(shapes, 1 + 15) << hand << ": the palm and one shape per finger joint";
    }
}

// A root that is not a bike built by BuildBike gets no rider and says why.
TEST_F(RiderTest, BikeWithoutSeatOrGripsGetsNoRider) {
    Engine engine;
    Engine::Scope scope(engine);
    LogCapture log;
    GameObject* bare = GameObject::Create("Cart");
    GameObject::Create(bikeparts::kSeat, bare->transform());
    EXPECT_EQ(BuildRider(*bare, Bikes().at(0)), nullptr);
    EXPECT_TRUE(log.HasError("Cart"));
    EXPECT_EQ(bare->transform()->childCount(), 1);
}

TEST_F(RiderTest, SeatValuesComeFromTheDataFileWithBadEntriesKeepingBuiltIns) {
    {
        LogCapture log;
        for (const char* style : {"street", "trail", "sport", "police", "pedal"}) {
            const RiderSeat& seat = RiderSeatFor(style);
            EXPECT_GT(seat.MaxMin.x, seat.MaxMin.y) << style << ": a wheelie sits further back";
            EXPECT_GT(seat.rotationOffset.x, 0) << style;
        }
        EXPECT_FALSE(log.HasError()) << "the shipped rider.json reads cleanly";
    }
    LogCapture log;
    auto styles = ParseRiderStyles(R"({"street": {"MaxMin": [0.4, 0.15], "rotationOffset": [20, 0, 0]},
                                       "sport": {"MaxMin": [0.4], "chestTilt": 5},
                                       "rocket": {"MaxMin": [1, 1]}})");
    EXPECT_FLOAT_EQ(styles["street"].seat.MaxMin.x, 0.4f);
    EXPECT_FLOAT_EQ(styles["street"].seat.MaxMin.y, 0.15f);
    EXPECT_FLOAT_EQ(styles["street"].seat.rotationOffset.x, 20.0f);
    // A short array spoils that style's entry: it keeps all its built-in values.
    RiderStyle builtIn = ParseRiderStyles("{}")["sport"];
    EXPECT_FLOAT_EQ(styles["sport"].seat.MaxMin.x, builtIn.seat.MaxMin.x);
    EXPECT_FLOAT_EQ(styles["sport"].chestTilt, builtIn.chestTilt);
    EXPECT_TRUE(log.HasError("rider.json: sport.MaxMin: must be [x, y]"));
    EXPECT_TRUE(log.HasError("rocket"));
    EXPECT_EQ(styles.count("rocket"), 0u);
    log.Clear();
    auto broken = ParseRiderStyles("{ not json");
    EXPECT_TRUE(log.HasError("rider.json: not valid JSON"));
    EXPECT_EQ(broken.size(), 5u);
}

}  // namespace
