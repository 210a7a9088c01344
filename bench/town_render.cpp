// The play scene riding alone, drawn into a 1280x720 window (Mesa's software renderer on CI and
// under Xvfb): the local bike rides a fixed line through the streets behind the chase camera, and
// every iteration is one whole frame (physics, components, scene, interface and swap, the GPU work
// finished). `BM_TownRender/Q/S/C`: quality level Q (0 "Alta", 1 "Média", 2 "Baixa"), shadows S
// (0 off, 1 on), C 1 for the renderer as it runs now and 0 for the renderer before it learnt to
// cache the static shadow map and trim casters, so one run shows both side by side.
// Counters: fps (frames per second of real time), and per frame draw_calls, shadow_draw_calls,
// triangles, shadow_casters, shadow_redraws (share of frames whose map of still casters was drawn
// again), visible and culled renderers, and main_thread_ms (CPU time of the game's own thread: with
// a software renderer the rest of the process time is its raster threads) and scene_ms (wall time
// of the scene renderer's hook, where such a renderer also shades vertices and sorts triangles). The
// machine's load shows in fps: compare cases of one run.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <time.h>

#include <cstdlib>

#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Window.h"
#include "game/bike/MotoController.h"
#include "game/input/MobileController0.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"
#include "ProfileWindow.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;  // s of game time per frame
// Timed frames per case (MOTO_BENCH_FRAMES=N for a longer profiling run).
const int kFrames = std::getenv("MOTO_BENCH_FRAMES") ? std::atoi(std::getenv("MOTO_BENCH_FRAMES")) : 40;

// CPU time of the calling thread, in ms: the frame's own work, without the driver's raster threads.
double ThreadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec * 1e-6;
}

void BM_TownRender(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const bool shadows = state.range(1) != 0;
    const bool current = state.range(2) != 0;
    Engine engine;
    Engine::Scope scope(engine);
    PlayerPrefs::Open(":memory:");
    PlayerPrefs::SetInt("Mode", 2);
    PlayerPrefs::SetInt("npa", 0);
    WindowOptions options;
    options.width = 1280;
    options.height = 720;
    options.vsync = false;
    options.title = "BM_TownRender";
    if (!engine.module<Window>().Open(options)) {
        state.SkipWithError("no window or GL context");
        return;
    }
    SceneRenderer& renderer = engine.module<SceneRenderer>();
    renderer.cacheStaticShadows = current;
    renderer.trimShadowCasters = current;
    Random::InitState(5);  // the same spawn point, so the same streets, in every case
    content::RegisterScenes(engine);
    engine.LoadSceneNow(content::kPlayIndex);
    game::MotoController* bike = nullptr;
    for (int i = 0; i < 30 && !bike; ++i) {
        engine.Frame(kFrame);
        if (auto* nm = net::NetworkManager::Singleton())
            for (auto* o : nm->SpawnedObjects())
                if (auto* m = o->gameObject()->GetComponent<game::MotoController>()) bike = m;
    }
    if (!bike) {
        state.SkipWithError("no bike spawned in the town");
        return;
    }
    QualitySettings::SetQualityLevel(level);
    QualitySettings::setShadows(shadows);
    // Ride at a steady part throttle, straight ahead: the camera sweeps the streets as a player's does.
    bike->GetComponent<game::MobileController0>()->setEnabled(false);
    auto ride = [&] {
        bike->rawCustomAccelerationAxis.setValue(0.6f);
        bike->controls.throttle = 0.6f;
    };
    for (int i = 0; i < 60; ++i) {  // uploads, shader builds, the bike under way
        ride();
        engine.Frame(kFrame);
    }
    glFinish();

    double sceneMs = 0, drawCalls = 0, shadowCalls = 0, triangles = 0, casters = 0, redraws = 0, visible = 0,
           culled = 0;
    const double mainStart = ThreadMilliseconds();
    bench::ProfileWindow::Open();
    for (auto _ : state) {
        ride();
        engine.Frame(kFrame);
        glFinish();
        const RenderStats& s = renderer.stats();
        sceneMs += s.cpuMilliseconds;
        drawCalls += s.drawCalls;
        shadowCalls += s.shadowDrawCalls;
        triangles += s.triangles;
        casters += s.shadowCasters;
        redraws += s.staticShadowRedrawn ? 1 : 0;
        visible += s.visibleRenderers;
        culled += s.culledRenderers;
    }
    bench::ProfileWindow::Close();
    const double mainMs = ThreadMilliseconds() - mainStart;
    // MOTO_BENCH_SHOTS=DIR keeps a few views of each case (after the timing, riding on), to compare
    // pictures between renderers.
    if (const char* dir = std::getenv("MOTO_BENCH_SHOTS")) {
        for (int shot = 0; shot < 3; ++shot) {
            for (int i = 0; i < 45; ++i) {
                ride();
                engine.Frame(kFrame);
            }
            engine.module<Window>().RequestScreenshot(Str(dir, "/town-q", level, "-s", shadows ? 1 : 0, "-c",
                                                          current ? 1 : 0, "-", shot, ".png"));
            ride();
            engine.Frame(kFrame);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["main_thread_ms"] = mainMs / n;
    state.counters["scene_ms"] = sceneMs / n;
    state.counters["fps"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["draw_calls"] = drawCalls / n;
    state.counters["shadow_draw_calls"] = shadowCalls / n;
    state.counters["triangles"] = triangles / n;
    state.counters["shadow_casters"] = casters / n;
    state.counters["shadow_redraws"] = redraws / n;
    state.counters["visible"] = visible / n;
    state.counters["culled"] = culled / n;
}

}  // namespace

BENCHMARK(BM_TownRender)
    ->ArgNames({"quality", "shadows", "now"})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({1, 0, 1})
    ->Args({0, 1, 0})
    ->Args({0, 1, 1})
    ->Args({2, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Iterations(kFrames);
