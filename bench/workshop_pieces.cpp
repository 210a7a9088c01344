// The workshop's costs: building a whole street bike with its piece groups (every spawn does it),
// and drawing the thumbnails of one group's pieces (every time a piece list opens).
#include <benchmark/benchmark.h>

#include "content/BikeFactory.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "game/workshop/Category.h"

namespace {

using namespace engine;

void BM_BuildStreetBike(benchmark::State& state) {
    Engine engine;
    Engine::Scope scope(engine);
    const content::BikeData& d = content::Bikes().front();
    for (auto _ : state) {
        GameObject* root = GameObject::Create("Bike");
        root->SetActive(false);  // nothing wakes: the build alone is measured
        content::BuildBike(*root, d);
        engine.DestroyImmediate(root);
    }
}
BENCHMARK(BM_BuildStreetBike)->Unit(benchmark::kMillisecond);

// Thumbnails of the bodywork group (the largest meshes), at the menu's size.
void BM_GroupThumbnails(benchmark::State& state) {
    Engine engine;
    Engine::Scope scope(engine);
    GameObject* root = GameObject::Create("Bike");
    root->SetActive(false);
    content::BuildBike(*root, content::Bikes().front());
    game::Category* bodywork = nullptr;
    for (game::Category* c : root->GetComponentsInChildren<game::Category>(true))
        if (c->categoryName == "Carenagem") bodywork = c;
    for (auto _ : state)
        for (auto& p : bodywork->pieces) p->RenderThumbnail(96);
    state.counters["pieces"] = static_cast<double>(bodywork->pieces.size());
}
BENCHMARK(BM_GroupThumbnails)->Unit(benchmark::kMillisecond);

}  // namespace
