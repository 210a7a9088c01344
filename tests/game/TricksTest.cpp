/*
 * Drives a bike's tricks through named controls and checks the pose that results. The fixture
 * holds the hosted bike in place, so a test sets the nose-up angle itself, steps the world and
 * reads what the tricks controller, the bike and its IK parts made of it. Selection and posing are
 * separate: a control picks the active trick, and the pitch then decides whether and how far it is
 * blended in. One test repeats this with a client connected, to compare both peers' copies of the
 * bike.
 */
#include "BikeFixture.h"
#include "content/rider/RiderFactory.h"
#include "content/rider/Tricks.h"
#include "game/player/LocalPlayer.h"
#include "game/rider/ChangeTrick.h"
#include "game/rider/HandController.h"
#include "game/rider/MotoAnimController.h"
#include "game/rider/MotoProceduralIKHandler.h"
#include "game/rider/MotoStatus.h"
#include "game/rider/Trick.h"
#include "game/rider/TricksController.h"

using namespace engine;
using namespace biketest;

namespace {

// The host's bike held where the test puts it; the status component reads its pitch.
struct Tricks : BikeFixture {
    World* w = nullptr;
    game::MotoController* m = nullptr;
    game::MotoStatus* s = nullptr;
    game::TricksController* tc = nullptr;
    void SetUp() override {
        BikeFixture::SetUp();
        data.angularThreshold = 1e9f;  // poses jump between frames: only an explicit crash throws off
        data.safeTime = 0;
        w = &Host();
        Hold(*w);
        m = w->Bike();
        s = m->GetComponent<game::MotoStatus>();
        tc = m->GetComponentInChildren<game::TricksController>(true);
        ASSERT_NE(tc, nullptr);
        // A fatal failure in SetUp keeps the test body from running, so T(i) can index the list
        // without a range check for i from 0 to kTrickCount - 1.
        ASSERT_EQ(tc->tricks.size(), static_cast<size_t>(content::kTrickCount));
    }
    // Holds only bikes that this world owns; copies of another peer's bike are passed over. The
    // inner call is qualified because this overload hides the fixture's own Hold.
    void Hold(World& in) {
        in.In([&] {
            for (auto* o : in.manager->SpawnedObjects()) {
                auto* bike = o->gameObject()->GetComponent<game::MotoController>();
                if (bike && bike->IsOwner()) BikeFixture::Hold(bike);
            }
        });
        Step(2);
    }
    // Takes degrees with the nose up as positive, so 10 becomes an Euler x of -10. A single step
    // follows, which lets the tests compare progress after one frame.
    void Pitch(float noseUp) {
        w->In([&] { m->transform()->setRotation(Quaternion::Euler(-noseUp, 0, 0)); });
        Step();
    }
    void Select(const char* control) {
        Press(*w, control);
        Release(*w, control);
        Step();
    }
    game::Trick* T(int i) const { return tc->tricks[i].get(); }
    Transform* Find(const char* name) const { return m->transform()->FindDeep(name); }
    TwoBoneIKConstraint* Ik(const char* name) const {
        return Find(name)->gameObject()->GetComponent<TwoBoneIKConstraint>();
    }
};

}  // namespace

