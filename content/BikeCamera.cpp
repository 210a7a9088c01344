#include "content/BikeCamera.h"

#include "content/BikeFactory.h"
#include "content/RidingLayout.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/UiFactory.h"
#include "game/bike/MotoController.h"
#include "game/camera/HideFromCamera.h"
#include "game/camera/TrocarCamera.h"
#include "game/player/LocalPlayer.h"
#include "game/shell/PlayerSettings.h"

using namespace engine;

namespace content {
namespace {
// Where the rider's eyes are when no head bone is found (m, bike space).
const Vector3 kEyesWithoutRider{0, 1.6f, -0.1f};
// From the head bone's origin to the eyes, in bike space (m), for a bike without a handlebar.
const Vector3 kHeadToEyes{0, 0.14f, 0.3f};
// From the handlebar's middle to the eyes, in bike space (m): a rider's eyes, a little back.
const Vector3 kBarToEyes{0, 0.42f, -0.62f};
// Resting pitch of the bike camera, degrees down: the bars and dash in the lower part of the view.
constexpr float kRestingPitch = 26;
}  // namespace

void AddBikeCamera(GameObject& root) {
    // Behind and above the handlebar, so the bars and the dash sit along the bottom of the view.
    // The bars' middle is between the grips, whichever handlebar piece is fitted.
    Vector3 eyes = kEyesWithoutRider;
    Transform* gripLeft = root.transform()->FindDeep("GripLeft");
    Transform* gripRight = root.transform()->FindDeep("GripRight");
    if (gripLeft && gripRight)
        eyes =
            root.transform()->InverseTransformPoint((gripLeft->position() + gripRight->position()) * 0.5f) +
            kBarToEyes;
    else if (Transform* bar = root.transform()->FindDeep(bikeparts::kHandlebar))
        eyes = root.transform()->InverseTransformPoint(bar->position()) + kBarToEyes;
    else if (Transform* head = root.transform()->FindDeep("mixamorig:Head"))
        eyes = root.transform()->InverseTransformPoint(head->position()) + kHeadToEyes;
    GameObject* mount = GameObject::Create(bikecamera::kMount, root.transform());
    mount->transform()->SetLocalPositionAndRotation(eyes, Quaternion::identity());
    GameObject* camObject = GameObject::Create(bikecamera::kCamera, mount->transform());
    auto* cam = camObject->AddComponent<Camera>();
    cam->nearClipPlane = 0.1f;  // the handlebar is half a metre away
    cam->farClipPlane = game::PlayerSettings::StoredRenderDistance();
    camObject->SetActive(false);
    auto* sw = mount->AddComponent<game::TrocarCamera>();
    sw->camera2 = cam;
    sw->angle = kRestingPitch;
    // The rider's helmet and chest sit between these eyes and the bars: hidden from this view.
    auto* hide = mount->AddComponent<game::HideFromCamera>();
    hide->camera = camObject;
    for (const char* part : {"Helmet", "Visor", "ChinGuard", "NeckSegment", "Chest", "Belly"})
        if (Transform* t = root.transform()->FindDeep(part))
            if (auto* r = t->gameObject()->GetComponent<MeshRenderer>()) hide->hidden.emplace_back(r);
    // And the shoulders and upper arms either side of them; the forearms and gloves reach the grips.
    for (const char* bone :
         {"mixamorig:LeftShoulder", "mixamorig:RightShoulder", "mixamorig:LeftArm", "mixamorig:RightArm"})
        if (Transform* t = root.transform()->FindDeep(bone))
            for (Transform* child : t->children())
                if (child->gameObject()->name == "Segment")
                    if (auto* r = child->gameObject()->GetComponent<MeshRenderer>())
                        hide->hidden.emplace_back(r);
}

GameObject* BuildCameraButton(Transform* canvas) {
    ui::Button* b = ui::CreateButton(canvas, bikecamera::kButton, "CÂMERA", ui::Button::Style::Menu);
    const ridinglayout::Slot& at = ridinglayout::kCamera;
    b->rectTransform()->Place(at.anchor, at.size, at.position);
    b->label()->fontSize = 22;
    b->onClick.AddListener([] {
        game::MotoController* bike = game::LocalPlayer::Bike().get();
        if (!bike) return;
        if (auto* sw = bike->GetComponentInChildren<game::TrocarCamera>(true)) sw->SwitchCamera();
    });
    return b->gameObject();
}

}  // namespace content
