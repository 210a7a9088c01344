// Answers the engine keeps between calls (world pose of transforms, GetComponent, modules) must
// always equal what a fresh computation gives, whatever changed in between.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

struct Pose {
    Vector3 position;
    Quaternion rotation;
    Matrix4x4 matrix;
};

Pose Read(const Transform* t) {
    return {t->position(), t->rotation(), t->localToWorldMatrix()};
}

// Bit for bit: a kept answer must not even differ in rounding.
void ExpectSame(const Pose& a, const Pose& b) {
    EXPECT_EQ(std::memcmp(&a.position, &b.position, sizeof a.position), 0);
    EXPECT_EQ(std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation), 0);
    EXPECT_EQ(std::memcmp(a.matrix.m, b.matrix.m, sizeof a.matrix.m), 0);
}

// The same chain of local poses built anew (nothing kept yet), read at its last link.
Pose Fresh(const Transform* leaf) {
    std::vector<const Transform*> chain;
    for (const Transform* t = leaf; t; t = t->parent()) chain.insert(chain.begin(), t);
    Transform* parent = nullptr;
    for (const Transform* t : chain) {
        Transform* copy = GameObject::Create("copy", parent)->transform();
        copy->SetLocalPositionAndRotation(t->localPosition(), t->localRotation());
        copy->setLocalScale(t->localScale());
        parent = copy;
    }
    Pose p = Read(parent);
    Destroy(parent->root()->gameObject());
    return p;
}

struct EngineFixture : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
};

struct Change {
    const char* what;
    std::function<void(Transform* root, Transform* mid, Transform* leaf, Transform* other)> apply;
    // Read only the leaf's rotation before the change (no matrix kept anywhere above it).
    bool rotationOnly = false;
};

void PrintTo(const Change& c, std::ostream* os) {
    *os << c.what;
}

class WorldPoseFollows : public EngineFixture, public ::testing::WithParamInterface<Change> {};

TEST_P(WorldPoseFollows, EveryChangeAboveOrAtTheTransform) {
    Transform* root = GameObject::Create("root")->transform();
    Transform* mid = GameObject::Create("mid", root)->transform();
    Transform* leaf = GameObject::Create("leaf", mid)->transform();
    Transform* other = GameObject::Create("other")->transform();
    root->SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(10, 20, 30));
    mid->SetLocalPositionAndRotation({0.3f, -0.7f, 1.1f}, Quaternion::Euler(-35, 5, 12));
    leaf->SetLocalPositionAndRotation({0, 0.4f, 0.25f}, Quaternion::Euler(3, -80, 7));
    other->SetPositionAndRotation({-4, 0, 9}, Quaternion::Euler(0, 90, 0));
    if (GetParam().rotationOnly) {
        (void)leaf->rotation();
    } else {
        (void)Read(leaf);
        (void)Read(other);
    }
    GetParam().apply(root, mid, leaf, other);
    ExpectSame(Read(leaf), Fresh(leaf));
    ExpectSame(Read(leaf), Fresh(leaf));  // and again, from what it keeps now
}

INSTANTIATE_TEST_SUITE_P(
    Changes, WorldPoseFollows,
    ::testing::Values(
        Change{"RootMoves",
               [](Transform* r, Transform*, Transform*, Transform*) {
                   r->setPosition({5, 0, -2});
               }},
        Change{"RootTurns",
               [](Transform* r, Transform*, Transform*, Transform*) { r->Rotate(Vector3::up(), 33); }},
        Change{"RootTurnsAfterARotationOnlyRead",
               [](Transform* r, Transform*, Transform*, Transform*) { r->Rotate(Vector3::right(), -21); },
               true},
        Change{"RootScales",
               [](Transform* r, Transform*, Transform*, Transform*) {
                   r->setLocalScale({2, 0.5f, 1});
               }},
        Change{"MidTurns", [](Transform*, Transform* m, Transform*,
                              Transform*) { m->setLocalRotation(Quaternion::Euler(0, 0, 50)); }},
        Change{"LeafMoves",
               [](Transform*, Transform*, Transform* l, Transform*) {
                   l->setLocalPosition({1, 1, 1});
               }},
        Change{"LeafKeepsWorldPoseUnderAnotherParent",
               [](Transform*, Transform*, Transform* l, Transform* o) { l->SetParent(o, true); }},
        Change{"LeafKeepsLocalPoseUnderAnotherParent",
               [](Transform*, Transform*, Transform* l, Transform* o) { l->SetParent(o, false); }},
        Change{"MidBecomesARoot",
               [](Transform*, Transform* m, Transform*, Transform*) { m->SetParent(nullptr, false); }},
        Change{"RootDetachesItsChildren",
               [](Transform* r, Transform*, Transform*, Transform*) { r->DetachChildren(); }}),
    [](const auto& info) { return std::string(info.param.what); });

