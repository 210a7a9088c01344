// One frame of N objects, each with one component that does a little work in Update.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"

using namespace engine;

namespace {
struct Spinner : MonoBehaviour {
    float angle = 0;  // degrees
    void Update() override { angle = Mathf::Repeat(angle + 90.0f * Time::deltaTime(), 360.0f); }
};
}  // namespace

static void BM_FrameLoop(benchmark::State& state) {
    Engine engine;
    Engine::Scope scope(engine);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) GameObject::Create("o")->AddComponent<Spinner>();
    engine.Frame(1.0f / 60.0f);
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    // Objects per nanosecond, inverted: nanoseconds per object per frame.
    state.counters["ns_per_object"] = benchmark::Counter(
        static_cast<double>(n) / 1e9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameLoop)->Arg(10000)->Unit(benchmark::kMicrosecond);
