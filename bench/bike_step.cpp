// Whole frames (one physics step each, with every bike, rider and controller component) on the
// test track, N bikes owned by a local host, on fixed scripts:
//   BM_BikeRide/N    throttle held for 8 s from the starts, on a new track each cycle.
//   BM_BikeThrown/N  each cycle the bikes ride 1 s, their riders are thrown off, and the 5 s that
//                    follow (the ragdolls falling, tumbling and settling) are timed; each ragdoll
//                    starts on its own bike's rider (see Track::SeatRagdolls).
// Each prints µs per bike per frame and its ratio to an anchor timed in the same run: the bare
// 5-body bike assembly written directly against Bullet (x_bare), and for the thrown case the
// riding frame of the same N (x_riding). The anchor is timed in turns of kTurn steps between
// turns of kTurn frames, so that both see the same load and speed of the machine; the riding
// figures are medians over the turns (a turn that another process interrupted does not move
// them). A fall costs differently from second to second (everything moves at first, most
// ragdolls sleep by the third second), so the thrown x_bare takes, for each second of the fall,
// the median of that second's ratio over the falls, and averages those: it weighs the whole fall
// as the plain mean does, and an interrupted turn moves it no more than it moves the riding
// figure. Each turn is set against the anchor timed beside it. x_riding divides the two x_bare,
// so that a change of the machine's speed between the two benchmarks cancels out; x_riding_mean
// does the same with the plain mean of the thrown turns' ratios, and x_riding_raw divides their
// µs. Run with --benchmark_repetitions=5 (and read the _median lines) to judge a change.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <vector>
#include <algorithm>

#include "Anchors.h"
#include "ProfileWindow.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/bike/MotoController.h"
#include "game/input/MobileController0.h"
#include "game/rider/MotoAnimController.h"
#include "game/rider/MotoRagdollJointImitation.h"
#include "game/rider/MotoStatus.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

using namespace engine;

namespace {

constexpr float kDt = 0.02f;
// m between rows of bikes: a riderless bike rolls on for some 15 m after the throw, and must not
// roll into the ragdolls of the row ahead.
constexpr float kRowGap = 25.0f;
// Fixed frame counts: two cycles of the riding script, five falls (MOTO_BENCH_FRAMES=N for a
// shorter profiling run).
const int kRideFrames = std::getenv("MOTO_BENCH_FRAMES") ? std::atoi(std::getenv("MOTO_BENCH_FRAMES")) : 800;
const int kThrownFrames = std::getenv("MOTO_BENCH_FRAMES") ? std::atoi(std::getenv("MOTO_BENCH_FRAMES")) : 1250;

struct Track {
    Engine engine;
    std::vector<game::MotoController*> bikes;
    std::vector<Vector3> starts;

    explicit Track(int n) {
        Engine::Scope scope(engine);
        PlayerPrefs::Open(":memory:");
        content::RegisterScenes(engine);
        engine.LoadSceneNow(content::kTestTrackIndex);
        for (int i = 0; i < 3; ++i) engine.Frame(kDt);
        net::NetworkManager* nm = net::NetworkManager::Singleton();
        const Template* bike = nm->FindTemplate(content::BikeTemplateId(0));
        for (int i = 1; i < n; ++i) {
            GameObject* go = Instantiate(*bike, Vector3(static_cast<float>(i % 8) * 4.0f - 14.0f, 0, kRowGap * static_cast<float>(i / 8)),
                                         Quaternion::identity());
            go->GetComponent<net::NetworkObject>()->Spawn(true);
        }
        engine.Frame(kDt);
        for (auto* o : nm->SpawnedObjects())
            if (auto* m = o->gameObject()->GetComponent<game::MotoController>()) bikes.push_back(m);
        for (auto* m : bikes) {
            m->GetComponent<game::MobileController0>()->setEnabled(false);
            starts.push_back(m->transform()->position());
        }
        Throttle(true);
    }

