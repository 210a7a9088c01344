/*
 * Each frame writes the stored angle as the y rotation, then advances it for the next frame.
 */
#include "game/camera/RotateInYAxis.h"

#include "engine/core/Mathf.h"

using namespace engine;

namespace game {

void RotateInYAxis::Update() {
    Vector3 e = transform()->eulerAngles();
    transform()->setRotation(Quaternion::Euler(e.x, angle, e.z));
    angle += Time::deltaTime() * rotationsPerSecond * 2.0f * Mathf::PI;
}

}  // namespace game