TEST_F(Tricks, PitchFadesTheSelectedTrickInAndOutAndTheSelectionStays) {
    auto* anim = m->GetComponentInChildren<game::MotoAnimController>(true);
    Transform* peg = Find(content::riderparts::kLeftFootPeg);
    // Read before any trick is chosen, because posing moves the peg to another parent; the end of
    // the wheelie is checked against these values.
    Transform* pegParent = peg->parent();
    Vector3 pegLocal = peg->localPosition();
    TwoBoneIKConstraint* foot = Ik(content::riderparts::kLeftFootIK);

    Select("Trick1");  // the foot drag, following the pitch
    EXPECT_EQ(tc->Active.value(), 1);
    EXPECT_EQ(m->activeTrickIndex, 1);
    for (int i = 0; i < content::kTrickCount; ++i) EXPECT_EQ(T(i)->gameObject()->activeSelf(), i == 1);
    // Level, and just below the start: the normal pose, weights held at 1.
    game::Trick* t = T(1);
    ASSERT_EQ(t->mode, game::Trick::Mode::WheelieAngle);
    // The IK weight is 1 in the normal pose although progress is 0. Past the start it equals
    // progress instead, so entering a trick drops the weight and then raises it to 1 again.
    for (float below : {0.0f, t->start - 0.1f}) {
        Pitch(below);
        EXPECT_EQ(t->progress, 0) << below;
        EXPECT_FALSE(t->onTrick);
        EXPECT_EQ(peg->parent(), pegParent);
        EXPECT_FLOAT_EQ(foot->weight, 1);
    }
    // Progress is the share of the way from start to end, capped at 1. If start were 20 and end
    // 40, a pitch of 30 would give 0.5, and both 40.1 and 60 would give 1.
    struct Case {
        float pitch, progress;
    } cases[] = {{0.5f * (t->start + t->end), 0.5f}, {t->end + 0.1f, 1}, {t->end + 20, 1}};
    for (const Case& c : cases) {
        Pitch(c.pitch);
        EXPECT_NEAR(t->progress, c.progress, 0.01f) << c.pitch;
        EXPECT_NEAR(foot->weight, c.progress, 0.01f) << c.pitch;
        EXPECT_TRUE(t->onTrick);
        EXPECT_TRUE(anim->disable);
        EXPECT_FALSE(t->mIK->enabled()) << "the lean waits while posing";
        EXPECT_EQ(peg->parent(), m->transform());
    }
    // The wheelie ends: the normal pose comes back, the trick stays selected for the next one.
    Pitch(0);
    EXPECT_FALSE(t->onTrick);
    EXPECT_FALSE(anim->disable);
    EXPECT_TRUE(t->mIK->enabled());
    EXPECT_EQ(peg->parent(), pegParent);
    EXPECT_NEAR((peg->localPosition() - pegLocal).magnitude(), 0, 1e-4f);
    EXPECT_FLOAT_EQ(foot->weight, 1);
    EXPECT_EQ(tc->Active.value(), 1);

    // Selecting it again changes nothing; an index past the list is refused with an error.
    int changes = 0;
    // Added while trick 1 is already active, so a second selection that raised the event would
    // count 1.
    tc->Active.OnValueChanged.AddListener([&](int32_t, int32_t) { ++changes; });
    Select("Trick1");
    EXPECT_EQ(changes, 0);
    {
        LogCapture log;
        w->In([&] {
            GameObject::Create("Changer")->AddComponent<game::ChangeTrick>()->SelectTrick(
                content::kTrickCount);
        });
        EXPECT_TRUE(log.HasError("no trick"));
    }
    EXPECT_EQ(tc->Active.value(), 1);
    Select("TrickOff");
    EXPECT_EQ(tc->Active.value(), -1);
    EXPECT_EQ(m->activeTrickIndex, -1);
    EXPECT_FALSE(T(1)->gameObject()->activeSelf());
}

TEST_F(Tricks, OneHandTrickOpensTheHandAndTurnsTheBarsOverAThirdOfASecond) {
    Select("Trick0");
    game::Trick* t = T(0);
    ASSERT_EQ(t->mode, game::Trick::Mode::AfterValue);
    ASSERT_TRUE(t->willDisableHandles);
    auto* hand = Find("mixamorig:RightHand")->gameObject()->GetComponent<game::HandController>();
    Transform* handles = m->motoGeometry.handles->transform();
    // In this mode the pitch only has to pass the start; progress then grows with time at 3 per
    // second. The fade takes 1/3 s, so the 0.4 s below is enough to finish it.
    Pitch(t->start + 5);
    EXPECT_NEAR(t->progress, 3 * kDt, 1e-4f);
    EXPECT_TRUE(hand->isHandOpen);
    EXPECT_TRUE(m->disableHandles);
    StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(t->progress, 1);
    Quaternion full = Quaternion::AngleAxis(t->handleRotationWhenDisabled, m->RotationAxis);
    EXPECT_LT(Quaternion::Angle(handles->localRotation(), full), 0.1f);
    EXPECT_NEAR(Ik(content::riderparts::kRightHandIK)->weight, 1, 1e-4f);
    // Below the start it fades out at the same rate, then lets go of the bars and closes the hand.
    Pitch(0);
    EXPECT_NEAR(t->progress, 1 - 3 * kDt, 1e-4f);
    // The hand and the bars are given back when progress reaches 0, not when the pitch drops below
    // the start, so one frame into the fade the hand is still open.
    EXPECT_TRUE(hand->isHandOpen);
    StepSeconds(0.4f);
    EXPECT_EQ(t->progress, 0);
    EXPECT_FALSE(hand->isHandOpen);
    EXPECT_FALSE(m->disableHandles);
}

