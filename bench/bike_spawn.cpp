// The frame in which a bike spawns on a riding scene (a remote player joining): for each bike
// kind in turn, the whole frame that instantiates and spawns it, in milliseconds. The scene has
// made every kind's sounds and built its colliders while loading, so no spawn should cost more
// than a frame at 60 Hz (16.7 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "content/BikeData.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

using namespace engine;

static void BM_BikeSpawnFrame(benchmark::State& state) {
    double worst = 0, total = 0, loadMs = 0;
    int spawns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine engine;
        Engine::Scope scope(engine);
        PlayerPrefs::Open(":memory:");
        content::RegisterScenes(engine);
        auto start = std::chrono::steady_clock::now();
        engine.LoadSceneNow(content::kTestTrackIndex);
        engine.Frame(0.02f);
        loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (int i = 0; i < 3; ++i) engine.Frame(0.02f);
        net::NetworkManager* nm = net::NetworkManager::Singleton();
        state.ResumeTiming();
        for (size_t k = 0; k < content::Bikes().size(); ++k) {
            const Template* bike = nm->FindTemplate(content::BikeTemplateId(static_cast<int>(k)));
            if (!bike) continue;
            auto t0 = std::chrono::steady_clock::now();
            GameObject* go = Instantiate(*bike, Vector3(4.0f * static_cast<float>(k) - 8, 0, 10), Quaternion::identity());
            go->GetComponent<net::NetworkObject>()->Spawn(true);
            engine.Frame(0.02f);
            double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            worst = std::max(worst, ms);
            total += ms;
            ++spawns;
        }
    }
    state.counters["worst_spawn_frame_ms"] = worst;
    state.counters["mean_spawn_frame_ms"] = spawns ? total / spawns : 0;
    state.counters["scene_load_ms"] = loadMs;
}
BENCHMARK(BM_BikeSpawnFrame)->Iterations(3)->Unit(benchmark::kMillisecond);
