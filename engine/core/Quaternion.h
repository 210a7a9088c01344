#pragma once
// Rotations. `a * b` applies b first, then a. Euler angles are degrees applied z, then x, then y;
// eulerAngles() returns each angle in 0..360.
#include "engine/core/Vector.h"

namespace engine {

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    static Quaternion AngleAxis(float degrees, Vector3 axis);
    static Quaternion Euler(float x, float y, float z);
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    // Rotation whose forward is `forward` and whose up is as close to `upwards` as possible.
    static Quaternion LookRotation(Vector3 forward, Vector3 upwards = Vector3::up());
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    static Quaternion Inverse(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }
    static float Dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Angle in degrees between two rotations, 0..180.
    static float Angle(Quaternion a, Quaternion b);
    static Quaternion Normalize(Quaternion q);
    static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return SlerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // Normalised linear blend along the shorter arc.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

    Quaternion normalized() const { return Normalize(*this); }
    Vector3 eulerAngles() const;
    void ToAngleAxis(float& degrees, Vector3& axis) const;
    bool IsFinite() const {
        return Mathf::IsFinite(x) && Mathf::IsFinite(y) && Mathf::IsFinite(z) && Mathf::IsFinite(w);
    }

    Quaternion operator*(Quaternion r) const {
        return {w * r.x + x * r.w + y * r.z - z * r.y, w * r.y + y * r.w + z * r.x - x * r.z,
                w * r.z + z * r.w + x * r.y - y * r.x, w * r.w - x * r.x - y * r.y - z * r.z};
    }
    Vector3 operator*(Vector3 v) const {
        // v' = v + 2w(q×v) + 2 q×(q×v)
        Vector3 q(x, y, z);
        Vector3 t = Vector3::Cross(q, v) * 2.0f;
        return v + t * w + Vector3::Cross(q, t);
    }
    // Same rotation (q and -q are equal).
    bool operator==(Quaternion o) const { return Mathf::Abs(Dot(*this, o)) > 1.0f - 1e-6f; }
    bool operator!=(Quaternion o) const { return !(*this == o); }
};

}  // namespace engine
