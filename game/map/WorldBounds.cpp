/*
 * Tests the local bike against a box in the physics step and moves it back, at rest, once it is
 * outside. FixedUpdate makes the move and starts a countdown, which Update runs down in frame time
 * to hide the notice. The start pose is remembered per bike and serves when no spawn point is set.
 */
#include "game/map/WorldBounds.h"

#include "engine/physics/Rigidbody.h"
#include "engine/ui/Text.h"
#include "game/bike/MotoController.h"
#include "game/player/LocalPlayer.h"

using namespace engine;

namespace game {

void WorldBounds::Start() {
    if (notice) notice->gameObject()->SetActive(false);
}

void WorldBounds::FixedUpdate() {
    MotoController* m = LocalPlayer::Bike().get();
    if (!m || !m->rb) return;
    Transform* t = m->transform();
    // A different bike object records its own start pose when first seen. This comes before the
    // box test, so the fallback pose exists even if that bike is already outside.
    if (!haveStart_ || bike_.get() != m) {
        bike_ = m;
        haveStart_ = true;
        startPosition_ = t->position();
        startHeading_ = t->eulerAngles().y;
    }
    Vector3 at = t->position();
    if (box.Contains(at)) return;

    Vector3 to = startPosition_;
    float heading = startHeading_;
    if (GameObject* s = spawnPoint.get()) {
        to = s->transform()->position();
        // Only the heading is taken, so the spawn point's pitch and roll do not tilt the bike.
        heading = s->transform()->eulerAngles().y;
    }
    Debug::Log(Str("WorldBounds: the local bike left the world at (", at.x, ", ", at.y, ", ", at.z,
                   "); put back on the spawn point"));
    // The wheels, fork and swingarm come along; everything stops, as a bike that falls off the
    // world must not land back with the speed of its fall.
    m->rb->SetPoseCarryingJointed(to, Quaternion::Euler(0, heading, 0));
    for (Rigidbody* body : m->GetComponentsInChildren<Rigidbody>(true)) {
        if (body->isKinematic()) continue;
        body->setVelocity(Vector3::zero());
        body->setAngularVelocity(Vector3::zero());
    }
    ++putBack_;
    // Leaving again while the notice shows restarts its full time.
    noticeLeft_ = noticeSeconds;
    if (notice) {
        notice->text = noticeText;
        notice->gameObject()->SetActive(true);
    }
}

void WorldBounds::Update() {
    if (noticeLeft_ <= 0) return;
    noticeLeft_ -= Time::deltaTime();
    if (noticeLeft_ <= 0 && notice) notice->gameObject()->SetActive(false);
}

}  // namespace game