    void Throttle(bool on) {
        for (auto* m : bikes) {
            m->rawCustomAccelerationAxis.setValue(on ? 2.0f : 0.0f);
            m->controls.throttle = on ? 2.0f : 0.0f;
        }
    }
    int Thrown() const {
        int k = 0;
        for (auto* m : bikes)
            if (auto* s = m->GetComponent<game::MotoStatus>()) k += s->dislodged.value() ? 1 : 0;
        return k;
    }
    void ThrowOff() {
        for (auto* m : bikes)
            if (auto* s = m->GetComponent<game::MotoStatus>()) s->dislodged.setValue(true);
    }
    // Every bike here belongs to the one local host, so every ragdoll's set-up picks the same bike
    // (the last one of that owner) and all of them would start on one rider. In a real game each
    // bike has its own owner: the frame that sets the ragdolls up runs with no time passing (no
    // physics step, no overlap solved), then each ragdoll is moved onto its own bike's rider and
    // given that bike's pose and collision exceptions, as its set-up does with distinct owners.
    void SeatRagdolls() {
        for (auto* m : bikes) {
            auto* status = m->GetComponent<game::MotoStatus>();
            GameObject* ragdoll = status ? status->instantiatedRagdoll.get() : nullptr;
            auto* root = ragdoll ? ragdoll->GetComponent<game::MotoRagdollJointImitation>() : nullptr;
            auto* rider = m->GetComponentInChildren<game::MotoAnimController>(true);
            if (!root || !rider || root->motoController.get() == m) continue;
            Transform* at = rider->transform();
            ragdoll->transform()->SetPositionAndRotation(
                {at->position().x, m->transform()->position().y, at->position().z}, at->rotation());
            root->motoController = m;
            root->CharacterCopyPosition = rider->gameObject();
            root->CopyInitialPositions();
            std::vector<Collider*> own;
            for (Collider* c : ragdoll->GetComponentsInChildren<Collider>(true))
                if (!c->transform()->IsChildOf(root->CharacterCopyAnimations->transform())) own.push_back(c);
            for (Collider* b : m->gameObject()->GetComponentsInChildren<Collider>(true))
                for (Collider* c : own) Physics::IgnoreCollision(c, b);
        }
    }
    void Frames(int k) {
        for (int i = 0; i < k; ++i) engine.Frame(kDt);
    }
};

// A track made anew for each cycle of a script, in scope while it runs.
struct Fresh {
    int n;
    std::unique_ptr<Track> track;
    std::optional<Engine::Scope> scope;
    explicit Fresh(int bikes) : n(bikes) { Renew(); }
    ~Fresh() {
        scope.reset();
        track.reset();
    }
    void Renew() {
        scope.reset();
        track.reset();
        track = std::make_unique<Track>(n);
        scope.emplace(track->engine);
    }
    Track* operator->() { return track.get(); }
};

// Frames (or anchor steps) in one turn of the interleaved timing.
constexpr int kTurn = 50;

// The bare assembly of N bikes, built once per N for the run (before any timing starts).
BareAssemblyAnchor& Anchor(int n) {
    static std::map<int, std::unique_ptr<BareAssemblyAnchor>> anchors;
    auto& a = anchors[n];
    if (!a) a = std::make_unique<BareAssemblyAnchor>(n);
    return *a;
}
struct RidingFigure {
    double perBike;  // µs per bike per frame
    double xBare;    // against the anchor timed beside it
};
std::map<int, RidingFigure>& RidingPerBike() {
    static std::map<int, RidingFigure> figures;
    return figures;
}

double PerBikeMicros(const benchmark::State& state, double seconds, size_t bikes) {
    return seconds * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(bikes);
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

}  // namespace

static void BM_BikeRide(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BareAssemblyAnchor& anchor = Anchor(n);
    Fresh track(n);
    constexpr int kCycle = 400;  // 8 s of riding on a new track
    long frame = 0;
    double turn = 0;                                 // µs of the frames of this turn
    std::vector<double> riding, bare, ratio;         // per turn: µs per bike per frame or step
    int thrown = 0;
    bench::ProfileWindow::Open();
    for (auto _ : state) {
        if (frame > 0 && frame % kCycle == 0) {
            state.PauseTiming();
            bench::ProfileWindow::Close();
            thrown += track->Thrown();
            track.Renew();
            bench::ProfileWindow::Open();
            state.ResumeTiming();
        }
        ++frame;
        auto start = std::chrono::steady_clock::now();
        track->engine.Frame(kDt);
        turn += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        if (frame % kTurn == 0) {
            state.PauseTiming();
            bench::ProfileWindow::Close();
            const double bikes = static_cast<double>(track->bikes.size());
            riding.push_back(turn / kTurn / bikes);
            bare.push_back(anchor.TimeSteps(kTurn) / kTurn / n);
            ratio.push_back(riding.back() / bare.back());
            turn = 0;
            bench::ProfileWindow::Open();
            state.ResumeTiming();
        }
    }
    bench::ProfileWindow::Close();
    const double perBike = Median(riding);
    RidingPerBike()[n] = {perBike, Median(ratio)};
    thrown += track->Thrown();
    state.counters["bikes"] = static_cast<double>(track->bikes.size());
    // Riders who came off during the timed riding (the figure is a riding one only with none).
    state.counters["thrown"] = thrown;
    state.counters["us_per_bike_frame"] = perBike;
    state.counters["bare_us_per_bike"] = Median(bare);
    state.counters["x_bare"] = Median(ratio);

    if (n == 1) {
        // Headless run as the game does it: 60 frames a second of game time.
        track.Renew();
        auto start = std::chrono::steady_clock::now();
        const int frames = 480;
        for (int i = 0; i < frames; ++i) track->engine.Frame(1.0f / 60.0f);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["realtime_factor"] = (frames / 60.0) / wall;
    }
}
BENCHMARK(BM_BikeRide)->Arg(1)->Arg(16)->Iterations(kRideFrames)->Unit(benchmark::kMicrosecond);

static void BM_BikeThrown(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    BareAssemblyAnchor& anchor = Anchor(n);
    Fresh track(n);
    constexpr int kThrown = 250;  // 5 s timed after each throw
    static_assert(kThrown % kTurn == 0, "a fall is a whole number of turns");
    long frame = 0;
    double timed = 0;
    double turn = 0;  // µs of the frames of this turn
    size_t bodies = 0, awake = 0, awakeRagdoll = 0;
    std::vector<double> bare, ratio;  // per turn: µs per bike per step, and the frames' ratio to it
    bench::ProfileWindow::Open();
    for (auto _ : state) {
        if (frame++ % kThrown == 0) {
            state.PauseTiming();
            bench::ProfileWindow::Close();
            if (frame > 1) track.Renew();
            track->Frames(50);  // 1 s of riding to gather speed
            track->ThrowOff();
            bench::ProfileWindow::Open();
            state.ResumeTiming();
        }
        auto start = std::chrono::steady_clock::now();
        track->engine.Frame(kDt);
        const bool thrownNow = frame % kThrown == 1;
        if (thrownNow) track->engine.Frame(0);  // the ragdolls' set-up (see SeatRagdolls)
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        timed += seconds;
        turn += seconds * 1e6;
        if (thrownNow) {
            state.PauseTiming();
            bench::ProfileWindow::Close();
            track->SeatRagdolls();
            bench::ProfileWindow::Open();
            state.ResumeTiming();
        }
        if (frame % kTurn == 0) {
            state.PauseTiming();
            bench::ProfileWindow::Close();
            bare.push_back(anchor.TimeSteps(kTurn) / kTurn / n);
            ratio.push_back(turn / kTurn / static_cast<double>(track->bikes.size()) / bare.back());
            turn = 0;
            bench::ProfileWindow::Open();
            state.ResumeTiming();
        }
        if (frame % kThrown == kThrown - 10) {
            state.PauseTiming();
            bench::ProfileWindow::Close();
            bodies = awake = awakeRagdoll = 0;
            for (Rigidbody* rb : FindObjectsOfType<Rigidbody>()) {
                bodies += 1;
                awake += rb->IsSleeping() ? 0 : 1;
                if (!rb->IsSleeping() && rb->GetComponentInParent<game::MotoRagdollJointImitation>()) awakeRagdoll += 1;
            }
            bench::ProfileWindow::Open();
            state.ResumeTiming();
        }
    }
    bench::ProfileWindow::Close();
    const double perBike = PerBikeMicros(state, timed, track->bikes.size());
    state.counters["bikes"] = static_cast<double>(track->bikes.size());
    // Bodies in the scene and awake 4.8 s after the throw.
    state.counters["bodies"] = static_cast<double>(bodies);
    state.counters["awake_at_4s8"] = static_cast<double>(awake);
    state.counters["ragdoll_awake_at_4s8"] = static_cast<double>(awakeRagdoll);
    state.counters["us_per_bike_frame"] = perBike;
    state.counters["bare_us_per_bike"] = Median(bare);
    double xBareMean = 0;
    for (double r : ratio) xBareMean += r / static_cast<double>(ratio.size());
    // The turns of one fall follow each other: turn i is second i % perFall of its fall.
    const size_t perFall = kThrown / kTurn;
    double xBare = 0;
    size_t seconds = 0;
    for (size_t second = 0; second < perFall && second < ratio.size(); ++second) {
        std::vector<double> across;
        for (size_t i = second; i < ratio.size(); i += perFall) across.push_back(ratio[i]);
        xBare += Median(across);
        ++seconds;
    }
    xBare = seconds ? xBare / static_cast<double>(seconds) : 0;
    state.counters["x_bare"] = xBare;
    state.counters["x_bare_mean"] = xBareMean;
    auto riding = RidingPerBike().find(n);
    if (riding != RidingPerBike().end()) {
        state.counters["x_riding"] = xBare / riding->second.xBare;
        state.counters["x_riding_mean"] = xBareMean / riding->second.xBare;
        state.counters["x_riding_raw"] = perBike / riding->second.perBike;
    }
}
BENCHMARK(BM_BikeThrown)->Arg(1)->Arg(16)->Iterations(kThrownFrames)->Unit(benchmark::kMicrosecond);
