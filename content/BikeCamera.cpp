#include "content/BikeCamera.h"

#include "engine/render/Camera.h"
#include "engine/ui/UiFactory.h"
#include "game/bike/MotoController.h"
#include "game/camera/TrocarCamera.h"
#include "game/player/LocalPlayer.h"
#include "game/shell/PlayerSettings.h"

using namespace engine;

namespace content {
namespace {
// Where the rider's eyes are when no head bone is found (m, bike space).
const Vector3 kEyesWithoutRider{0, 1.6f, -0.1f};
// From the head bone's origin to the eyes, in bike space (m).
const Vector3 kHeadToEyes{0, 0.14f, 0.3f};
}  // namespace

void AddBikeCamera(GameObject& root) {
    Vector3 eyes = kEyesWithoutRider;
    if (Transform* head = root.transform()->FindDeep("mixamorig:Head"))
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
}

GameObject* BuildCameraButton(Transform* canvas) {
    ui::Button* b = ui::CreateButton(canvas, bikecamera::kButton, "CÂMERA", ui::Button::Style::Menu);
    b->rectTransform()->Place({1, 1}, {150, 56}, {-460, -20});
    b->onClick.AddListener([] {
        game::MotoController* bike = game::LocalPlayer::Bike().get();
        if (!bike) return;
        if (auto* sw = bike->GetComponentInChildren<game::TrocarCamera>(true)) sw->SwitchCamera();
    });
    return b->gameObject();
}

}  // namespace content
