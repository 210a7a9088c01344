#pragma once
// Makes the suspension physical on the owner and visible everywhere: the fork slides along its
// y axis against a spring, the swingarm swings about its x axis against a spring drive. The owner
// publishes travel and swing angle on every network tick; other peers pose their fork and
// swingarm from them every frame.
#include "engine/core/Engine.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class MotoController;

class MotoSuspensionManager : public net::NetworkBehaviour {
public:
    bool enable = true;
    engine::Ref<engine::GameObject> fSuspension;  // fork body with a configurable joint (travel on y)
    engine::Ref<engine::GameObject> rSuspension;  // swingarm body with a configurable joint (swing about x)
    float frontSpring = 0;  // N/m, fork drive spring
    float frontDamper = 0;  // N·s/m
    float rearSpring = 0;   // N·m/rad, swingarm drive spring
    float rearDamper = 0;   // N·m·s/rad
    engine::Ref<engine::GameObject> frontSuspensionMesh;  // optional visible fork, turns with the handlebar
    engine::Ref<engine::GameObject> spring;               // optional rear spring mesh, squashed on y
    engine::Vector3 fSuspensionDirection = engine::Vector3::up();  // fork travel direction for other peers
    engine::Ref<MotoController> motoController;

    net::NetworkVariable<float> fSuspensionElevation{this, "fSuspensionElevation", 0.0f};  // m
    net::NetworkVariable<float> rSuspensionAngle{this, "rSuspensionAngle", 0.0f};          // degrees

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Tick();

private:
    uint64_t tickSubscription_ = 0;
    bool subscribed_ = false;
    engine::Vector3 fSuspensionInitialPos_;
    engine::Quaternion rSuspensionAngleInitialRot_;
    engine::Vector3 initialSpringScale_;
};

}  // namespace game
