#include "RigFixture.h"
#include "engine/rig/MultiParentConstraint.h"
#include "engine/rig/TwoBoneIKConstraint.h"

using namespace rigtest;

namespace {

// Moves its object in LateUpdate, as a game script placing an IK target would.
class LateMover : public MonoBehaviour {
public:
    Vector3 to;
    void LateUpdate() override { transform()->setPosition(to); }
};

TEST_F(RigTest, ConstraintsSeeWhatLateUpdateDidInTheSameFrame) {
    Transform* root = Make("Arm", {0, 0, 0});
    Transform* mid = Make("ForeArm", {0, 0, 1}, root);
    Transform* tip = Make("Hand", {0, 0, 2}, mid);
    Transform* target = Make("Target", {0, 0, 2});
    auto* ik = GameObject::Create("ArmIK")->AddComponent<TwoBoneIKConstraint>();
    ik->root = root;
    ik->mid = mid;
    ik->tip = tip;
    ik->target = target;
    // Created after the constraint, so a LateUpdate order by creation would not save it.
    auto* mover = target->gameObject()->AddComponent<LateMover>();
    mover->to = {1, 0, 1};
    Frame();
    EXPECT_TRUE(Near(tip->position(), {1, 0, 1}, 1e-3f));
}

TEST_F(RigTest, EvaluatesEnabledConstraintsInCreationOrder) {
    // b follows a, c follows b: in creation order one frame carries c all the way.
    Transform* a = Make("A", {0, 0, 0});
    Transform* b = Make("B", {0, 0, 0});
    Transform* c = Make("C", {0, 0, 0});
    auto* first = GameObject::Create("BFollowsA")->AddComponent<MultiParentConstraint>();
    first->constrainedObject = b;
    first->sources = {{a, 1}};
    auto* second = GameObject::Create("CFollowsB")->AddComponent<MultiParentConstraint>();
    second->constrainedObject = c;
    second->sources = {{b, 1}};
    // Re-enabling the first one must not move it behind the second.
    first->setEnabled(false);
    first->setEnabled(true);
    a->setPosition({1, 0, 0});
    Frame();
    EXPECT_TRUE(Near(c->position(), {1, 0, 0}, 1e-5f));

    first->setEnabled(false);
    a->setPosition({5, 0, 0});
    Frame();
    EXPECT_TRUE(Near(b->position(), {1, 0, 0}, 1e-5f));  // disabled: not evaluated
    EXPECT_EQ(engine.module<RigModule>().constraintCount(), 1u);

    Destroy(second->gameObject());
    Frame();
    EXPECT_EQ(engine.module<RigModule>().constraintCount(), 0u);
}

}  // namespace