// A subtree's stamp read once differs after any change below it, however many changes follow
// (the stamping walk stops at transforms stamped since the last read), and after a transform
// stamped since then moves under a parent that was not.
TEST_F(EngineFixture, SubtreeStampsChangeAfterEveryReadAndChangeBelow) {
    Transform* root = engine.CreateObject("Root")->transform();
    Transform* mid = engine.CreateObject("Mid")->transform();
    Transform* leaf = engine.CreateObject("Leaf")->transform();
    Transform* other = engine.CreateObject("Other")->transform();
    mid->SetParent(root);
    leaf->SetParent(mid);
    for (int round = 0; round < 3; ++round) {
        const uint64_t seenRoot = root->subtreeStamp(), seenMid = mid->subtreeStamp();
        leaf->setLocalPosition({1.0f * round, 0, 0});
        mid->setLocalRotation(Quaternion::Euler(0, 10.0f * round, 0));
        leaf->setLocalPosition({2.0f * round, 0, 0});
        EXPECT_NE(root->subtreeStamp(), seenRoot) << round;
        EXPECT_NE(mid->subtreeStamp(), seenMid) << round;
    }
    const uint64_t seenOther = other->subtreeStamp();
    const uint64_t unchanged = root->subtreeStamp();
    EXPECT_EQ(root->subtreeStamp(), unchanged);  // reading changes nothing
    leaf->setLocalPosition({5, 0, 0});           // stamped since the read
    leaf->SetParent(other);
    EXPECT_NE(other->subtreeStamp(), seenOther);
}

// The component kinds of the lookups below.
struct Shape : MonoBehaviour {};
struct Circle : Shape {};
struct Square : Shape {};
struct Label : MonoBehaviour {};
struct Tag1 : MonoBehaviour {};
struct Tag2 : MonoBehaviour {};
struct Tag3 : MonoBehaviour {};
struct Tag4 : MonoBehaviour {};

// Looks itself up while it is being destroyed: it must no longer be found.
struct SelfSearch : MonoBehaviour {
    SelfSearch** seen = nullptr;
    void OnDestroy() override { *seen = GetComponent<SelfSearch>(); }
};

TEST_F(EngineFixture, GetComponentFollowsAddsAndDestroys) {
    GameObject* go = GameObject::Create("thing");
    EXPECT_EQ(go->GetComponent<Shape>(), nullptr);
    auto* circle = go->AddComponent<Circle>();
    EXPECT_EQ(go->GetComponent<Shape>(), circle);  // a derived kind, found after a miss
    EXPECT_EQ(go->GetComponent<Square>(), nullptr);
    // More kinds asked for than the object keeps answers of: every answer stays right.
    go->AddComponent<Tag2>();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(go->GetComponent<Tag1>(), nullptr);
        EXPECT_NE(go->GetComponent<Tag2>(), nullptr);
        EXPECT_EQ(go->GetComponent<Tag3>(), nullptr);
        EXPECT_EQ(go->GetComponent<Tag4>(), nullptr);
        EXPECT_EQ(go->GetComponent<Label>(), nullptr);
        EXPECT_EQ(go->GetComponent<Shape>(), circle);
    }

    Destroy(circle);  // deferred: still there until the end of the frame
    EXPECT_EQ(go->GetComponent<Shape>(), circle);
    engine.Frame(0.02f);
    EXPECT_EQ(go->GetComponent<Shape>(), nullptr);
    auto* square = go->AddComponent<Square>();
    EXPECT_EQ(go->GetComponent<Shape>(), square);
    auto* label = go->AddComponent<Label>();
    EXPECT_EQ(go->GetComponent<Label>(), label);
    engine.DestroyImmediate(label);
    EXPECT_EQ(go->GetComponent<Label>(), nullptr);

    SelfSearch* seen = reinterpret_cast<SelfSearch*>(1);
    auto* self = go->AddComponent<SelfSearch>();
    self->seen = &seen;
    EXPECT_EQ(go->GetComponent<SelfSearch>(), self);
    engine.DestroyImmediate(self);
    EXPECT_EQ(seen, nullptr);
}

struct Counter : Module {
    using Module::Module;
    int value = 0;
};
struct NeverMade : Module {
    using Module::Module;
};

TEST_F(EngineFixture, ModulesAreFoundOnceMadeAndEachEngineHasItsOwn) {
    EXPECT_EQ(engine.findModule<Counter>(), nullptr);
    EXPECT_EQ(engine.findModule<Counter>(), nullptr);  // a remembered miss
    Counter& c = engine.module<Counter>();
    c.value = 7;
    EXPECT_EQ(engine.findModule<Counter>(), &c);
    EXPECT_EQ(&engine.module<Counter>(), &c);
    EXPECT_EQ(engine.findModule<NeverMade>(), nullptr);
    Engine second;
    EXPECT_EQ(second.findModule<Counter>(), nullptr);
    EXPECT_NE(&second.module<Counter>(), &c);
    EXPECT_EQ(second.module<Counter>().value, 0);
    EXPECT_EQ(engine.module<Counter>().value, 7);
}

}  // namespace
