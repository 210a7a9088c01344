/*
 * Exercises work that spans frames: coroutines that wait on time, frames, conditions or each
 * other, and scene loads that are requested first and carried out later. Each of these tests owns
 * an engine and calls Frame itself, so the moment a wait ends or a scene changes is known to the
 * frame. Routines leave marks in a list of strings that is read between frames. Seeded random
 * numbers and the opening of web addresses through an external program come last.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

struct Blinker : MonoBehaviour {
    std::vector<std::string> steps;
    bool flag = false;
    Routine Scaled() {
        steps.push_back("begin");
        co_await WaitForSeconds(0.4f);
        steps.push_back("scaled");
    }
    Routine Real() {
        co_await WaitForSecondsRealtime(0.4f);
        steps.push_back("real");
    }
    Routine Frames() {
        co_await NextFrame{};
        steps.push_back("frame1");
        // Yielding a null pointer waits one frame, the same as NextFrame.
        co_yield nullptr;
        steps.push_back("frame2");
    }
    Routine Until() {
        // The condition captures this component, so the routine must not outlive it.
        co_await WaitUntil([this] { return flag; });
        steps.push_back("until");
    }
    Routine Child() {
        co_await WaitForSeconds(0.1f);
        steps.push_back("child");
    }
    Routine Parent() {
        // Awaiting another routine runs it to its end, including its waits, before this one goes
        // on.
        co_await Child();
        steps.push_back("parent");
    }
    Routine Forever() {
        // Has no end of its own and stops only from outside, by its handle or with its object.
        for (;;) {
            co_await NextFrame{};
            steps.push_back("tick");
        }
    }
    Routine Throws() {
        // Waiting first makes the exception surface inside a later frame and not in
        // StartCoroutine.
        co_await NextFrame{};
        throw std::runtime_error("boom");
    }
};

struct RoutineTest : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    // Members are initialised in order, so the engine and its scope already exist when this object
    // is created.
    Blinker* b = GameObject::Create("b")->AddComponent<Blinker>();
    void Run(int frames, float dt) {
        for (int i = 0; i < frames; ++i) engine.Frame(dt);
    }
    bool Has(const std::string& s) const { return std::count(b->steps.begin(), b->steps.end(), s) > 0; }
};

}  // namespace

TEST_F(RoutineTest, ScaledWaitsStopAtTimeScaleZeroRealtimeWaitsDoNot) {
    b->StartCoroutine(b->Scaled());
    b->StartCoroutine(b->Real());
    EXPECT_TRUE(Has("begin"));  // ran up to its first wait at once
    engine.time.timeScale = 0;
    Run(30, 0.02f);  // 0.6 s of real time, no game time
    EXPECT_FALSE(Has("scaled"));
    EXPECT_TRUE(Has("real"));
    engine.time.timeScale = 1;
    // 19 frames give 0.38 s, short of 0.4, and two more give 0.42. The test avoids checking at 20
    // frames, where float rounding could decide either way.
    Run(19, 0.02f);
    EXPECT_FALSE(Has("scaled"));
    Run(2, 0.02f);
    EXPECT_TRUE(Has("scaled"));
    // Finished routines are dropped from the engine's list.
    EXPECT_EQ(engine.routineCount(), 0u);
}

TEST_F(RoutineTest, FrameConditionAndNestedWaits) {
    b->StartCoroutine(b->Frames());
    b->StartCoroutine(b->Until());
    b->StartCoroutine(b->Parent());
    // The routines are already at their first waits, so each frame takes Frames one step further.
    Run(1, 0.016f);
    EXPECT_TRUE(Has("frame1"));
    EXPECT_FALSE(Has("frame2"));
    Run(1, 0.016f);
    EXPECT_TRUE(Has("frame2"));
    EXPECT_FALSE(Has("until"));
    // Set between frames, so the condition is first seen as true in the next one.
    b->flag = true;
    Run(1, 0.016f);
    EXPECT_TRUE(Has("until"));
    // Brings the total to 13 frames or about 0.21 s, enough for the child's wait of 0.1 s.
    Run(10, 0.016f);
    auto c = std::find(b->steps.begin(), b->steps.end(), "child");
    auto p = std::find(b->steps.begin(), b->steps.end(), "parent");
    ASSERT_NE(c, b->steps.end());
    ASSERT_NE(p, b->steps.end());
    EXPECT_LT(c, p);
}

TEST_F(RoutineTest, StopByHandleDeactivationAndExceptions) {
    Coroutine h = b->StartCoroutine(b->Forever());
    Run(3, 0.016f);
    EXPECT_EQ(std::count(b->steps.begin(), b->steps.end(), "tick"), 3);
    b->StopCoroutine(h);
    Run(3, 0.016f);
    EXPECT_EQ(std::count(b->steps.begin(), b->steps.end(), "tick"), 3);

    b->StartCoroutine(b->Forever());
    b->gameObject()->SetActive(false);  // routines end with the object's activity
    b->gameObject()->SetActive(true);
    Run(3, 0.016f);
    // The count stays at 3: activating the object again does not revive its routines.
    EXPECT_EQ(std::count(b->steps.begin(), b->steps.end(), "tick"), 3);

    LogCapture log;
    b->StartCoroutine(b->Throws());
    Run(2, 0.016f);
    EXPECT_TRUE(log.HasError("boom"));
    // The routine that threw is removed too, along with the two stopped ones.
    EXPECT_EQ(engine.routineCount(), 0u);
}

namespace {
struct Marker : MonoBehaviour {
    // Static, so the count outlives the scene's objects and must be reset before it is checked.
    static inline int starts = 0;
    void Start() override { ++starts; }
};
struct Loader : MonoBehaviour {
    bool ranAfterRequest = false;
    std::string sceneSeenAfterRequest;
    void Update() override {
        // Frames count from 1, so the load is requested in the second frame and only once.
        if (Time::frameCount() != 2) return;
        SceneManager::LoadScene("Play");
        ranAfterRequest = true;
        // The request merely queues the load, so this still reads the old scene's name.
        sceneSeenAfterRequest = SceneManager::GetActiveScene().name;
    }
};
}  // namespace

TEST(SceneTest, LoadsAtTheEndOfTheFrameAndKeepsPersistentObjects) {
    Engine engine;
    Engine::Scope scope(engine);
    int loadedEvents = 0;
    SceneManager::Register(0, "Menu", [] {
        GameObject::Create("menuThing");
        GameObject::Create("loader")->AddComponent<Loader>();
    });
    SceneManager::Register(1, "Play", [] { GameObject::Create("playThing")->AddComponent<Marker>(); });
    SceneManager::sceneLoaded().AddListener([&](Scene, LoadSceneMode) { ++loadedEvents; });
    // Loads immediately, without waiting for a frame to end, and raises the loaded event. That is
    // the first of the two counted below.
    engine.LoadSceneNow(0);
    auto* keeper = GameObject::Create("keeper");
    // The keeper must be marked before the second load, which destroys the rest of the old scene.
    DontDestroyOnLoad(keeper);
    Ref<Loader> loader = FindObjectOfType<Loader>();
    engine.Frame(0.016f);
    engine.Frame(0.016f);  // requests the load in Update
    EXPECT_FALSE(loader);  // gone by the end of that frame
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Play");
    EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 1);
    EXPECT_NE(GameObject::Find("keeper"), nullptr);
    EXPECT_EQ(GameObject::Find("menuThing"), nullptr);
    EXPECT_NE(GameObject::Find("playThing"), nullptr);
    EXPECT_EQ(loadedEvents, 2);
    // Reset after the load, so the 1 below shows that Start ran in the first frame of the new
    // scene.
    Marker::starts = 0;
    engine.Frame(0.016f);
    EXPECT_EQ(Marker::starts, 1);

    LogCapture log;
    // An unknown name and an unregistered index are each refused with one error.
    SceneManager::LoadScene("Nowhere");
    SceneManager::LoadScene(7);
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}

TEST(SceneTest, WorkAfterTheRequestStillRunsInTheOldScene) {
    Engine engine;
    Engine::Scope scope(engine);
    SceneManager::Register(0, "Menu", [] { GameObject::Create("loader")->AddComponent<Loader>(); });
    SceneManager::Register(1, "Play", [] {});
    engine.LoadSceneNow(0);
    Loader* l = FindObjectOfType<Loader>();
    engine.Frame(0.016f);
    // Frame 2: request, then read the active scene in the same Update.
    struct Spy : MonoBehaviour {
        Loader* l;
        bool checked = false;
        void LateUpdate() override {
            // LateUpdate runs after the loader's Update and before the load at the end of the
            // frame, so the plain pointer is still valid here.
            if (Time::frameCount() == 2) checked = l->ranAfterRequest && l->sceneSeenAfterRequest == "Menu";
        }
    };
    auto* spy = GameObject::Create("spy")->AddComponent<Spy>();
    spy->l = l;
    // Lets the spy survive the load, so its result can be read afterwards.
    DontDestroyOnLoad(spy->gameObject());
    engine.Frame(0.016f);
    EXPECT_TRUE(spy->checked);
}

TEST(SceneTest, AsyncLoadReportsProgressAndWaitsForActivation) {
    Engine engine;
    Engine::Scope scope(engine);
    SceneManager::Register(0, "Launch", [] {});
    SceneManager::Register(1, "Menu", [] { GameObject::Create("menu"); });
    engine.LoadSceneNow(0);
    auto op = SceneManager::LoadSceneAsync(1);
    // Holds the finished load back: progress may rise to 0.9 but no further, and the old scene
    // stays active.
    op->allowSceneActivation = false;
    float last = -1;
    for (int i = 0; i < 10; ++i) {
        engine.Frame(0.016f);
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Launch");
    op->allowSceneActivation = true;
    // Once allowed, activation takes a single frame, and progress moves on to 1.
    engine.Frame(0.016f);
    EXPECT_TRUE(op->isDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_NE(GameObject::Find("menu"), nullptr);
}

TEST(RandomTest, SeededSequencesRepeatAndRangesHoldTheirEnds) {
    Random::InitState(42);
    float a = Random::value();
    int n = Random::Range(0, 10);
    // The same seed repeats the sequence only if the draws follow in the same order, so the value
    // comes before the range again.
    Random::InitState(42);
    EXPECT_EQ(a, Random::value());
    EXPECT_EQ(n, Random::Range(0, 10));
    bool sawMax = false;
    for (int i = 0; i < 20000; ++i) {
        int v = Random::Range(0, 3);
        // The integer range leaves out its upper end, so 3 must not appear, while the float range
        // may return either end.
        EXPECT_TRUE(v >= 0 && v < 3);
        float f = Random::Range(1.0f, 2.0f);
        EXPECT_TRUE(f >= 1.0f && f <= 2.0f);
        sawMax |= v == 2;
    }
    EXPECT_TRUE(sawMax);
    // An empty integer range gives its lower end.
    EXPECT_EQ(Random::Range(5, 5), 5);
}

TEST(ApplicationTest, OpenUrlPassesTheAddressAsOneArgumentAndRefusesOthers) {
    std::string out = testing::TempDir() + "opened.txt";
    std::string script = testing::TempDir() + "opener.sh";
    FILE* f = fopen(script.c_str(), "w");
    fprintf(f, "#!/bin/sh\nprintf '%%s\\n' \"$#\" \"$1\" > '%s'\n", out.c_str());
    fclose(f);
    chmod(script.c_str(), 0755);
    setenv("MOTO_URL_OPENER", script.c_str(), 1);
    // A shell would split this at the space and semicolon and run the part in parentheses. A count
    // of 1 and an unchanged second line show that it arrived as one plain argument.
    std::string tricky = "https://example.invalid/a b;$(touch pwned)&c='d'";
    EXPECT_TRUE(Application::OpenURL(tricky));
    // Read straight after the call, so the test relies on OpenURL returning once the opener has
    // finished.
    FILE* r = fopen(out.c_str(), "r");
    char line1[16] = {}, line2[256] = {};
    ASSERT_TRUE(fgets(line1, sizeof line1, r));
    ASSERT_TRUE(fgets(line2, sizeof line2, r));
    fclose(r);
    EXPECT_STREQ(line1, "1\n");
    EXPECT_EQ(std::string(line2), tricky + "\n");
    LogCapture log;
    // The opener is still set here, so these are turned down for their form: a file address and a
    // text that looks like an option.
    EXPECT_FALSE(Application::OpenURL("file:///etc/passwd"));
    EXPECT_FALSE(Application::OpenURL("--help"));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
    // The environment belongs to the whole process, so the setting would otherwise reach later
    // tests.
    unsetenv("MOTO_URL_OPENER");
}
