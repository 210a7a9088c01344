#include "game/camera/MotoTPSCamSwitch.h"

#include "game/bike/MotoController.h"
#include "game/camera/MotoCamera.h"
#include "game/rider/MotoStatus.h"

using namespace engine;

namespace game {

void MotoTPSCamSwitch::Awake() {
    // The local bike is spawned after the scene starts: when it is ready it becomes the bike to
    // watch, and its status the one whose crash hands the camera to the ragdoll (in an online game
    // the first status in the scene may be another player's).
    Ref<MotoTPSCamSwitch> self = this;
    ownerListener_ = MotoController::ownerReady().AddListener([self](MotoController* bike) {
        if (!self || !bike) return;
        self->target = bike->gameObject();
        if (auto* status = bike->GetComponent<MotoStatus>()) self->motoStatus = status;
    });
}

void MotoTPSCamSwitch::OnDestroy() {
    MotoController::ownerReady().RemoveListener(ownerListener_);
}

void MotoTPSCamSwitch::Start() {
    motoCamera = FindObjectOfType<MotoCamera>();
    if (!motoStatus) motoStatus = FindObjectOfType<MotoStatus>();
}

void MotoTPSCamSwitch::LateUpdate() {
    if (!motoCamera) return;
    if (externalCharacter) {
        if (externalCharacter->activeInHierarchy()) motoCamera->target = externalCharacter->transform();
        return;
    }
    if (motoStatus && motoStatus->dislodged.value() && motoStatus->instantiatedRagdoll) {
        if (Transform* hips = motoStatus->instantiatedRagdoll->transform()->FindDeep("mixamorig:Hips")) {
            motoCamera->target = hips;
            return;
        }
    }
    if (target) motoCamera->target = target->transform()->root();
}

}  // namespace game
