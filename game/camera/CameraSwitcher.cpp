/*
 * Steps one index through the rigs and the separate camera. Rigs are chosen by priority, while the
 * separate camera is shown by swapping which camera object is active.
 */
#include "game/camera/CameraSwitcher.h"

using namespace engine;

namespace game {

void CameraSwitcher::Start() {
    MainCamera = Camera::main();
    // Returning here leaves rig priorities and FirstCamera as the scene set them.
    if (!MainCamera) {
        Debug::LogError(
            "MainCamera não encontrada. Certifique-se de que a câmera principal tenha a tag 'MainCamera'.");
        return;
    }
    SetActiveCamera(currentActiveCameraIndex);
    if (FirstCamera) FirstCamera->gameObject()->SetActive(false);
}

void CameraSwitcher::SetActiveCamera(int index) {
    for (size_t i = 0; i < cameras.size(); ++i)
        if (cameras[i]) cameras[i]->priority = static_cast<int>(i) == index ? 10 : 0;
}

void CameraSwitcher::SwitchCameras() {
    // An index equal to the rig count stands for FirstCamera: with three rigs the index runs 0, 1,
    // 2, 3, then 0.
    const int n = static_cast<int>(cameras.size());
    const int i = currentActiveCameraIndex;
    if (i + 1 == n) {
        if (MainCamera) MainCamera->gameObject()->SetActive(false);
        if (FirstCamera) FirstCamera->gameObject()->SetActive(true);
        currentActiveCameraIndex = n;
    } else if (i + 1 < n) {
        if (i >= 0 && cameras[i]) cameras[i]->priority = 0;
        currentActiveCameraIndex = i + 1;
        SetActiveCamera(i + 1);
    } else {
        if (FirstCamera) FirstCamera->gameObject()->SetActive(false);
        if (MainCamera) MainCamera->gameObject()->SetActive(true);
        currentActiveCameraIndex = 0;
        SetActiveCamera(0);
    }
}

}  // namespace game
