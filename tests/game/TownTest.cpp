// The town built from its data file: the points later systems look up, ground under the spawn
// points, refusal of bad data, the minimap picture and the cost of drawing the town.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <fstream>

#include "content/town/TownBuilder.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderFixture.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SceneRenderer.h"
#include "engine/render/Window.h"

using namespace engine;
using content::TownBuilder;
using content::TownData;
using content::TownMap;

namespace {

struct TownFixture : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};

    static TownData Data() {
        auto d = TownData::Load(TownData::DefaultPath());
        EXPECT_TRUE(d.has_value()) << "the town data file must load";
        return d.value_or(TownData{});
    }
    static std::vector<Transform*> Children(const char* parent) {
        GameObject* p = GameObject::Find(parent);
        return p ? p->transform()->children() : std::vector<Transform*>{};
    }
    // A window of `width` x `height` to draw in and a sun casting soft shadows; false without a
    // GL context.
    bool OpenWindowWithSun(int width, int height, const char* title) {
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.title = title;
        o.vsync = false;
        if (!engine.module<Window>().Open(o)) return false;
        GameObject* sun = GameObject::Create("Sun");
        sun->transform()->setRotation(Quaternion::Euler(50, -30, 0));
        sun->AddComponent<Light>()->shadows = LightShadows::Soft;
        return true;
    }
};

TEST_F(TownFixture, BuildsTheDataFileWithItsPointsAndGround) {
    TownData d = Data();
    auto town = TownBuilder::BuildFromFile(TownData::DefaultPath());
    ASSERT_TRUE(town.has_value());
    engine.Frame(0.02f);

    auto spawns = GameObject::FindGameObjectsWithTag("Spawner");
    // The first check sets a floor of four whatever the data file says; the second catches a
    // builder that places fewer or more points than the file asks for.
    EXPECT_GE(spawns.size(), 4u);
    EXPECT_EQ(static_cast<int>(spawns.size()), d.spawnPoints);
    EXPECT_GE(Children("PickUpPoints").size(), 5u);
    EXPECT_GE(Children("DropOffPoints").size(), 5u);
    ASSERT_NE(GameObject::Find("Oficina"), nullptr);

    // Every spawn point stands on ground, on a road, clear of buildings, heading along the road.
    for (GameObject* s : spawns) {
        Vector3 p = s->transform()->position();
        RaycastHit hit;
        // The ray starts 1 m above the point and reaches 1.2 m below it, and the distance check
        // then allows ground at most 0.2 m under the point. A miss has to stop the test because
        // the collider is read next.
        ASSERT_TRUE(Physics::Raycast(p + Vector3::up(), Vector3::down(), hit, 2.2f))
            << s->name << " at " << p.x << ", " << p.z;
        EXPECT_LE(hit.distance, 1.2f);
        EXPECT_TRUE(hit.collider->gameObject()->CompareTag("Ground")) << hit.collider->gameObject()->name;
        EXPECT_EQ(hit.collider->gameObject()->name, "Roads");
        for (Collider* c : Physics::OverlapSphere(p + Vector3{0, 1, 0}, 3))
            EXPECT_NE(c->gameObject()->name, "Building")
                << "a building within 3 m of the spawn point at " << p.x << ", " << p.z;
        // This tests the heading, not the place: a point on the road but turned towards the houses
        // would have something other than Roads ahead.
        Vector3 ahead = p + s->transform()->forward() * 20;
        EXPECT_TRUE(Physics::Raycast(ahead + Vector3::up(), Vector3::down(), hit, 1.2f));
        EXPECT_EQ(hit.collider->gameObject()->name, "Roads") << "20 m ahead of a spawn point is still road";
    }
    // Pick-up and drop-off points are on a sidewalk, facing a road a few metres away.
    for (const char* list : {"PickUpPoints", "DropOffPoints"})
        for (Transform* t : Children(list)) {
            Vector3 p = t->position();
            RaycastHit hit;
            ASSERT_TRUE(Physics::Raycast(p + Vector3::up(), Vector3::down(), hit, 1.2f)) << list;
            EXPECT_NEAR(hit.point.y, d.kerbHeight, 0.01f) << list << " point not at sidewalk height";
            // Seen from the middle of the sidewalk, half its width and the kerb lead to the edge
            // of the road, and one more metre lands on it. With a 4 m sidewalk and a 0.25 m kerb
            // that is 2 + 0.25 + 1 = 3.25 m.
            Vector3 road = p + t->forward() * (d.sidewalkWidth * 0.5f + d.kerbWidth + 1);
            ASSERT_TRUE(Physics::Raycast(road + Vector3::up(), Vector3::down(), hit, 1.2f));
            EXPECT_EQ(hit.collider->gameObject()->name, "Roads") << list << " point not next to a road";
        }
    // The world ends in a wall: riding straight out of the town in any direction meets it on the
    // fields, before the ground runs out.
    const float fieldsEdge = d.size() * 0.5f + TownBuilder::kFieldMargin;
    RaycastHit hit;
    for (Vector3 dir : {Vector3::forward(), Vector3::back(), Vector3::right(), Vector3::left()}) {
        RaycastHit wall;
        // The ray begins 20 m inside the edge of the fields, 1 m up, and is 30 m long, so the wall
        // must stand no more than 10 m past that edge. The town is taken to be centred on the
        // origin.
        Vector3 from = dir * (fieldsEdge - 20) + Vector3(0, 1, 0);
        ASSERT_TRUE(Physics::Raycast(from, dir, wall, 30)) << dir.ToString();
        EXPECT_EQ(wall.collider->gameObject()->name, "EdgeWall");
        ASSERT_TRUE(Physics::Raycast(wall.point - dir * 0.5f + Vector3::up(), Vector3::down(), hit, 3));
        EXPECT_EQ(hit.collider->gameObject()->name, "Fields") << "ground right up to the wall";
    }
    // The workshop spot is on its marked pad, reachable and flat.
    Vector3 w = GameObject::Find("Oficina")->transform()->position();
    // The pad is a rectangle in plan view, so world z goes in as its second coordinate.
    EXPECT_TRUE(town->layout.workshopPad.Contains({w.x, w.z}));
    ASSERT_TRUE(Physics::Raycast(w + Vector3::up(), Vector3::down(), hit, 1.2f));
    EXPECT_TRUE(hit.collider->gameObject()->CompareTag("Ground"));
}

