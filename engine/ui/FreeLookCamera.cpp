/*
 * Computes an orbiting camera pose from two input axes and a follow target. UpdateRig advances the
 * axes, takes height and radius from OrbitAt, places the rig and turns it towards its aim. Live
 * picks one rig by priority, then by the stamp that OnEnable hands out.
 */
#include "engine/ui/FreeLookCamera.h"

#include "engine/core/Engine.h"
#include "engine/input/InputModule.h"
#include "engine/ui/UiSystem.h"

namespace engine::ui {

void FreeLookCamera::Awake() {
    engine().module<UiSystem>();
}

namespace {
uint64_t g_stamp = 0;
}

void FreeLookCamera::OnEnable() {
    // Enabling again takes a newer stamp, so that rig wins among equal priorities.
    stamp_ = ++g_stamp;
}

FreeLookCamera::Orbit FreeLookCamera::OrbitAt(float y) const {
    y = Mathf::Clamp01(y);
    const Orbit& top = orbits[0];
    const Orbit& mid = orbits[1];
    const Orbit& bot = orbits[2];
    if (y < 0.5f) {
        // Each half of the axis is stretched to 0..1. With the default orbits, y = 0.25 gives t =
        // 0.5, height 1.45 and radius 2.15.
        float t = y * 2;
        return {Mathf::Lerp(bot.height, mid.height, t), Mathf::Lerp(bot.radius, mid.radius, t)};
    }
    float t = (y - 0.5f) * 2;
    return {Mathf::Lerp(mid.height, top.height, t), Mathf::Lerp(mid.radius, top.radius, t)};
}

void FreeLookCamera::UpdateRig(float dt) {
    auto& in = engine().module<InputModule>();
    auto input = [&](Axis& a) {
        float v = a.inputAxisName.empty() ? a.inputAxisValue : in.GetAxis(a.inputAxisName);
        // At a speed of 300 and full input, a 0.01 s frame adds 3 degrees.
        return (a.invert ? -v : v) * a.maxSpeed * dt;
    };
    xAxis.Value += input(xAxis);
    // Wraps into -180 up to but not including 180: 190 becomes 370, then 10, then -170. Without
    // the finite test a NaN would stay in the angle for good.
    if (Mathf::IsFinite(xAxis.Value))
        xAxis.Value = Mathf::Repeat(xAxis.Value + 180, 360) - 180;
    else
        xAxis.Value = 0;
    yAxis.Value = Mathf::Clamp01(yAxis.Value + input(yAxis));
    if (!Mathf::IsFinite(yAxis.Value)) yAxis.Value = 0.5f;

    Transform* target = follow.get();
    // The axes have still advanced; the reported pose is simply the rig's own transform.
    if (!target) {
        position_ = transform()->position();
        rotation_ = transform()->rotation();
        return;
    }
    Orbit o = OrbitAt(yAxis.Value);
    float heading = xAxis.Value;
    if (bindingMode == BindingMode::LockToTargetWithWorldUp) heading += target->eulerAngles().y;
    Vector3 offset = Quaternion::Euler(0, heading, 0) * Vector3(0, 0, -o.radius);
    // Height is added after the turn, along world up, so a tilted target does not tilt the orbit.
    position_ = target->position() + offset + Vector3(0, o.height, 0);
    Transform* aim = lookAt ? lookAt.get() : target;
    Vector3 dir = aim->position() - position_;
    // Closer than about 0.1 mm there is no usable direction to look along.
    rotation_ = dir.sqrMagnitude() > 1e-8f ? Quaternion::LookRotation(dir) : Quaternion::identity();
    transform()->SetPositionAndRotation(position_, rotation_);
}

FreeLookCamera* FreeLookCamera::Live() {
    FreeLookCamera* best = nullptr;
    for (FreeLookCamera* rig : FindObjectsOfType<FreeLookCamera>()) {
        if (!rig->isActiveAndEnabled()) continue;
        if (!best || rig->priority > best->priority ||
            (rig->priority == best->priority && rig->stamp_ > best->stamp_))
            best = rig;
    }
    return best;
}

}  // namespace engine::ui
