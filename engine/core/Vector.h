/*
 * Supplies the small value types for positions, directions and scales, with arithmetic that
 * returns new values and changes the operand only in the assignment forms, Normalize and the
 * writable index. Lengths build on sqrMagnitude, and the methods that divide by a length first
 * deal with vectors that are too short. Equality is approximate throughout. Angles are in degrees.
 */
#pragma once
// Vectors in a left-handed frame: x right, y up, z forward.
#include <string>

#include "engine/core/Mathf.h"

namespace engine {

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 right() { return {1, 0}; }

    float sqrMagnitude() const { return x * x + y * y; }
    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    Vector2 normalized() const {
        float m = magnitude();
        // Lengths up to 1e-5 give the zero vector, so a result is not always of unit length;
        // callers that need a direction should test for zero.
        return m > 1e-5f ? Vector2(x / m, y / m) : zero();
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) { return Vector2(a.x - b.x, a.y - b.y).magnitude(); }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        // Keeps the result between a and b: t = 1.5 gives b.
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    static Vector2 ClampMagnitude(Vector2 v, float maxLength) {
        float m = v.magnitude();
        // The m > 0 test prevents 0 / 0 for a zero vector when maxLength is negative.
        return m > maxLength && m > 0 ? Vector2(v.x / m * maxLength, v.y / m * maxLength) : v;
    }
    static Vector2 MoveTowards(Vector2 c, Vector2 t, float maxDelta) {
        Vector2 d(t.x - c.x, t.y - c.y);
        float m = d.magnitude();
        // Returning the target itself lets the movement end exactly there, without overshoot or
        // rounding residue.
        if (m <= maxDelta || m == 0.0f) return t;
        // From (0,0) to (3,4) with maxDelta 2 the distance is 5, so the step is (1.2, 1.6). A
        // negative maxDelta moves away from the target.
        return {c.x + d.x / m * maxDelta, c.y + d.y / m * maxDelta};
    }

    Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const { return {x / s, y / s}; }
    Vector2& operator+=(Vector2 o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(Vector2 o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    // Equal when closer than 1e-5, as the usual engines compare vectors.
    bool operator==(Vector2 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    // Defined through ==, so it shares the tolerance. A vector holding NaN is unequal even to
    // itself.
    bool operator!=(Vector2 o) const { return !(*this == o); }
};
// Lets the factor stand on the left, which a member operator cannot offer.
inline Vector2 operator*(float s, Vector2 v) { return v * s; }

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Deliberately usable as an implicit conversion: a Vector2 passed where a Vector3 is expected
    // lies in the plane z = 0.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    // Index 0 is x and 1 is y; any other index reads z, with no range check.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }

    float sqrMagnitude() const { return x * x + y * y + z * z; }
    float magnitude() const { return Mathf::Sqrt(sqrMagnitude()); }
    Vector3 normalized() const {
        float m = magnitude();
        // The same cut-off as in Vector2: too short a vector becomes zero instead of being blown
        // up from rounding noise.
        return m > 1e-5f ? Vector3(x / m, y / m, z / m) : zero();
    }
    void Normalize() { *this = normalized(); }
    bool IsFinite() const { return Mathf::IsFinite(x) && Mathf::IsFinite(y) && Mathf::IsFinite(z); }

    Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(Vector3 o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(Vector3 o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { x /= s; y /= s; z /= s; return *this; }
    // Compares squared distance with the square of 1e-5. Such equality is not transitive: x values
    // 0, 0.8e-5 and 1.6e-5 match their neighbours but not end to end, so it does not suit lookup
    // keys.
    bool operator==(Vector3 o) const { return (*this - o).sqrMagnitude() < 1e-10f; }
    bool operator!=(Vector3 o) const { return !(*this == o); }

    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(Vector3 a, Vector3 b) {
        // Order matters, as swapping a and b flips the sign. Cross(right, up) gives (0, 0, 1),
        // which is forward.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static Vector3 Normalize(Vector3 v) { return v.normalized(); }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static float Magnitude(Vector3 v) { return v.magnitude(); }
    static Vector3 Min(Vector3 a, Vector3 b) {
        // Works per component, so the result can be neither input: (1,5,0) and (2,3,0) give
        // (1,3,0). Together with Max this yields the corners of a box around both points.
        return {Mathf::Min(a.x, b.x), Mathf::Min(a.y, b.y), Mathf::Min(a.z, b.z)};
    }
    static Vector3 Max(Vector3 a, Vector3 b) {
        return {Mathf::Max(a.x, b.x), Mathf::Max(a.y, b.y), Mathf::Max(a.z, b.z)};
    }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return LerpUnclamped(a, b, Mathf::Clamp01(t)); }
    // Values of t outside 0..1 extrapolate: from 0 to 10 with t = 1.5 gives 15.
    static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDelta) {
        Vector3 d = target - current;
        float m = d.magnitude();
        // Also covers current equal to target, where the division below would be 0 / 0.
        if (m <= maxDelta || m == 0.0f) return target;
        return current + d / m * maxDelta;
    }
    static Vector3 ClampMagnitude(Vector3 v, float maxLength) {
        float sq = v.sqrMagnitude();
        // Comparing squares saves the root for vectors already short enough. (3,4,0) with
        // maxLength 2 has 25 > 4 and becomes (1.2, 1.6, 0).
        if (sq > maxLength * maxLength) return v / Mathf::Sqrt(sq) * maxLength;
        return v;
    }
    static Vector3 Project(Vector3 v, Vector3 onNormal) {
        float sq = Dot(onNormal, onNormal);
        if (sq < Mathf::Epsilon) return zero();
        // Dividing by the squared length means onNormal need not be a unit vector: (3,4,0) onto
        // (2,0,0) gives 6 / 4 = 1.5 and so (3,0,0).
        return onNormal * (Dot(v, onNormal) / sq);
    }
    // Removes the part along the normal. With a near-zero normal Project returns zero, so v comes
    // back unchanged.
    static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal) { return v - Project(v, planeNormal); }
    // The normal must have unit length. (1,-1,0) against (0,1,0) has dot -1 and bounces to
    // (1,1,0).
    static Vector3 Reflect(Vector3 dir, Vector3 normal) { return dir - normal * (2.0f * Dot(normal, dir)); }
    // Unsigned angle between two directions, 0..180 degrees.
    static float Angle(Vector3 from, Vector3 to) {
        float denom = Mathf::Sqrt(from.sqrMagnitude() * to.sqrMagnitude());
        // An angle to a zero-length vector is undefined; 0 is returned rather than dividing by
        // zero.
        if (denom < 1e-15f) return 0.0f;
        // Rounding can push the cosine of nearly parallel vectors just past 1, for which acos
        // would return NaN.
        float dot = Mathf::Clamp(Dot(from, to) / denom, -1.0f, 1.0f);
        return std::acos(dot) * Mathf::Rad2Deg;
    }
    // Angle from `from` to `to`, positive when turning clockwise about `axis` (left-handed).
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
        float a = Angle(from, to);
        Vector3 c = Cross(from, to);
        // The cross product points along the axis for a clockwise turn and against it otherwise.
        // From forward to right about up it is (0,1,0), so the angle is +90. Only the sign is
        // used, so the axis need not be normalized.
        float s = Mathf::Sign(axis.x * c.x + axis.y * c.y + axis.z * c.z);
        return a * s;
    }
    // velocity is passed by non-const reference, so give each smoothed value its own variable and
    // keep it between calls.
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                              float maxSpeed, float deltaTime);
    static Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                              float maxSpeed = Mathf::Infinity);

    std::string ToString() const;
};
inline Vector3 operator*(float s, Vector3 v) { return v * s; }

// Plain storage for four floats, without the arithmetic or the tolerant equality of the other two.
struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
};

}  // namespace engine
