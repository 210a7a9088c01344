#include "content/DeliveryContent.h"

#include "content/BikeData.h"
#include "content/scenes/ShellUi.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/TextMesh.h"
#include "engine/ui/UiFactory.h"
#include "game/delivery/DeliveryController.h"
#include "game/missions/DeliveryDistance.h"
#include "game/missions/DeliverySystem.h"
#include "game/rider/MotoStatus.h"

using namespace engine;
using namespace content::shellui;

namespace content {
namespace {

// The label's text sits this far above the marker point, in label units: the label's scale
// grows with the distance from the camera, so the text keeps its place on screen above the point.
constexpr float kTextHeight = 3.2f;
constexpr float kTextSize = 1.6f;  // label units, one line

std::shared_ptr<Material> Glow(const char* name, Color c, bool transparent = false) {
    auto m = std::make_shared<Material>(name);
    m->setColor(c);
    m->unlit = true;
    m->transparent = transparent;
    m->doubleSided = transparent;
    return m;
}

std::shared_ptr<Material> Plain(const char* name, Color c) {
    auto m = std::make_shared<Material>(name);
    m->setColor(c);
    m->SetFloat("_Glossiness", 0.15f);
    return m;
}

GameObject* Shape(Transform* parent, const char* name, std::shared_ptr<Mesh> mesh,
                  std::shared_ptr<Material> mat, Vector3 at, Vector3 euler = Vector3::zero()) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPositionAndRotation(at, Quaternion::Euler(euler));
    go->AddComponent<MeshFilter>()->setSharedMesh(std::move(mesh));
    auto* r = go->AddComponent<MeshRenderer>();
    r->setSharedMaterial(std::move(mat));
    r->castShadows = false;
    return go;
}

// A package: a cardboard box with a band of tape.
void Package(Transform* parent, Vector3 at, float side) {
    Shape(parent, "Caixa", Primitives::Box(Vector3::one() * side), Plain("Papelao", {0.7f, 0.5f, 0.28f, 1}),
          at);
    Shape(parent, "Fita", Primitives::Box({side * 1.02f, side * 0.18f, side * 1.02f}),
          Plain("Fita", {0.95f, 0.78f, 0.15f, 1}), at);
}

// The distance text: a child turned half a turn, so that it reads correctly when the label's
// forward axis points at the camera.
void DistanceText(GameObject& label, Color color) {
    GameObject* text = GameObject::Create("Texto", label.transform());
    text->transform()->SetLocalPositionAndRotation({0, kTextHeight, 0}, Quaternion::Euler(0, 180, 0));
    auto* mesh = text->AddComponent<TextMesh>();
    mesh->characterSize = kTextSize;
    mesh->color = color;
    mesh->setAnchor(TextAnchor::LowerCenter);
    mesh->setText("0 m");
    // A dark plate behind the text keeps it legible over bright walls and sky.
    Shape(text->transform(), "Placa",
          Primitives::RoundedRect(kTextSize * 3.2f, kTextSize * 1.25f, kTextSize * 0.4f),
          Glow("Placa", {0.05f, 0.05f, 0.08f, 0.6f}, true), {0, kTextSize * 0.5f, 0.05f});
    auto* d = label.AddComponent<game::DeliveryDistance>();
    d->distanceText = mesh;
}

}  // namespace

Template PickUpMarkerTemplate() {
    return Template{
        deliveryparts::kPickUpMarker, [](GameObject& root) {
            Transform* visual = GameObject::Create("Visual", root.transform())->transform();
            Color yellow{1.0f, 0.8f, 0.1f, 1};
            Shape(visual, "Anel", Primitives::Torus(1.5f, 0.08f, 40, 8), Glow("Anel", yellow), {0, 0.1f, 0});
            Shape(visual, "Feixe", Primitives::Cylinder(0.5f, 6, 16),
                  Glow("Feixe", {1.0f, 0.85f, 0.2f, 0.28f}, true), {0, 3, 0});
            Package(visual, {0, 1.4f, 0}, 0.6f);
            GameObject* label = GameObject::Create("Distancia", root.transform());
            DistanceText(*label, yellow);
        }};
}

