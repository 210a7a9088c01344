// Full physics steps with the bike components on the test track: N bikes owned by a local host,
// throttle held. Reports µs per bike per physics step, and for one bike the real-time factor of a
// headless run (simulated seconds per wall-clock second, frames at 60 Hz).
#include <benchmark/benchmark.h>

#include <chrono>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/bike/MotoController.h"
#include "game/input/MobileController0.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

using namespace engine;

namespace {

struct Track {
    Engine engine;
    std::vector<game::MotoController*> bikes;

    explicit Track(int n) {
        Engine::Scope scope(engine);
        PlayerPrefs::Open(":memory:");
        content::RegisterScenes(engine);
        engine.LoadSceneNow(content::kTestTrackIndex);
        for (int i = 0; i < 3; ++i) engine.Frame(0.02f);
        net::NetworkManager* nm = net::NetworkManager::Singleton();
        const Template* bike = nm->FindTemplate(content::BikeTemplateId(0));
        for (int i = 1; i < n; ++i) {
            GameObject* go = Instantiate(*bike, Vector3(static_cast<float>(i % 8) * 4.0f - 14.0f, 0, 5.0f * (i / 8)),
                                         Quaternion::identity());
            go->GetComponent<net::NetworkObject>()->Spawn(true);
        }
        engine.Frame(0.02f);
        for (auto* o : nm->SpawnedObjects())
            if (auto* m = o->gameObject()->GetComponent<game::MotoController>()) bikes.push_back(m);
        for (auto* m : bikes) {
            m->GetComponent<game::MobileController0>()->setEnabled(false);
            m->rawCustomAccelerationAxis.setValue(2.0f);
            m->controls.throttle = 2.0f;
        }
    }
};

}  // namespace

static void BM_BikeStep(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Track track(n);
    Engine::Scope scope(track.engine);
    long steps = 0;
    for (auto _ : state) {
        track.engine.Frame(0.02f);  // one frame of one physics step
        ++steps;
    }
    state.counters["bikes"] = static_cast<double>(track.bikes.size());
    state.counters["us_per_bike_step"] = benchmark::Counter(
        static_cast<double>(track.bikes.size()) / 1e6,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);

    if (n == 1) {
        // Headless run as the game does it: 60 frames a second of game time.
        auto start = std::chrono::steady_clock::now();
        const int frames = 600;
        for (int i = 0; i < frames; ++i) track.engine.Frame(1.0f / 60.0f);
        double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["realtime_factor"] = (frames / 60.0) / wall;
    }
}
BENCHMARK(BM_BikeStep)->Arg(1)->Arg(16)->Unit(benchmark::kMicrosecond);