// However many spawn points the data asks for, each heads into the streets: past the next
// crossing the road still runs between blocks, not out onto the field round the town.
TEST_F(TownFixture, EverySpawnCandidateHeadsIntoTheStreets) {
    TownData d = Data();
    d.spawnPoints = 10000;
    content::TownLayout t = content::TownLayout::Plan(d);
    ASSERT_GT(t.spawns.size(), 8u);
    const float inner = t.bounds.x1 - d.roadWidth;  // the outer road's inner edge
    for (const content::TownPoint& p : t.spawns) {
        Vector3 ahead = p.position + Quaternion::Euler(0, p.heading, 0) * Vector3::forward() *
                                         (d.blockSize * 0.5f + d.roadWidth + 10);
        EXPECT_LT(std::abs(ahead.x), inner)
            << p.position.x << ", " << p.position.z << " heading " << p.heading;
        EXPECT_LT(std::abs(ahead.z), inner)
            << p.position.x << ", " << p.position.z << " heading " << p.heading;
    }
}

// Works on the plan alone; no scene is built. Building count and heights stand for the whole plan,
// so a seed that changed only footprints would count as no change here.
TEST_F(TownFixture, SameSeedSamePlanOtherSeedOtherPlan) {
    TownData d = Data();
    auto a = content::TownLayout::Plan(d), b = content::TownLayout::Plan(d);
    ASSERT_EQ(a.buildings.size(), b.buildings.size());
    for (size_t i = 0; i < a.buildings.size(); ++i) EXPECT_EQ(a.buildings[i].height, b.buildings[i].height);
    d.seed += 1;
    auto c = content::TownLayout::Plan(d);
    // A different count already proves the point and skips the loop, which also keeps i inside
    // both lists.
    bool differs = c.buildings.size() != a.buildings.size();
    for (size_t i = 0; !differs && i < a.buildings.size(); ++i)
        differs = a.buildings[i].height != c.buildings[i].height;
    EXPECT_TRUE(differs);
}

