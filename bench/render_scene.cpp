// BM_RenderScene/N: N mesh renderers (boxes, balls, posts, crates) on a ground plane under a sun
// with soft shadows, seen at 1280x720 through the window (SDL's offscreen driver when there is no
// display; Mesa llvmpipe on CI). Time per iteration is one whole frame, the GPU work finished.
// Counters: cpu_ms (time in the scene renderer's hook on the main thread), draw_calls,
// shadow_draw_calls and triangles per frame.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Window.h"

using namespace engine;

namespace {

void AddShape(std::shared_ptr<Mesh> mesh, std::shared_ptr<Material> material, Vector3 position, float yaw) {
    GameObject* go = GameObject::Create("Shape");
    go->transform()->setPosition(position);
    go->transform()->setEulerAngles({0, yaw, 0});
    go->AddComponent<MeshFilter>()->setSharedMesh(std::move(mesh));
    go->AddComponent<MeshRenderer>()->setSharedMaterial(std::move(material));
}

void BM_RenderScene(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine engine;
    Engine::Scope scope(engine);
    WindowOptions options;
    options.width = 1280;
    options.height = 720;
    options.vsync = false;
    options.title = "BM_RenderScene";
    if (!engine.module<Window>().Open(options)) {
        state.SkipWithError("no window or GL context");
        return;
    }
    GameObject* cam = GameObject::Create("Camera");
    cam->tag = "MainCamera";
    cam->transform()->setPosition({0, 14, -38});
    cam->transform()->LookAt({0, 0, 10});
    cam->AddComponent<Camera>();
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->setEulerAngles({45, -30, 0});
    sun->AddComponent<Light>()->shadows = LightShadows::Soft;

    std::vector<std::shared_ptr<Mesh>> meshes = {
        Primitives::Box({1.5f, 1.5f, 1.5f}), Primitives::Sphere(0.8f, 24), Primitives::Cylinder(0.4f, 3, 16),
        Primitives::RoundedBox({2, 1, 3}, 0.2f, 3)};
    std::vector<std::shared_ptr<Material>> paints;
    for (int i = 0; i < 8; ++i) {
        auto m = std::make_shared<Material>("Paint");
        m->setColor(Color::HSVToRGB(i / 8.0f, 0.6f, 0.9f));
        paints.push_back(m);
    }
    auto groundPaint = std::make_shared<Material>("Ground");
    groundPaint->setColor({0.5f, 0.55f, 0.45f});
    AddShape(Primitives::Plane(300, 300), groundPaint, {0, 0, 0}, 0);
    int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        int x = i % side, z = i / side;
        AddShape(meshes[i % meshes.size()], paints[(i * 5) % paints.size()],
                 {(x - side * 0.5f) * 3.0f, 1.0f, z * 3.0f - 10}, static_cast<float>(i * 37 % 360));
    }
    SceneRenderer& renderer = engine.module<SceneRenderer>();
    for (int i = 0; i < 3; ++i) engine.Frame(1.0f / 60.0f);  // uploads and shader compiles
    glFinish();

    double cpuMs = 0;
    for (auto _ : state) {
        engine.Frame(1.0f / 60.0f);
        glFinish();
        cpuMs += renderer.stats().cpuMilliseconds;
    }
    const RenderStats& s = renderer.stats();
    state.counters["cpu_ms"] = cpuMs / static_cast<double>(state.iterations());
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["shadow_draw_calls"] = s.shadowDrawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["visible"] = s.visibleRenderers;
    state.counters["quality_level"] = QualitySettings::GetQualityLevel();
}

}  // namespace

BENCHMARK(BM_RenderScene)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();
