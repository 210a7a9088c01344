#pragma once
// Points the chase camera at what should be watched: a character that takes over while it is
// shown, the rider's ragdoll (its hips) while the rider is thrown off, and the bike otherwise.
#include <cstdint>

#include "engine/core/Engine.h"

namespace game {

class MotoCamera;
class MotoStatus;

class MotoTPSCamSwitch : public engine::MonoBehaviour {
public:
    engine::Ref<engine::GameObject> target;             // the bike; the local bike when it starts
    engine::Ref<engine::GameObject> externalCharacter;  // optional: takes the camera while shown
    engine::Ref<MotoCamera> motoCamera;
    engine::Ref<MotoStatus> motoStatus;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    uint64_t ownerListener_ = 0;
};

}  // namespace game