TEST_F(TownFixture, BadDataIsRefusedAndNothingIsBuilt) {
    struct Case {
        const char* json;
        const char* fragment;  // expected in the error
    } cases[] = {
        {"{\"blocks\": 4,", "not valid JSON"},
        {"[1, 2]", "town.json: the top level must be an object"},
        {"{\"blockSize\": -86}", "blockSize"},
        {"{\"roadWidth\": -1}", "roadWidth"},
        {"{\"blocks\": 0}", "blocks"},
        {"{\"blocks\": \"ten\"}", "blocks"},
        {"{\"kerbHeight\": 0.5}", "kerbHeight"},
        {"{\"minBuildingHeight\": 20, \"maxBuildingHeight\": 10}", "maxBuildingHeight"},
        {"{\"plazaBlock\": [12, 0]}", "outside the grid"},
        {"{\"spawnPoints\": 0}", "spawnPoints"},
        {"{\"ramps\": [{\"position\": [0, 0], \"length\": -3}]}",
         "ramps[0].length: is -3 m; it must be between 1 and 50 m"},
        {"{\"looseObjects\": [{\"kind\": \"car\", \"position\": [0, 0]}]}", "car"},
        {"{\"looseObjects\": [{\"position\": [9000, 0]}]}",
         "town.json: looseObjects[0].position[0]: is 9000 m"},
        {"{\"buildingColors\": [[2, 0, 0]]}", "buildingColors"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(TownData::Parse(c.json, error).has_value()) << c.json;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.json << " gave: " << error;
    }
    // From a file: the error names the file and the fault, and the scene stays empty.
    std::string path = ::testing::TempDir() + "bad_town.json";
    for (const char* text : {"{ not json", "{\"blockSize\": -5}"}) {
        std::ofstream(path) << text;
        LogCapture log;
        EXPECT_FALSE(TownBuilder::BuildFromFile(path).has_value());
        EXPECT_TRUE(log.HasError("bad_town.json")) << text;
        EXPECT_TRUE(log.HasError("no town was built")) << text;
        EXPECT_EQ(GameObject::Find("Town"), nullptr);
        EXPECT_TRUE(GameObject::FindGameObjectsWithTag("Spawner").empty());
    }
    LogCapture log;
    EXPECT_FALSE(TownBuilder::BuildFromFile(::testing::TempDir() + "no_such_town.json").has_value());
    EXPECT_TRUE(log.HasError("no_such_town.json"));
}

TEST_F(TownFixture, MinimapShowsTheGroundLayout) {
    TownData d = Data();
    auto layout = content::TownLayout::Plan(d);
    TownMap map = TownMap::Draw(layout, 2);
    // Two metres per pixel, rounded up so that a leftover strip still gets a pixel: 861 m gives
    // 430.5, so 431 pixels.
    int side = static_cast<int>(std::ceil(d.size() / 2));
    ASSERT_EQ(map.width, side);
    ASSERT_EQ(map.height, side);
    ASSERT_EQ(map.rgba.size(), static_cast<size_t>(side * side * 4));
    // Compares on the 0 to 255 scale; the slack of 1.5 steps absorbs rounding between bytes and
    // floats. Alpha is not compared.
    auto is = [](Color c, const uint8_t ref[4]) {
        return std::abs(c.r * 255 - ref[0]) < 1.5f && std::abs(c.g * 255 - ref[1]) < 1.5f &&
               std::abs(c.b * 255 - ref[2]) < 1.5f;
    };
    // Roads where the road centres cross and along them; buildings and sidewalks elsewhere.
    for (float x : layout.roadCenters)
        for (float z : layout.roadCenters) {
            EXPECT_TRUE(is(map.ColorAt({x, z}), TownMap::kRoad)) << x << ", " << z;
            EXPECT_TRUE(is(map.ColorAt({x, z + d.blockSize * 0.5f + d.roadWidth * 0.5f}), TownMap::kRoad));
        }
    for (const auto& b : layout.buildings)
        EXPECT_FALSE(is(map.ColorAt(b.footprint.center()), TownMap::kRoad));
    const auto& blk = layout.blocks.front();
    EXPECT_TRUE(is(map.ColorAt({blk.x0 + 1.5f, blk.center().y}), TownMap::kSidewalk));
    EXPECT_TRUE(is(map.ColorAt(layout.plaza.center() + Vector2{10, 10}), TownMap::kPlaza));
    EXPECT_TRUE(is(map.ColorAt(layout.workshopPad.center()), TownMap::kWorkshop));
    // North is up: the top-left pixel is the north-west corner.
    int px, py;
    // 0.1 m inside both edges falls within the first 2 m pixel. Row 0 holds the largest z, so rows
    // run against the z axis.
    map.PixelAt({layout.bounds.x0 + 0.1f, layout.bounds.z1 - 0.1f}, px, py);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 0);
    auto texture = map.MakeTexture();
    EXPECT_EQ(texture->width(), side);
    EXPECT_EQ(texture->height(), side);

    std::string png = ::testing::TempDir() + "town_minimap.png";
    EXPECT_TRUE(stbi_write_png(png.c_str(), map.width, map.height, 4, map.rgba.data(), map.width * 4));
}

