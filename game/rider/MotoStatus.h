#pragma once
// Whether the rider is on the bike. The owner throws the rider off when the bike pitches past its
// limit, changes speed too fast (an impact) or turns too fast, by setting the replicated flag
// `dislodged`; every peer reacts to the flag itself: the bike controller goes off, the bike falls
// as a plain body, a local ragdoll takes the rider's place and a carried bag drops. Respawning
// clears the flag and every peer restores the bike; the crash test then rests for 5 s.
// Also parks the bike on its stand and takes it off again.
#include <optional>

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"
#include "net/NetworkBehaviour.h"
#include "net/NetworkVariable.h"
#include "net/ServerCall.h"

namespace game {

class MotoController;
class DeliveryController;
class TricksController;

class MotoStatus : public net::NetworkBehaviour {
public:
    bool onBike = true;  // the rider starts on the bike
    net::NetworkVariable<bool> dislodged{this, "dislodged", false};
    float impactThreshold = 0;   // m/s, largest speed change between two frames
    float angularThreshold = 0;  // degrees per second, largest turn rate between two frames
    engine::Template ragdollTemplate;
    engine::Ref<engine::GameObject> instantiatedRagdoll;
    bool prevDislodged = false;
    engine::Ref<engine::GameObject> inactiveColliders;  // shown while the wheels' colliders are off
    engine::Ref<MotoController> motoController;
    engine::Template bagTemplate;
    engine::Ref<engine::GameObject> InstantiatedBag;
    engine::Ref<engine::Rigidbody> rb;
    float lastSpeed = 0;                          // m/s
    std::optional<engine::Quaternion> lastV;      // rotation of the previous frame
    float safeTime = 0;                           // s left with the crash test resting
    float AngleLimit = 87;                        // degrees of pitch
    float wheelieAngle = 0;                       // degrees, pitch magnitude 0..90
    engine::Ref<DeliveryController> d;

    // Server-bound calls, in registration order.
    net::ServerCall<engine::Vector3, engine::Quaternion, int32_t> SpawnRagdoll{
        this, 1471296173u, "SpawnRagdoll",
        [this](const net::ServerCallParams& p, engine::Vector3 pos, engine::Quaternion rot, int32_t clientID) {
            ServeSpawnRagdoll(p, pos, rot, clientID);
        }};
    net::ServerCall<int32_t> DespawnRagdoll{
        this, 2889315425u, "DespawnRagdoll",
        [this](const net::ServerCallParams& p, int32_t clientID) { ServeDespawnRagdoll(p, clientID); }};

    engine::Routine MotocontrollerToggle(bool toggle);
    engine::Routine BikeStand(int instruction);

    void Start() override;
    void Update() override;
    void OnDestroy() override;


private:
    void React();
    void CrashTest();
    void ServeSpawnRagdoll(const net::ServerCallParams& p, engine::Vector3 pos, engine::Quaternion rot, int32_t clientID);
    void ServeDespawnRagdoll(const net::ServerCallParams& p, int32_t clientID);
    void SetWheelColliders(bool on);

    // The trick controller below the bike, looked up on the first throw (the bike's hierarchy,
    // rider included, is large) and again only if it has gone.
    engine::Ref<TricksController> tricks_;
};

}  // namespace game
