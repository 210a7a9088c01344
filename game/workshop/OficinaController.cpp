/*
 * Reacts to the replicated isOnShop flag, differently on the owning peer and on the others. A
 * change arrives through OnChanged: the owner switches canvases, camera, constraints and pose in
 * OwnerModeSwitch, while another peer hides or shows the bike through SetShown. Update copies the
 * owner's flag into OficinaShared::isOnOficina, which the other players' bikes on the same peer
 * watch to hide themselves. FixedUpdate holds the parked bike on its spot. Start gathers the
 * children, body and camera values that the rest relies on.
 */
#include "game/workshop/OficinaController.h"

#include "game/camera/TrocarCamera.h"
#include "game/rider/MotoStatus.h"
#include "game/workshop/OficinaSave.h"
#include "game/workshop/OficinaSystem.h"

using namespace engine;

namespace game {

void OficinaController::Start() {
    categories.clear();
    for (Category* c : GetComponentsInChildren<Category>()) categories.emplace_back(c);
    OficinaShared& shared = engine().module<OficinaShared>();
    if (IsOwner()) shared.Owner = this;
    childs.clear();
    for (Transform* child : transform()->children()) childs.emplace_back(child->gameObject());
    // The handle is kept because the lambda captures this: OnDestroy has to remove it before the
    // object is gone.
    listener_ = isOnShop.OnValueChanged.AddListener([this](bool l, bool c) { OnChanged(l, c); });
    rb = GetComponent<Rigidbody>();
    if (!IsOwner()) {
        // The listener reports changes only, so the value already present is applied by hand; a
        // bike whose owner is inside at this moment starts hidden.
        OnChanged(false, isOnShop.value());
        return;
    }
    Transform* pivot = transform()->Find(kPivoCamera);
    Transform* rig = transform()->Find(kFreeLook);
    shared.pivoCamera = pivot;
    shared.CMFreelook = rig ? rig->gameObject()->GetComponent<ui::FreeLookCamera>() : nullptr;
    if (!pivot || !shared.CMFreelook)
        Debug::LogError(Str(Describe(), ": the bike needs the children \"", kPivoCamera, "\" and \"",
                            kFreeLook, "\" (a free-look rig) for the workshop camera"));
    // The pivot and orbit values are taken before the workshop camera is used, since ResetCamera
    // writes them back.
    if (pivot) shared.realPivoPosition = pivot->localPosition();
    if (shared.CMFreelook) {
        shared.realRadius = shared.CMFreelook->orbits[1].radius;
        shared.realHeight = shared.CMFreelook->orbits[1].height;
    }
    OficinaSave::Restore(bikeId, categories);
}

void OficinaController::OnDestroy() {
    isOnShop.OnValueChanged.RemoveListener(listener_);
    OficinaShared* shared = engine().findModule<OficinaShared>();
    // Only the bike registered as Owner clears the shared state; the end of another player's bike
    // leaves the local player's values alone.
    if (shared && shared->Owner.get() == this) {
        shared->Owner = nullptr;
        shared->isOnOficina = false;
    }
}

void OficinaController::ResetCamera() {
    OficinaShared& shared = OficinaShared::Get();
    if (shared.CMFreelook) {
        shared.CMFreelook->orbits[1].height = shared.realHeight;
        shared.CMFreelook->orbits[1].radius = shared.realRadius;
    }
    if (shared.pivoCamera) shared.pivoCamera->setLocalPosition(shared.realPivoPosition);
}

void OficinaController::OnChanged(bool, bool current) {
    if (IsOwner()) {
        OwnerModeSwitch(current);
        return;
    }
    if (engine().module<OficinaShared>().isOnOficina) return;  // this peer's player sees no other bike anyway
    SetShown(!current);
}

void OficinaController::OwnerModeSwitch(bool current) {
    OficinaSystem* system = OficinaSystem::Instance();
    if (system) {
        if (system->oficinaCanvas) system->oficinaCanvas->SetActive(current);
        if (system->ControllerCanvas) system->ControllerCanvas->SetActive(!current);
    }
    for (auto& c : ControllersCanvas)
        if (c) c->SetActive(!current);
    if (auto* status = GetComponent<MotoStatus>()) {
        // Set in both directions, so the time also covers the first seconds after leaving, when
        // the component is enabled again.
        status->safeTime = kSafeTime;
        status->setEnabled(!current);
    }
    // The workshop camera orbits the bike only while inside.
    OficinaShared& shared = engine().module<OficinaShared>();
    if (shared.CMFreelook) shared.CMFreelook->gameObject()->SetActive(current);

    if (system && system->oficinaPlace && rb) {
        Transform* place = system->oficinaPlace->transform();
        Quaternion rotation = rb->rotation();
        if (current) {
            // Entering at speed: the bike comes to rest first, then stands at the spot facing its way.
            for (Rigidbody* body : GetComponentsInChildren<Rigidbody>(true)) {
                body->setVelocity(Vector3::zero());
                body->setAngularVelocity(Vector3::zero());
            }
            Vector3 e = rotation.eulerAngles();
            // Only the heading comes from the place; the other two angles stay the bike's own.
            // Euler angles (5, 200, 0) at a place facing 90 become (5, 90, 0).
            rotation = Quaternion::Euler(e.x, place->eulerAngles().y, e.z);
        }
        // Runs on leaving as well: the bike then starts from the spot with its rotation unchanged.
        rb->SetPoseCarryingJointed(place->position(), rotation);
        // The solver holds the spot and the heading; the physics step corrects what is left.
        if (current) {
            // Saved before the freeze flags are added, so that leaving can put back the
            // constraints the bike rode with. The Y position and the X and Z rotations are not
            // frozen here, which leaves the suspension room to settle.
            ridingConstraints_ = rb->constraints();
            rb->setConstraints(ridingConstraints_ | RigidbodyConstraints::FreezePositionX |
                               RigidbodyConstraints::FreezePositionZ | RigidbodyConstraints::FreezeRotationY);
        } else {
            rb->setConstraints(ridingConstraints_);
        }
    } else if (current && !system) {
        Debug::LogError(Str(Describe(), ": there is no workshop in this scene"));
    }
    if (!current) {
        ResetCamera();
        for (auto& c : categories)  // the bike leaves with the pieces chosen, not those looked at
            if (c) c->EndPreview();
    }
    if (current)
        if (auto* sw = GetComponentInChildren<TrocarCamera>(true); sw && !sw->isCamera1Active)
            sw->SwitchCamera();
}

void OficinaController::SetShown(bool shown) {
    // Nothing to do when the state already matches. Without this test a second hide would rebuild
    // hiddenChilds_ from children that are already inactive, and the empty list could not bring
    // them back.
    if (shown == !hidden_) return;
    if (!shown) {
        // Hide what is shown now and remember it: children hidden for their own reasons stay hidden.
        hiddenChilds_.clear();
        for (auto& c : childs)
            if (c && c->activeSelf()) {
                c->SetActive(false);
                hiddenChilds_.push_back(c);
            }
    } else {
        for (auto& c : hiddenChilds_)
            if (c) c->SetActive(true);
        hiddenChilds_.clear();
    }
    // The body's own collider goes with the children: a hidden bike is not an obstacle.
    if (rb) rb->setDetectCollisions(shown);
    hidden_ = !shown;
}

void OficinaController::Update() {
    OficinaShared& shared = engine().module<OficinaShared>();
    if (IsOwner()) {
        shared.isOnOficina = isOnShop.value();
    } else if (shared.isOnOficina != last) {
        // Reached only in the frame after the local player's state changed. On leaving, a bike
        // whose own owner is still inside stays hidden until its flag changes.
        if (shared.isOnOficina)
            SetShown(false);
        else if (!isOnShop.value())
            SetShown(true);
    }
    last = shared.isOnOficina;
}

void OficinaController::FixedUpdate() {
    if (IsOwner() && isOnShop.value()) Pin();
}

void OficinaController::Pin() {
    OficinaSystem* system = OficinaSystem::Instance();
    if (!rb || !system || !system->oficinaPlace) return;
    Transform* place = system->oficinaPlace->transform();
    for (Rigidbody* body : GetComponentsInChildren<Rigidbody>()) {
        Vector3 v = body->velocity();
        // Vertical speed and the X and Z spin survive so the suspension can work; drift along the
        // ground and turning are removed from each body, not just the main one.
        body->setVelocity({0, v.y, 0});
        Vector3 w = body->angularVelocity();
        body->setAngularVelocity({w.x, 0, w.z});
    }
    Vector3 e = rb->rotation().eulerAngles();
    Vector3 at = rb->position();
    Vector3 spot = place->position();
    // Height and tilt come from the body, the rest from the place: a body at (3.2, 0.6, -1) with
    // the spot at (3, 0, -1) goes to (3, 0.6, -1).
    rb->SetPoseCarryingJointed({spot.x, at.y, spot.z}, Quaternion::Euler(e.x, place->eulerAngles().y, e.z));
}

}  // namespace game
