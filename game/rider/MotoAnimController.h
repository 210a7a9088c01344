#pragma once
// On the rider's root, under the bike: publishes the bike's forward speed, hides the rider's body
// while thrown off (R or the respawn control brings it back) and eases the left foot between its
// footpeg (moving, or on a wheelie) and the ground (standing). While the rider is thrown off,
// once the bike's ragdoll has taken the rider's pose, the rider's rig constraints stop (nothing
// shows or reads the hidden body until it is back on the bike); they run again from the frame the
// rider is back.
#include "engine/core/Engine.h"
#include "engine/rig/Animator.h"
#include "engine/rig/TwoBoneIKConstraint.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"

namespace game {

class MotoController;
class MotoStatus;

class MotoAnimController : public net::NetworkBehaviour {
public:
    engine::Ref<MotoController> motoController;
    engine::Ref<engine::Animator> anim;
    net::NetworkVariable<float> speed{this, "speed", 0.0f};  // m/s along the bike, negative reversing
    engine::Ref<engine::GameObject> chestIK;
    engine::Ref<engine::GameObject> leftFootIK;
    engine::Ref<engine::GameObject> leftFootIdleIK;
    engine::Ref<engine::TwoBoneIKConstraint> leftFoot;
    engine::Ref<engine::TwoBoneIKConstraint> leftFootIdle;
    engine::Ref<MotoStatus> motoStatus;
    engine::Ref<engine::GameObject> characterGeometry;  // the rider's visible body
    engine::Ref<engine::GameObject> externalCharacter;  // optional rider standing off the bike
    bool disable = false;                               // tricks freeze the foot blending

    void Start() override;
    void Update() override;
    // Puts a thrown-off rider back on the bike (owner).
    void Respawn();

    // Whether the rider's rig constraints are stopped (thrown off, pose handed to the ragdoll).
    bool rigPaused() const { return rigPaused_; }

private:
    void SetRiderCollider(bool on);
    bool RagdollHasPose() const;
    void PauseRig(bool pause);

    bool rigPaused_ = false;
    std::vector<engine::Ref<engine::GameObject>> pausedRig_;  // constraint objects this component turned off
};

}  // namespace game