TEST_F(Tricks, DraggedFootKeepsToTheRoadWithinReachAndOtherwiseHangsAtItsPoseTarget) {
    Select("Trick1");
    game::Trick* t = T(1);
    ASSERT_TRUE(t->limbs.at(0).willTouchGround);
    Pitch(t->end);
    Transform* foot = t->limbs[0].limbToMove.get();
    Transform* to = t->limbs[0].moveTo.get();
    // Near the road the foot settles at 0.05 m from either side: a target at 0.055 is pulled down
    // and one at -0.2 is lifted. At 0.3 the road is out of reach and the foot stays on its target.
    struct Case {
        float height, footHeight;  // m above the road: the pose target, then the foot
    } cases[] = {{0.03f, 0.05f}, {0.055f, 0.05f}, {0.3f, 0.3f}, {-0.2f, 0.05f}};
    for (const Case& c : cases) {
        w->In([&] { to->setPosition({to->position().x, c.height, to->position().z}); });
        Step();
        EXPECT_NEAR(foot->position().y, c.footHeight, 1e-3f) << c.height;
        EXPECT_NEAR(foot->position().x, to->position().x, 1e-3f);
        EXPECT_NEAR(foot->position().z, to->position().z, 1e-3f);
    }
}

TEST_F(Tricks, ThrownOffWhilePosingDeselectsAndRestoresThePoseOnEveryPeer) {
    World& c = Client();
    auto* remote = c.BikeOwned(false);
    ASSERT_NE(remote, nullptr);
    auto* rtc = remote->GetComponentInChildren<game::TricksController>(true);
    // Both peers share this process, so the local bike is the host's again once the client is up.
    w->In([&] { game::LocalPlayer::SetBike(m); });
    Select("Trick0");
    Pitch(T(0)->start + 5);
    Step(30);
    EXPECT_EQ(rtc->Active.value(), 0);
    EXPECT_TRUE(rtc->tricks[0]->gameObject()->activeSelf());
    EXPECT_TRUE(T(0)->onTrick);
    EXPECT_TRUE(rtc->tricks[0]->onTrick) << "the other peer fades in from the replicated pitch";
    Transform* hand = Find(content::riderparts::kRightHandTarget);
    Transform* grip = Find(content::riderparts::kGripRight);
    EXPECT_NE(hand->parent(), grip);

    // The test does not lower the pitch first, so the pose has to end because the throw clears the
    // selection. Active goes to -1 on both peers, and each copy's hand target returns to its own
    // grip.
    w->In([&] { s->dislodged.setValue(true); });
    Step(30);
    EXPECT_EQ(tc->Active.value(), -1);
    EXPECT_FALSE(T(0)->gameObject()->activeSelf());
    EXPECT_FALSE(T(0)->onTrick);
    EXPECT_EQ(hand->parent(), grip);
    EXPECT_FALSE(m->disableHandles);
    EXPECT_EQ(rtc->Active.value(), -1);
    EXPECT_FALSE(rtc->tricks[0]->gameObject()->activeSelf());
    EXPECT_FALSE(rtc->tricks[0]->onTrick);
    EXPECT_EQ(remote->transform()->FindDeep(content::riderparts::kRightHandTarget)->parent(),
              remote->transform()->FindDeep(content::riderparts::kGripRight));
}
