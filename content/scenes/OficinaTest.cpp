// The workshop test scene: the development town with the workshop, the local bike brought to the
// workshop spot as soon as it appears, and beside the spot a parked street bike built with other
// pieces and colours, for comparing two differently built bikes.
#include "content/BikeDisplay.h"
#include "content/MinimapScreen.h"
#include "content/RidingScene.h"
#include "content/Scenes.h"
#include "content/WorkshopScreen.h"
#include "content/town/TownBuilder.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "game/workshop/Category.h"
#include "game/workshop/OficinaController.h"

using namespace engine;

namespace content {
namespace {

constexpr float kMapMetresPerPixel = 1;
const Vector3 kApproach{1.5f, 0, -1.0f};  // m from the spot, in the spot's frame: the bike starts here
const Vector3 kParked{-2.6f, 0, 0.5f};    // m from the spot, in the spot's frame: the parked bike

// Moves the local bike next to the workshop spot once, when it appears.
class StartAtWorkshop : public MonoBehaviour {
public:
    Ref<GameObject> spot;
    bool done = false;
    void Update() override {
        game::OficinaController* bike = game::OficinaController::Owner();
        if (done || !bike || !spot) return;
        auto* rb = bike->GetComponent<Rigidbody>();
        Transform* s = spot->transform();
        if (rb) rb->SetPoseCarryingJointed(s->TransformPoint(kApproach), s->rotation());
        done = true;
    }
};

// Picks a piece of a group by name and paints its slots.
void Dress(GameObject& bike, const std::string& group, int piece, Color primary, Color secondary) {
    for (game::Category* c : bike.GetComponentsInChildren<game::Category>(true)) {
        if (c->categoryName != group) continue;
        for (size_t i = 0; i < c->pieces.size(); ++i) {
            game::ModPiece* p = c->pieces[i].get();
            p->gameObject()->SetActive(static_cast<int>(i) == piece);
            if (static_cast<int>(i) != piece) continue;
            auto* r = p->GetComponent<MeshRenderer>();
            const auto& mats = r->sharedMaterials();
            if (p->PrimaryColor.enabled && mats.size() > 0) mats[0]->setColor(primary);
            if (p->SecondaryColor.enabled && mats.size() > 1) mats[1]->setColor(secondary);
        }
    }
}

}  // namespace

void BuildOficinaTest() {
    BuildSunAndSky();
    auto town = TownBuilder::BuildFromFile(TownData::DefaultPath(), kMapMetresPerPixel);
    BuildChaseCamera();
    BuildLocalRide();
    if (!town) return;
    BuildMinimap(town->map);
    BuildWorkshop(GameObject::Find("RidingControls"), {GameObject::Find(minimapparts::kCanvas)});
    GameObject* spot = GameObject::Find("Oficina");
    if (!spot || Bikes().empty()) return;
    GameObject::Create("StartAtWorkshop")->AddComponent<StartAtWorkshop>()->spot = spot;
    GameObject* parked = BuildBikeDisplay(Bikes().front(), nullptr, [](GameObject& bike) {
        Dress(bike, "Escapamento", 2, {0.85f, 0.85f, 0.9f, 1}, {0.95f, 0.6f, 0.15f, 1});
        Dress(bike, "Guidão", 3, {0.9f, 0.9f, 0.92f, 1}, {});
        Dress(bike, "Banco", 2, {}, {0.25f, 0.15f, 0.1f, 1});
        Dress(bike, "Carenagem", 2, {0.1f, 0.35f, 0.85f, 1}, {0.95f, 0.95f, 0.95f, 1});
    });
    parked->name = "MotoEstacionada";
    Transform* s = spot->transform();
    parked->transform()->SetPositionAndRotation(s->TransformPoint(kParked),
                                                s->rotation() * Quaternion::Euler(0, 20, 0));
}

}  // namespace content
