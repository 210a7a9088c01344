// One frame of the town with the local bike standing at a spawn point (the play scene riding alone:
// physics, rider, controllers and interface, nothing drawn). `BM_TownFrame/0` runs the physics world
// as it was before static colliders slept and unmoved parents were skipped; `/1` as the game runs
// now, so one run shows both figures side by side.
#include <benchmark/benchmark.h>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/bike/MotoController.h"
#include "game/input/MobileController0.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

using namespace engine;

namespace {

struct Town {
    Engine engine;
    game::MotoController* bike = nullptr;

    explicit Town(bool tuned) {
        Engine::Scope scope(engine);
        PlayerPrefs::Open(":memory:");
        PlayerPrefs::SetInt("Mode", 2);
        PlayerPrefs::SetInt("npa", 0);
        Engine::current().module<PhysicsWorld>().checkEveryStaticCollider = !tuned;
        content::RegisterScenes(engine);
        engine.LoadSceneNow(content::kPlayIndex);
        for (int i = 0; i < 10 && !bike; ++i) {
            engine.Frame(0.02f);
            if (auto* nm = net::NetworkManager::Singleton())
                for (auto* o : nm->SpawnedObjects())
                    if (auto* m = o->gameObject()->GetComponent<game::MotoController>()) bike = m;
        }
        if (bike) {
            bike->GetComponent<game::MobileController0>()->setEnabled(false);
            bike->rawCustomAccelerationAxis.setValue(0.0f);
            bike->controls.throttle = 0.0f;
        }
    }
};

}  // namespace

static void BM_TownFrame(benchmark::State& state) {
    Town town(state.range(0) != 0);
    Engine::Scope scope(town.engine);
    if (!town.bike) {
        state.SkipWithError("no bike spawned in the town");
        return;
    }
    for (auto _ : state) town.engine.Frame(0.02f);  // one frame of one physics step
    state.counters["speed_kmh"] = town.bike->GetComponent<Rigidbody>()->velocity().magnitude() * 3.6;
}
BENCHMARK(BM_TownFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