Template DropOffMarkerTemplate() {
    return Template{
        deliveryparts::kDropOffMarker, [](GameObject& root) {
            // The target faces the camera with the label and keeps its size on screen.
            Transform* t = root.transform();
            Color red{0.95f, 0.2f, 0.15f, 1};
            auto disc = [&](const char* name, float r, Color c, float z) {
                Shape(t, name, Primitives::Cylinder(r, 0.05f, 32), Glow(name, c), {0, 1.6f, z}, {90, 0, 0});
            };
            disc("AlvoFora", 1.1f, red, 0);
            disc("AlvoMeio", 0.75f, {1, 1, 1, 1}, 0.06f);
            disc("AlvoCentro", 0.4f, red, 0.12f);
            DistanceText(root, {1.0f, 0.45f, 0.35f, 1});
        }};
}

Template DroppedBagTemplate() {
    return Template{deliveryparts::kDroppedBag, [](GameObject& root) {
                        Package(root.transform(), Vector3::zero(), 0.45f);
                        root.AddComponent<BoxCollider>()->setSize(Vector3::one() * 0.45f);
                        root.AddComponent<Rigidbody>()->setMass(3);
                    }};
}

void AddDeliveryBag(GameObject& bikeRoot, const BikeData& d) {
    // Over the rear wheel, behind the rider.
    float half = d.wheelbase * 0.5f;
    bool pedal = d.style == "pedal";
    Vector3 at(0, d.rearRadius + (pedal ? 0.55f : 0.78f), -half + (pedal ? 0.2f : 0.22f));
    GameObject* bag = GameObject::Create(deliveryparts::kBag, bikeRoot.transform());
    Package(bag->transform(), at, 0.45f);
    bag->SetActive(false);
    if (auto* c = bikeRoot.GetComponent<game::DeliveryController>()) c->bag = bag;
    if (auto* s = bikeRoot.GetComponent<game::MotoStatus>()) s->bagTemplate = DroppedBagTemplate();
}

GameObject* BuildDeliveries(GameObject* town) {
    ui::Canvas* canvas = ui::CreateCanvas(deliveryparts::kCanvas);
    canvas->sortingOrder = 5;
    Transform* root = canvas->transform();
    auto* system = canvas->gameObject()->AddComponent<game::DeliverySystem>();
    system->getPackageTemplate = PickUpMarkerTemplate();
    system->deliverPackageTemplate = DropOffMarkerTemplate();
    auto points = [&](const char* list, std::vector<Ref<GameObject>>& out) {
        Transform* t = town ? town->transform()->Find(list) : nullptr;
        if (!t) return;
        for (Transform* p : t->children()) out.emplace_back(p->gameObject());
    };
    points("PickUpPoints", system->getPoints);
    points("DropOffPoints", system->deliverPoints);

    // Bottom centre, between the steering and the riding buttons.
    ui::Button* pick = Btn(root, deliveryparts::kPickUpButton, "PEGAR PACOTE", {0.5f, 0}, {300, 96}, {0, 150},
                           On(system, [](game::DeliverySystem& s) { s.PickUpPressed(); }));
    ui::Button* drop = Btn(root, deliveryparts::kDeliverButton, "ENTREGAR", {0.5f, 0}, {300, 96}, {0, 150},
                           On(system, [](game::DeliverySystem& s) { s.DeliverPressed(); }));
    drop->color = {0.2f, 0.65f, 0.3f, 1};
    system->getPackageBtn = pick->gameObject();
    system->deliverPackageBtn = drop->gameObject();
    pick->gameObject()->SetActive(false);
    drop->gameObject()->SetActive(false);
    // The balance: the riding readout's money line where the scene has one (a second label would
    // only repeat it, and the ad banner may cover labels), else its own under the signal buttons.
    GameObject* shown = GameObject::Find(deliveryparts::kMoney);
    ui::Text* money = shown ? shown->GetComponent<ui::Text>() : nullptr;
    if (!money) {
        money = Label(root, deliveryparts::kMoney, "R$ 0", 30, {0, 1}, {260, 44}, {300, -116});
        money->alignment = ui::TextAlign::Left;
        money->bold = true;
    }
    system->moneyText = money;
    return canvas->gameObject();
}

}  // namespace content
