/*
 * Detects when a rider should come off a bike and switches the bike between its ridden and
 * thrown-off states. Each Update runs React, then refreshes the pitch, then runs CrashTest, so a
 * flag the owner raises is acted on in a later Update. React compares dislodged with prevDislodged
 * and so handles a change once. The ragdoll React creates is local to the peer; the two Serve
 * functions manage a separate list of networked ragdolls.
 */
#include "game/rider/MotoStatus.h"

#include "engine/physics/BoxCollider.h"
#include "game/rider/MotoRagdollJointImitation.h"
#include "game/rider/TricksController.h"
#include "engine/physics/SphereCollider.h"
#include "game/bike/MotoController.h"
#include "game/delivery/DeliveryController.h"
#include "net/NetworkManager.h"
#include "net/NetworkObject.h"

using namespace engine;

namespace game {
namespace {
// Ragdolls spawned over the network by SpawnRagdoll, with their owners, across every bike.
std::vector<Ref<net::NetworkObject>>& SpawnedRagdolls() {
    static std::vector<Ref<net::NetworkObject>> list;
    return list;
}
}  // namespace

void MotoStatus::Start() {
    motoController = GetComponent<MotoController>();
    rb = GetComponent<Rigidbody>();
    d = GetComponent<DeliveryController>();
    // The value at start counts as already handled, so React waits for the next change.
    prevDislodged = dislodged.value();
}

void MotoStatus::OnDestroy() {
    // Both objects are created without the bike as parent, so they would outlive it if not
    // destroyed here.
    if (instantiatedRagdoll) Destroy(instantiatedRagdoll.get());
    if (InstantiatedBag) Destroy(InstantiatedBag.get());
}

Routine MotoStatus::MotocontrollerToggle(bool toggle) {
    co_await WaitForSeconds(0.25f);
    // Checked after the wait, since the controller may have gone in the meantime.
    if (motoController) motoController->setEnabled(toggle);
}

void MotoStatus::SetWheelColliders(bool on) {
    if (!motoController || !motoController->motoGeometry.fPhysicsWheel || !motoController->motoGeometry.rPhysicsWheel) {
        Debug::LogError(Str("MotoStatus on ", gameObject()->name, ": the bike has no physics wheels to switch"));
        return;
    }
    for (GameObject* w : {motoController->motoGeometry.fPhysicsWheel.get(), motoController->motoGeometry.rPhysicsWheel.get()}) {
        if (auto* sphere = w->GetComponent<SphereCollider>()) sphere->setEnabled(on);
        else Debug::LogError(Str("MotoStatus on ", gameObject()->name, ": ", w->name, " has no sphere collider"));
    }
}

void MotoStatus::React() {
    if (dislodged.value() == prevDislodged) return;
    if (dislodged.value()) {
        // Thrown off.
        if (inactiveColliders && IsOwner()) {
            // The owner swaps the wheel colliders for the fallen-bike colliders at once; other
            // peers only switch their controller off after the delay.
            SetWheelColliders(false);
            inactiveColliders->SetActive(true);
            if (motoController) motoController->setEnabled(false);
        } else {
            StartCoroutine(MotocontrollerToggle(false));
        }
        if (IsOwner()) {
            // A fallen bike balances about its box collider's centre; the respawn branch puts
            // centerOfMassOffset back.
            auto* box = GetComponent<BoxCollider>();
            if (motoController && motoController->rb && box) motoController->rb->setCenterOfMass(box->center());
            else Debug::LogError(Str("MotoStatus on ", gameObject()->name, ": no body or box collider for the centre of mass"));
        }
        if (ragdollTemplate && motoController)
            instantiatedRagdoll = Instantiate(ragdollTemplate, motoController->transform()->position(),
                                              motoController->transform()->rotation());
        // Must be set before the ragdoll's Start, which finds its bike by this id. Left at 0, it
        // would look for the bike of client 0.
        if (auto* root = instantiatedRagdoll ? instantiatedRagdoll->GetComponent<MotoRagdollJointImitation>() : nullptr) root->OwnerClientId = OwnerClientId();
        if (d && d->isOnDelivery.value() && d->bag) {
            Transform* bag = d->bag->transform();
            d->bag->SetActive(false);
            if (bagTemplate) {
                InstantiatedBag = Instantiate(bagTemplate, bag->position(), bag->rotation());
                // The loose bag starts with the bike's velocity, so it flies on instead of
                // dropping straight down.
                if (auto* body = InstantiatedBag->GetComponent<Rigidbody>(); body && rb) body->setVelocity(rb->velocity());
            }
        }
        // Deselecting the trick puts the rider back in the normal pose on every peer.
        if (IsOwner()) {
            if (!tricks_) tricks_ = GetComponentInChildren<TricksController>(true);
            if (tricks_) tricks_->Active.setValue(-1);
        }
    } else {
        // Back on the bike.
        if (inactiveColliders) {
            SetWheelColliders(true);
            inactiveColliders->SetActive(false);
            if (motoController) motoController->setEnabled(true);
        } else {
            StartCoroutine(MotocontrollerToggle(true));
        }
        if (motoController && motoController->rb) motoController->rb->setCenterOfMass(motoController->centerOfMassOffset);
        else Debug::LogError(Str("MotoStatus on ", gameObject()->name, ": no bike body to restore the centre of mass"));
        if (instantiatedRagdoll) Destroy(instantiatedRagdoll.get());
        instantiatedRagdoll = nullptr;
        safeTime = 5;
        lastSpeed = 0;
        // Forgetting the old rotation keeps the jump back to the respawn pose from being measured
        // as a turn.
        lastV.reset();
        if (d && d->isOnDelivery.value()) {
            if (d->bag) d->bag->SetActive(true);
            if (InstantiatedBag) Destroy(InstantiatedBag.get());
            InstantiatedBag = nullptr;
        }
    }
    prevDislodged = dislodged.value();
}

void MotoStatus::CrashTest() {
    if (!IsOwner() || dislodged.value() || !rb) return;
    float s = rb->velocity().magnitude();
    Quaternion r = transform()->rotation();
    // Speed and rotation are still recorded while the test rests. Otherwise a bike doing 15 m/s
    // when the time runs out would be compared with the lastSpeed of 0 and count as an impact.
    if (safeTime > 0) {
        lastSpeed = s;
        safeTime -= Time::deltaTime();
        lastV = r;
        return;
    }
    // The speed change is per frame, not per second: 20 to 12 m/s between two frames is 8,
    // whatever the frame time. A change of direction at constant speed does not count here.
    if (wheelieAngle > AngleLimit || Mathf::Abs(lastSpeed - s) > impactThreshold) {
        dislodged.setValue(true);
        lastV.reset();
        return;
    }
    lastSpeed = s;
    if (lastV) {
        // A quaternion and its negative are the same rotation, hence Abs; Min keeps rounding from
        // pushing the value outside the domain of acos.
        float dot = Mathf::Min(Mathf::Abs(Quaternion::Dot(*lastV, r)), 1.0f);
        // Turns under about 0.16 degrees count as none, as acos is imprecise near 1. A dot of
        // 0.9999 gives about 1.62 degrees, which over 0.02 s is 81 degrees per second.
        float angle = dot > 0.999999f ? 0.0f : 2.0f * std::acos(dot) * Mathf::Rad2Deg;
        float dt = Time::deltaTime();
        // A zero frame time, as when time is stopped, skips the division.
        if (dt > 0 && angle / dt > angularThreshold) {
            dislodged.setValue(true);
            lastV.reset();
            return;
        }
    }
    lastV = r;
}

void MotoStatus::Update() {
    React();
    wheelieAngle = MotoController::PitchOf(*transform());
    CrashTest();
}

// Instruction 1 takes the bike off its stand and 0 parks it; other values do nothing.
Routine MotoStatus::BikeStand(int instruction) {
    Transform* t = transform();
    if (instruction == 1) {
        float k = 0;
        do {
            k += Time::deltaTime() * 5;
            Vector3 e = t->eulerAngles();
            // Blends from the present rotation, not the starting one, so the roll fades faster
            // than k grows: with steps of 0.1, about 0.9, 0.72, then 0.5 of it is left.
            t->setRotation(Quaternion::Lerp(t->rotation(), Quaternion::Euler(e.x, e.y, 0), k));
            co_await NextFrame{};
        } while (k <= 1);
        if (motoController) motoController->setEnabled(true);
        // Releases the freeze that parking put on, once the bike is upright.
        if (rb) rb->setConstraints(RigidbodyConstraints::None);
    } else if (instruction == 0) {
        float k = 0;
        do {
            k += Time::deltaTime() * 5;
            // The steering is turned while the controller still runs; it is switched off only
            // after the loop, about 0.2 s later.
            if (motoController) motoController->controls.steer = -k;
            co_await NextFrame{};
        } while (k <= 1);
        if (motoController) motoController->setEnabled(false);
        co_await WaitForSeconds(1.0f);
        float l = 0;
        do {
            l += Time::deltaTime() * 5;
            Vector3 e = t->eulerAngles();
            t->setRotation(Quaternion::Euler(e.x, e.y, 5.0f * l));
            co_await NextFrame{};
        } while (l <= 1);
        Vector3 e = t->eulerAngles();
        // The loop ends with l above 1, for example 1.1 and so 5.5 degrees; this sets the exact
        // lean before the body is frozen.
        t->setRotation(Quaternion::Euler(e.x, e.y, 5.0f));
        if (rb) rb->setConstraints(RigidbodyConstraints::FreezeAll);
    }
}

void MotoStatus::ServeSpawnRagdoll(const net::ServerCallParams& p, Vector3 pos, Quaternion rot, int32_t clientID) {
    if (!ragdollTemplate) {
        Debug::LogError(Str("SpawnRagdoll on ", gameObject()->name, ": the bike has no ragdoll template"));
        return;
    }
    GameObject* ragdoll = Instantiate(ragdollTemplate, pos, rot);
    auto* no = ragdoll->GetComponent<net::NetworkObject>();
    if (!no) no = ragdoll->AddComponent<net::NetworkObject>();
    // Owned by this bike's owner, whatever client id the call names.
    if (no->SpawnWithOwnership(OwnerClientId())) SpawnedRagdolls().push_back(no);
}

void MotoStatus::ServeDespawnRagdoll(const net::ServerCallParams& p, int32_t clientID) {
    // Only a player's own ragdolls can be removed by that player.
    if (static_cast<int64_t>(p.senderClientId) != clientID) {
        Debug::LogError(Str("DespawnRagdoll refused: client ", p.senderClientId, " asked for the ragdolls of client ",
                            clientID));
        return;
    }
    auto& list = SpawnedRagdolls();
    for (auto it = list.begin(); it != list.end();) {
        net::NetworkObject* no = it->get();
        // Entries whose object has already gone are dropped in passing, whoever owned them.
        if (!no) {
            it = list.erase(it);
            continue;
        }
        if (static_cast<int32_t>(no->OwnerClientId()) == clientID) {
            no->Despawn(true);
            // erase returns the next entry, so the iterator advances by hand only when an entry is
            // kept.
            it = list.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace game