// Seen from high above the middle, the whole town is in view: the draw calls stay a few hundred.
TEST_F(TownFixture, WholeTownDrawsInAFewHundredCalls) {
    auto town = TownBuilder::BuildFromFile(TownData::DefaultPath());
    ASSERT_TRUE(town.has_value());
    // Small details are merged in finer cells than the big shapes, so that they drop out cell by cell
    // in the distance: there are more renderers than draw calls from up here.
    EXPECT_LE(town->rendererCount, 1000);
    ASSERT_TRUE(OpenWindowWithSun(320, 180, "town")) << "no GL context";
    GameObject* cam = GameObject::Create("Camera");
    cam->transform()->SetPositionAndRotation({0, 700, -700}, Quaternion::Euler(45, 0, 0));
    cam->AddComponent<Camera>()->farClipPlane = 3000;
    engine.Frame(1.0f / 60);
    engine.Frame(1.0f / 60);
    const RenderStats& s = engine.module<SceneRenderer>().stats();
    EXPECT_GT(s.drawCalls, 10);
    EXPECT_LE(s.drawCalls, 400);
    std::printf("town: %d draw calls (%d for shadows), %d triangles, %d renderers visible\n", s.drawCalls,
                s.shadowDrawCalls, s.triangles, s.visibleRenderers);
}

// Street views at the size of a phone-shaped window: with the details and far versions the
// quality level allows, against the same frame with every piece drawn in full. "Alta" shows no
// difference; "Média" and "Baixa" draw far fewer triangles and stay close to the full picture.
TEST_F(TownFixture, DetailLevelsSaveTrianglesWithoutChangingTheHighQualityPicture) {
    auto town = TownBuilder::BuildFromFile(TownData::DefaultPath());
    ASSERT_TRUE(town.has_value());
    ASSERT_TRUE(OpenWindowWithSun(1280, 720, "town views")) << "no GL context";
    SceneRenderer& renderer = engine.module<SceneRenderer>();
    renderer.settings.fog = true;
    renderer.settings.fogStartDistance = 150;
    renderer.settings.fogEndDistance = 900;
    GameObject* cam = GameObject::Create("Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->farClipPlane = 1000;
    const auto& L = town->layout;
    const float a = L.roadCenters[3], b = L.roadCenters[6];
    const Vector2 plaza = L.plaza.center();
    struct View {
        const char* name;
        Vector3 from, to;
    };
    const View views[] = {
        {"avenue", {a + 3, 1.8f, L.roadCenters[1]}, {a + 3, 1.2f, L.roadCenters[1] + 100}},
        {"crossing", {b, 2.2f, a}, {b + 60, 0, a + 80}},
        {"plaza", {plaza.x - 45, 3, plaza.y - 45}, {plaza.x, 1, plaza.y}},
    };
    const int savedLevel = QualitySettings::GetQualityLevel();
    auto capture = [&](const std::string& name, int& triangles) {
        std::string path = rendertest::TempPath(name + ".png");
        engine.module<Window>().RequestScreenshot(path);
        engine.Frame(1.0f / 60);
        triangles = renderer.stats().triangles;
        rendertest::Image img = rendertest::LoadPng(path);
        if (!std::getenv("MOTO_KEEP_CAPTURES")) std::filesystem::remove(path);
        return img;
    };
    for (const View& v : views)
        for (int level = 0; level < 3; ++level) {
            SCOPED_TRACE(std::string(v.name) + " at level " + std::to_string(level));
            QualitySettings::SetQualityLevel(level);
            cam->transform()->setPosition(v.from);
            cam->transform()->LookAt(v.to);
            renderer.useDetailLevels = false;
            engine.Frame(1.0f / 60);  // the shadow cache settles on this view
            int fullTriangles = 0, triangles = 0;
            rendertest::Image full = capture(Str(v.name, "-", level, "-full"), fullTriangles);
            renderer.useDetailLevels = true;
            rendertest::Image seen = capture(Str(v.name, "-", level, "-levels"), triangles);
            rendertest::Difference diff = rendertest::Compare(full, seen);
            std::printf("%s, level %d: %d of %d triangles, mean difference %.3f, %.4f%% of pixels off\n",
                        v.name, level, triangles, fullTriangles, diff.mean, diff.badShare * 100);
            EXPECT_LT(triangles, fullTriangles);
            if (level == 0) {
                EXPECT_LT(diff.mean, 0.1);
                EXPECT_LT(diff.badShare, 0.0002);
            } else {
                EXPECT_LT(triangles, fullTriangles * 0.8);
                EXPECT_LT(diff.mean, 1.0);
                EXPECT_LT(diff.badShare, 0.005);
            }
        }
    QualitySettings::SetQualityLevel(savedLevel);
}

}  // namespace
