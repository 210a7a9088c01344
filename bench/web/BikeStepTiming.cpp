// The physics step of one riding bike on the test track, timed without a benchmark library so
// that the same file runs natively and as WebAssembly under node. Prints one JSON line:
//   {"build": "native"|"wasm", "steps": N, "usPerStep": ..., "usPerStepMin": ...}
// tools/web/bench.sh runs both and prints them side by side with their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "content/Scenes.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/prefs/PlayerPrefs.h"
#include "game/bike/MotoController.h"
#include "game/input/MobileController0.h"
#include "game/rider/MotoStatus.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

using namespace engine;

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::max(100, std::atoi(argv[1])) : 3000;
    Application::setHeadless(true);
    Engine engine;
    Engine::Scope scope(engine);
    PlayerPrefs::Open(":memory:");
    content::RegisterScenes(engine);
    engine.LoadSceneNow(content::kTestTrackIndex);
    for (int i = 0; i < 5; ++i) engine.Frame(0.02f);
    net::NetworkManager* nm = net::NetworkManager::Singleton();
    int bikes = 0;
    game::MotoController* bike = nullptr;
    for (auto* o : nm ? nm->SpawnedObjects() : std::vector<net::NetworkObject*>{})
        if (auto* m = o->gameObject()->GetComponent<game::MotoController>()) {
            // Throttle held, as a rider does on the straight.
            m->GetComponent<game::MobileController0>()->setEnabled(false);
            m->rawCustomAccelerationAxis.setValue(2.0f);
            m->controls.throttle = 2.0f;
            bike = m;
            ++bikes;
        }
    if (bikes != 1) {
        std::fprintf(stderr, "bike-step: expected one bike on the test track, found %d\n", bikes);
        return 1;
    }
    // Warm up (caches, the bike getting going), then time blocks of steps: the mean, and the
    // fastest block, which is the least disturbed by the rest of the machine.
    for (int i = 0; i < 200; ++i) engine.Frame(0.02f);
    const int block = 100;
    double total = 0, best = 1e30;
    int done = 0;
    while (done < steps) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < block; ++i) engine.Frame(0.02f);  // one frame of one physics step
        double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        total += us;
        best = std::min(best, us / block);
        done += block;
    }
#ifdef __EMSCRIPTEN__
    const char* build = "wasm";
#else
    const char* build = "native";
#endif
    // Where the bike ended up: both builds must have done the same ride for the times to compare.
    Vector3 at = bike->transform()->position();
    auto* status = bike->GetComponent<game::MotoStatus>();
    std::printf("{\"build\": \"%s\", \"steps\": %d, \"usPerStep\": %.2f, \"usPerStepMin\": %.2f, "
                "\"end\": [%.1f, %.1f, %.1f], \"dislodged\": %s}\n",
                build, done, total / done, best, at.x, at.y, at.z, status && status->dislodged.value() ? "true" : "false");
    return 0;
}
