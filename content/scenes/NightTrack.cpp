// The test track at night, to look at the bike's lamps: the same track and ride with the sun
// dimmed to moonlight, a dark sky and little ambient light, and street lamps along the straight
// that glow and light the road under them.
#include "content/RidingScene.h"
#include "content/Scenes.h"
#include "engine/core/Engine.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSettings.h"

using namespace engine;

namespace content {

void BuildTestTrack();

namespace {

constexpr float kLampSpacing = 40;             // m between lamps along each side
constexpr float kLampRowEnd = 1000;            // m, the last lamps along the straight
constexpr float kLampSide = 12.5f;             // m from the middle of the track, each side
constexpr float kLampHeight = 6.5f;            // m, the lamp head
const Color kLampColor{1.0f, 0.78f, 0.5f, 1};  // sodium orange-white

GameObject* Shape(const char* name, Transform* parent, const std::shared_ptr<Mesh>& mesh,
                  const std::shared_ptr<Material>& mat, Vector3 at, bool shadows = true) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->setLocalPosition(at);
    go->AddComponent<MeshFilter>()->setSharedMesh(mesh);
    auto* r = go->AddComponent<MeshRenderer>();
    r->setSharedMaterial(mat);
    r->castShadows = shadows;
    return go;
}

// A pole with an arm over the road, a glowing bulb with two soft halos round it, and the light.
void BuildStreetLamps() {
    auto pole = Surface("LampPole", {0.3f, 0.31f, 0.33f}, 0.4f);
    auto bulb = std::make_shared<Material>("LampBulb");
    bulb->setColor(kLampColor);
    bulb->SetColor("_EmissionColor", kLampColor * 3.0f);
    bulb->EnableKeyword("_EMISSION");
    auto halo = [](const char* name, float alpha) {
        auto m = std::make_shared<Material>(name);
        m->unlit = true;
        m->transparent = true;
        m->setColor({kLampColor.r, kLampColor.g, kLampColor.b, alpha});
        return m;
    };
    auto haloInner = halo("LampHaloInner", 0.55f), haloOuter = halo("LampHaloOuter", 0.2f);
    auto poleMesh = Primitives::Cylinder(0.09f, kLampHeight, 10);
    auto armMesh = Primitives::Box({1.6f, 0.08f, 0.12f});
    auto headMesh = Primitives::Box({0.6f, 0.14f, 0.3f});
    auto bulbMesh = Primitives::Sphere(0.16f, 12);
    auto innerMesh = Primitives::Sphere(0.45f, 14), outerMesh = Primitives::Sphere(1.0f, 16);

    GameObject* lamps = GameObject::Create("StreetLamps");
    int n = 0;
    for (float z = -20; z <= kLampRowEnd; z += kLampSpacing)
        for (float side : {-1.0f, 1.0f}) {
            GameObject* lamp = GameObject::Create(Str("StreetLamp ", n++), lamps->transform());
            lamp->transform()->setPosition({side * kLampSide, 0, z + (side > 0 ? kLampSpacing * 0.5f : 0)});
            Transform* t = lamp->transform();
            Shape("Pole", t, poleMesh, pole, {0, kLampHeight * 0.5f, 0});
            Shape("Arm", t, armMesh, pole, {-side * 0.8f, kLampHeight, 0});
            Vector3 head{-side * 1.5f, kLampHeight - 0.05f, 0};
            Shape("Head", t, headMesh, pole, head);
            Vector3 glow = head + Vector3{0, -0.14f, 0};
            Shape("Bulb", t, bulbMesh, bulb, glow, false);
            Shape("HaloInner", t, innerMesh, haloInner, glow, false);
            Shape("HaloOuter", t, outerMesh, haloOuter, glow, false);
            GameObject* light = GameObject::Create("LampLight", t);
            light->transform()->setLocalPosition(glow + Vector3{0, -0.3f, 0});
            auto* l = light->AddComponent<Light>();
            l->type = LightType::Point;
            l->color = kLampColor;
            l->intensity = 8;
            l->range = 20;  // m: the pool of light reaches the middle of the track
            l->shadows = LightShadows::None;
            l->onlyInTheDark = true;
        }
}

}  // namespace

void BuildNightTrack() {
    BuildTestTrack();
    if (Light* sun = FindObjectOfType<Light>()) {
        sun->intensity = 0.08f;
        sun->color = {0.6f, 0.7f, 1.0f, 1};
    }
    RenderSettings& rs = RenderSettings::current();
    rs.ambientIntensity = 0.12f;
    rs.fog = false;
    rs.skyTopColor = {0.01f, 0.01f, 0.03f, 1};
    rs.skyHorizonColor = {0.04f, 0.05f, 0.09f, 1};
    rs.skyGroundColor = {0.02f, 0.02f, 0.02f, 1};
    rs.sunDisc = false;
    BuildStreetLamps();
}

}  // namespace content
