/*
 * Checks the engine's object model: the order of component callbacks, activation, fixed steps,
 * destruction, templates, transform parenting and searches. Many tests build objects holding a
 * Recorder, step the engine by hand with Frame and compare the callbacks written to a shared
 * journal with what they expect. The fixture gives each test a fresh engine, made current by its
 * scope, and points the global journal at its own vector for the length of the test. Tests clear
 * the journal after setting up, so that later counts cover just the step under test.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

// Null outside a running test. The fixture's journal is declared after its engine and so destroyed
// before it; a callback that runs while the engine shuts down finds null here and not a dead
// vector.
std::vector<std::string>* g_journal = nullptr;

// Writes every callback it receives into the journal as "name:Hook".
class Recorder : public MonoBehaviour {
public:
    // Read at the moment of each callback, so one that runs before the id is set is noted as
    // ":Awake", with no name.
    std::string id;
    void Note(const char* hook) {
        if (g_journal) g_journal->push_back(id + ":" + hook);
    }
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

struct EngineTest : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    std::vector<std::string> journal;
    void SetUp() override { g_journal = &journal; }
    void TearDown() override { g_journal = nullptr; }
    // AddComponent wakes the component at once on an active object, so the journal gets ":Awake"
    // and ":OnEnable" here. Tests that need the name in those entries use BeginBuild or set up the
    // object themselves.
    Recorder* Make(const std::string& id, Transform* parent = nullptr) {
        auto* go = GameObject::Create(id, parent);
        auto* r = go->AddComponent<Recorder>();
        r->id = id;  // Awake already ran with an empty id
        return r;
    }
    int CountOf(const std::string& entry) const { return static_cast<int>(std::count(journal.begin(), journal.end(), entry)); }
};

}  // namespace

TEST_F(EngineTest, LifecycleRunsInOrder) {
    auto* go = GameObject::Create("a");
    // Between BeginBuild and EndBuild Awake is held back, which leaves time to set the id before
    // the first callback is noted.
    Engine::current().BeginBuild();
    auto* r = go->AddComponent<Recorder>();
    r->id = "a";
    Engine::current().EndBuild();
    engine.Frame(0.02f);
    // Destroy just marks the object. The next frame still gives it FixedUpdate, Update and
    // LateUpdate, and OnDisable and OnDestroy come after them. Each frame of 0.02 s holds one
    // fixed step.
    Destroy(go);
    engine.Frame(0.02f);
    std::vector<std::string> expected = {"a:Awake",  "a:OnEnable",   "a:Start",       "a:FixedUpdate", "a:Update",
                                         "a:LateUpdate", "a:FixedUpdate", "a:Update", "a:LateUpdate",  "a:OnDisable",
                                         "a:OnDestroy"};
    EXPECT_EQ(journal, expected);
}

TEST_F(EngineTest, DisabledAndInactiveGetNoCallbacks) {
    Recorder* r = Make("r");
    engine.Frame(0.016f);
    journal.clear();
    // OnDisable is the sole entry although a whole frame follows: a disabled component gets no
    // updates.
    r->setEnabled(false);
    engine.Frame(0.016f);
    EXPECT_EQ(journal, std::vector<std::string>{"r:OnDisable"});
    journal.clear();
    r->setEnabled(true);
    // Enabling and hiding both take effect before the frame, so the journal shows the pair of
    // callbacks and no Update between them.
    r->gameObject()->SetActive(false);
    engine.Frame(0.016f);
    EXPECT_EQ(journal, (std::vector<std::string>{"r:OnEnable", "r:OnDisable"}));
    journal.clear();
    // A component added to an inactive object wakes only when the object becomes active.
    auto* late = r->gameObject()->AddComponent<Recorder>();
    late->id = "late";
    EXPECT_FALSE(late->awoken());
    r->gameObject()->SetActive(true);
    EXPECT_TRUE(late->awoken());
    // The journal was cleared while r was hidden, so this one entry comes from showing the object
    // again.
    EXPECT_EQ(CountOf("r:OnEnable"), 1);
}

TEST_F(EngineTest, ParentDeactivationReachesChildren) {
    Recorder* parent = Make("p");
    Recorder* child = Make("c", parent->transform());
    engine.Frame(0.016f);
    parent->gameObject()->SetActive(false);
    // The child's own flag stays set while its parent hides it, so showing the parent again can
    // bring it back.
    EXPECT_FALSE(child->gameObject()->activeInHierarchy());
    EXPECT_TRUE(child->gameObject()->activeSelf());
    EXPECT_EQ(CountOf("c:OnDisable"), 1);
    // Both searches start at the object itself, so each finds its own Recorder first. The flag
    // true lets them look at inactive objects, without which the hidden pair counts as none.
    EXPECT_EQ(child->GetComponentInParent<Recorder>(), child);
    EXPECT_EQ(parent->GetComponentInChildren<Recorder>(true), parent);
    EXPECT_EQ(parent->gameObject()->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(parent->gameObject()->GetComponentsInChildren<Recorder>(false).size(), 0u);
}

TEST_F(EngineTest, FixedStepsFollowAccumulatedScaledTime) {
    Make("f");
    // A frame of no length runs Start without adding time, so the steps below are counted from an
    // empty accumulator.
    engine.Frame(0.0f);  // Start
    journal.clear();
    engine.Frame(0.05f);  // 2 steps of 0.02, 0.01 carried
    EXPECT_EQ(CountOf("f:FixedUpdate"), 2);
    engine.Frame(0.01f);  // carried 0.01 + 0.01 = one more step
    EXPECT_EQ(CountOf("f:FixedUpdate"), 3);
    // With the scale at 0 the half second adds nothing, where at 1 it would have been worth many
    // steps.
    engine.time.timeScale = 0;
    engine.Frame(0.5f);
    EXPECT_EQ(CountOf("f:FixedUpdate"), 3);
    engine.time.timeScale = 1;
    // Uncapped, 10 s would be 500 steps of 0.02 s. The check is an upper bound on top of the 3
    // steps already counted.
    engine.Frame(10.0f);  // capped: one frame counts at most maximumDeltaTime and max steps
    EXPECT_LE(CountOf("f:FixedUpdate"), 3 + engine.time.maxFixedStepsPerFrame);
}

TEST_F(EngineTest, DestroyIsDeferredToTheEndOfTheFrame) {
    struct Killer : MonoBehaviour {
        // A Ref turns false once its object is destroyed, so Update can test it and does nothing
        // in the later frames.
        Ref<GameObject> victim;
        bool sawAliveAfterDestroy = false;
        void Update() override {
            if (!victim) return;
            Destroy(victim.get());
            // Read in the same call as Destroy: the object must stay usable until the frame is
            // over.
            sawAliveAfterDestroy = static_cast<bool>(victim);
        }
    };
    auto* victim = GameObject::Create("victim");
    auto* child = GameObject::Create("child", victim->transform());
    // Nothing destroys the child directly; it goes with its parent.
    Ref<GameObject> childRef = child;
    auto* k = GameObject::Create("k")->AddComponent<Killer>();
    k->victim = victim;
    engine.Frame(0.016f);
    EXPECT_TRUE(k->sawAliveAfterDestroy);
    EXPECT_FALSE(k->victim);
    EXPECT_FALSE(childRef);
    EXPECT_EQ(GameObject::Find("victim"), nullptr);
    // Using a Ref to a destroyed object throws, where a plain pointer would reach into freed
    // memory.
    EXPECT_THROW(childRef->SetActive(true), NullReferenceException);

    // A delayed destroy waits its scaled time.
    auto* later = GameObject::Create("later");
    Ref<GameObject> laterRef = later;
    // After 0.05 s the object is still there; after 0.05 + 0.06 = 0.11 s the delay of 0.1 s has
    // passed.
    engine.Destroy(later, 0.1f);
    engine.Frame(0.05f);
    EXPECT_TRUE(laterRef);
    engine.Frame(0.06f);
    EXPECT_FALSE(laterRef);
}

TEST_F(EngineTest, ExceptionInOneComponentIsLoggedAndTheFrameGoesOn) {
    struct Thrower : MonoBehaviour {
        Ref<GameObject> missing;
        // The Ref is never set, so this throws on each Update. The error must name the object, and
        // the other component must still get its Update.
        void Update() override { missing->SetActive(false); }
    };
    GameObject::Create("bad")->AddComponent<Thrower>();
    Make("good");
    LogCapture log;
    engine.Frame(0.016f);
    EXPECT_TRUE(log.HasError("bad"));
    EXPECT_EQ(CountOf("good:Update"), 1);
}

TEST_F(EngineTest, TemplatesWakeAfterTheWholeTreeIsBuilt) {
    struct Needy : MonoBehaviour {
        Ref<Transform> wheel;
        bool hadWheelInAwake = false;
        void Awake() override { hadWheelInAwake = static_cast<bool>(wheel); }
    };
    // The wheel is assigned after AddComponent, so Awake can see it just because Instantiate holds
    // the callbacks back until this function returns. It runs once per instance, which is why the
    // two bikes have different wheels.
    Template bike{"Bike", [](GameObject& root) {
                      auto* n = root.AddComponent<Needy>();
                      auto* wheel = GameObject::Create("Wheel", root.transform());
                      wheel->transform()->setLocalPosition({0, 0, 1});
                      n->wheel = wheel->transform();
                  }};
    auto* parent = GameObject::Create("parent");
    parent->transform()->setPosition({10, 0, 0});
    GameObject* a = Instantiate(bike, Vector3(0, 0, 5), Quaternion::Euler(0, 90, 0));
    GameObject* b = Instantiate(bike, parent->transform());
    EXPECT_TRUE(a->GetComponent<Needy>()->hadWheelInAwake);
    EXPECT_NE(a->GetComponent<Needy>()->wheel.get(), b->GetComponent<Needy>()->wheel.get());
    // A quarter turn about y takes the wheel's local (0, 0, 1) to (1, 0, 0), so from (0, 0, 5) it
    // stands at (1, 0, 5).
    EXPECT_NEAR(a->transform()->Find("Wheel")->position().x, 1, 1e-5);
    EXPECT_NEAR(b->transform()->position().x, 10, 1e-5);  // local pose kept under the parent
}

TEST_F(EngineTest, TransformHierarchyKeepsWorldPoseWhenAsked) {
    auto* p = GameObject::Create("p");
    p->transform()->SetPositionAndRotation({1, 0, 0}, Quaternion::Euler(0, 90, 0));
    auto* c = GameObject::Create("c");
    c->transform()->setPosition({1, 0, 1});
    // With true the world position is kept and the local one worked out anew: the offset (0, 0, 1)
    // is against the right side of the turned parent, hence local x = -1.
    c->transform()->SetParent(p->transform(), true);
    EXPECT_NEAR((c->transform()->position() - Vector3(1, 0, 1)).magnitude(), 0, 1e-5);
    EXPECT_NEAR(c->transform()->localPosition().x, -1, 1e-5);  // in front of the turned parent is its -x
    // With false the local position is kept, so without a parent (-1, 0, 0) becomes the world
    // position.
    c->transform()->SetParent(nullptr, false);
    EXPECT_NEAR(c->transform()->position().x, -1, 1e-5);
    c->transform()->SetParent(p->transform());
    EXPECT_EQ(p->transform()->Find("c"), c->transform());
    auto* g = GameObject::Create("g", c->transform());
    EXPECT_EQ(p->transform()->Find("c/g"), g->transform());
    EXPECT_EQ(GameObject::Find("p/c/g"), g);
    LogCapture log;
    // g is a grandchild of p, so this would close a loop. It is refused with an error, and p keeps
    // its place at the root and its rotation.
    p->transform()->SetParent(g->transform());
    EXPECT_TRUE(log.HasError("under itself"));
    EXPECT_EQ(p->transform()->parent(), nullptr);
    EXPECT_NEAR(Vector3::Dot(p->transform()->forward(), Vector3::right()), 1, 1e-5);
}

TEST_F(EngineTest, FindsByTagNameAndType) {
    auto* a = GameObject::Create("spawn");
    a->tag = "Spawner";
    auto* b = GameObject::Create("spawn2");
    b->tag = "Spawner";
    b->SetActive(false);
    Make("r");
    // Both objects carry the tag, but searches by tag skip the inactive one.
    EXPECT_EQ(GameObject::FindWithTag("Spawner"), a);
    EXPECT_EQ(GameObject::FindGameObjectsWithTag("Spawner").size(), 1u);
    EXPECT_NE(FindObjectOfType<Recorder>(), nullptr);
    // The flag true counts inactive objects too: spawn, spawn2 and r, each with its one Transform.
    EXPECT_EQ(FindObjectsOfType<Transform>(true).size(), 3u);
}

namespace {
struct Shape : MonoBehaviour {};
struct Circle : Shape {};
struct Square : Shape {};
}  // namespace

// A search by a base type finds every derived kind, in creation order of the kinds, and notices
// kinds that appear after the first search and kinds whose components all left and came back.
TEST_F(EngineTest, SearchesByTypeFollowKindsThatAppearLaterOrEmptyAndRefill) {
    auto names = [] {
        std::string out;
        for (Shape* s : FindObjectsOfType<Shape>()) out += s->gameObject()->name + " ";
        return out;
    };
    auto* c1 = GameObject::Create("c1");
    c1->AddComponent<Circle>();
    EXPECT_EQ(names(), "c1 ");
    EXPECT_EQ(FindObjectsOfType<Square>().size(), 0u);
    auto* s1 = GameObject::Create("s1");
    auto* sq = s1->AddComponent<Square>();
    EXPECT_EQ(names(), "c1 s1 ");
    // Takes effect at once, with no frame in between, and removes the component while its object
    // s1 stays.
    engine.DestroyImmediate(sq);
    EXPECT_EQ(names(), "c1 ");
    EXPECT_EQ(FindObjectsOfType<Square>().size(), 0u);  // judged while its kind is empty
    GameObject::Create("s2")->AddComponent<Square>();
    GameObject::Create("c2")->AddComponent<Circle>();
    // Results are grouped by kind: c2 was made after s2 but comes before it, because Circle was in
    // use before Square.
    EXPECT_EQ(names(), "c1 c2 s2 ");
    EXPECT_EQ(FindObjectsOfType<Square>().size(), 1u);
}
