// The test track: flat asphalt with a straight of 2.5 km ahead of the spawn point ending in a
// wall, a ramp, a slope, a kerb and a short wall on the side lanes. Spawns the bike stored under
// "IdBike" as the local player's networked object.
#include "content/BikeFactory.h"
#include "content/RidingScene.h"
#include "content/Scenes.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"

using namespace engine;

namespace content {
namespace {

GameObject* StaticBox(const char* name, Vector3 pos, Vector3 size, Vector3 euler, const std::shared_ptr<Material>& m,
                      const char* tag = "Untagged") {
    GameObject* go = GameObject::Create(name);
    go->tag = tag;
    go->transform()->SetPositionAndRotation(pos, Quaternion::Euler(euler));
    go->AddComponent<MeshFilter>()->setSharedMesh(Primitives::Box(size));
    go->AddComponent<MeshRenderer>()->setSharedMaterial(m);
    go->AddComponent<BoxCollider>()->setSize(size);
    return go;
}

}  // namespace

void BuildTestTrack() {
    auto asphalt = Surface("Asphalt", {0.22f, 0.22f, 0.24f});
    auto paint = Surface("RoadPaint", {0.92f, 0.92f, 0.85f});
    auto concrete = Surface("Concrete", {0.62f, 0.6f, 0.57f});
    auto grass = Surface("Grass", {0.28f, 0.45f, 0.2f});

    BuildSunAndSky();

    // Ground: a strip of asphalt 80 m wide from 50 m behind the spawn to 2.6 km ahead, with grass
    // 120 m wide either side. One triangle mesh (10 m cells) carries both, so wheels roll on the
    // same kind of surface as in the town and cross from asphalt to grass without an edge; the
    // grass picture sits 2 cm lower so the two never flicker where they meet.
    const float width = 80, start = -50, end = 2600, cell = 10, grassWidth = 120;
    GameObject* ground = GameObject::Create("Asphalt");
    ground->tag = "Ground";
    ground->transform()->setPosition({0, 0, (start + end) * 0.5f});
    ground->AddComponent<MeshFilter>()->setSharedMesh(Primitives::Plane(width, end - start, 1));
    ground->AddComponent<MeshRenderer>()->setSharedMaterial(asphalt);
    {
        const float solidWidth = width + 2 * grassWidth;
        std::vector<Vector3> verts;
        std::vector<int> idx;
        int nx = static_cast<int>(solidWidth / cell), nz = static_cast<int>((end - start) / cell);
        for (int z = 0; z <= nz; ++z)
            for (int x = 0; x <= nx; ++x)
                verts.push_back({-solidWidth * 0.5f + x * cell, 0, -(end - start) * 0.5f + z * cell});
        for (int z = 0; z < nz; ++z)
            for (int x = 0; x < nx; ++x) {
                int a = z * (nx + 1) + x, b = a + 1, c = a + (nx + 1), d = c + 1;
                idx.insert(idx.end(), {a, c, b, b, c, d});
            }
        ground->AddComponent<MeshCollider>()->SetMesh(std::move(verts), std::move(idx));
    }
    // Grass pictures either side; lane lines every 20 m.
    for (float side : {-1.0f, 1.0f}) {
        GameObject* g = GameObject::Create("Grass");
        g->transform()->setPosition(
            {side * (width * 0.5f + grassWidth * 0.5f), -0.02f, (start + end) * 0.5f});
        g->AddComponent<MeshFilter>()->setSharedMesh(Primitives::Plane(grassWidth, end - start, 1));
        g->AddComponent<MeshRenderer>()->setSharedMaterial(grass);
    }
    auto dash = Primitives::Box({0.15f, 0.01f, 4});
    for (float z = 0; z < 2500; z += 20)
        for (float x : {-10.0f, 10.0f}) {
            GameObject* line = GameObject::Create("LaneLine");
            line->transform()->setPosition({x, 0.005f, z});
            line->AddComponent<MeshFilter>()->setSharedMesh(dash);
            auto* r = line->AddComponent<MeshRenderer>();
            r->setSharedMaterial(paint);
            r->castShadows = false;
        }

    // End of the straight.
    StaticBox("EndWall", {0, 2, 2550}, {80, 4, 2}, {0, 0, 0}, concrete);
    // Side lane left (x = -20): a ramp and a short wall for crash runs.
    // The ramp's top surface rises 1.7 m over 8 m and meets the block's top edge without a step.
    StaticBox("Ramp", {-20, 0.752f, 80.02f}, {6, 0.2f, 8.18f}, {-12, 0, 0}, concrete, "Ground");
    StaticBox("RampTop", {-20, 0.85f, 88}, {6, 1.7f, 8}, {0, 0, 0}, concrete, "Ground");
    StaticBox("CrashWall", {-20, 1.5f, 200}, {8, 3, 1}, {0, 0, 0}, concrete);
    // Side lane right (x = +20): a kerb and a 15 degree slope.
    StaticBox("Kerb", {20, 0.06f, 60}, {8, 0.12f, 0.3f}, {0, 0, 0}, concrete, "Ground");
    StaticBox("Slope", {20, 4.0f, 140}, {8, 0.4f, 32}, {-15, 0, 0}, concrete, "Ground");

    BuildChaseCamera();
    BuildLocalRide();
    // Beyond the grass and behind the start there is nothing: a bike that gets there is put back.
    Bounds world;
    world.SetMinMax({-(width * 0.5f + grassWidth), -20, start}, {width * 0.5f + grassWidth, 300, end});
    AddWorldBounds(world);
}

}  // namespace content
