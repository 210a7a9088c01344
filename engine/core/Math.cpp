/*
 * Implements the heavier maths behind vectors, quaternions, colours, 4x4 matrices and animation
 * curves. Angles are degrees in the public methods and radians inside. Matrices are stored column
 * by column, with the translation in m[12] to m[14], and multiply column vectors. Rotations build
 * on each other: Euler composes AngleAxis results, LookRotation goes through FromBasis or
 * FromToRotation, and RotateTowards combines Angle with SlerpUnclamped. Curves keep their keys
 * sorted by time, which Evaluate needs for its binary search.
 */
#include <cmath>
#include <sstream>

#include "engine/core/AnimationCurve.h"
#include "engine/core/Color.h"
#include "engine/core/Matrix4x4.h"
#include "engine/core/Quaternion.h"
#include "engine/core/Time.h"

namespace engine {

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float maxSpeed) {
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, Time::deltaTime());
}
float Mathf::SmoothDampAngle(float current, float target, float& velocity, float smoothTime, float maxSpeed) {
    return SmoothDampAngle(current, target, velocity, smoothTime, maxSpeed, Time::deltaTime());
}

// Moves `current` towards `target` like a critically damped spring. `velocity` is state carried
// between calls, so the caller must pass the same variable each step.
Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
    // The lower bound keeps the division below finite when smoothTime is zero or negative.
    smoothTime = Mathf::Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Approximates exp(-x) without calling it. With smoothTime 0.2 and deltaTime 0.02, omega is
    // 10, x is 0.2 and e is about 0.819.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vector3 change = current - target;
    Vector3 originalTo = target;
    // Limiting the distance is what limits the speed. The spring then aims at a nearer target,
    // while originalTo keeps the real one for the overshoot test.
    change = ClampMagnitude(change, maxSpeed * smoothTime);
    target = current - change;
    Vector3 temp = (velocity + change * omega) * deltaTime;
    velocity = (velocity - temp * omega) * e;
    Vector3 output = target + (change + temp) * e;
    // A positive dot product means the step went past the real target; the result then lands
    // exactly on it and the velocity becomes zero.
    if (Dot(originalTo - current, output - originalTo) > 0.0f) {
        output = originalTo;
        velocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : zero();
    }
    return output;
}
Vector3 Vector3::SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime,
                            float maxSpeed) {
    return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, Time::deltaTime());
}

std::string Vector3::ToString() const {
    std::ostringstream o;
    o.precision(2);
    o << std::fixed << "(" << x << ", " << y << ", " << z << ")";
    return o.str();
}

// ---- Quaternion ----

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    Vector3 n = axis.normalized();
    // An axis without a direction gives no rotation.
    if (n.sqrMagnitude() == 0.0f) return identity();
    // A quaternion holds the half angle: 90 degrees about up gives roughly (0, 0.707, 0, 0.707).
    float half = degrees * Mathf::Deg2Rad * 0.5f;
    float s = std::sin(half);
    return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quaternion Quaternion::Euler(float x, float y, float z) {
    // z first, then x, then y: q = qy * qx * qz
    return AngleAxis(y, Vector3::up()) * AngleAxis(x, Vector3::right()) * AngleAxis(z, Vector3::forward());
}

// Brings an angle into 0 up to but not including 360. fmod keeps the sign, so -30 stays -30 and
// becomes 330.
static float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, which must become 0.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}

// Undoes Euler by reading the angles from elements of the rotation matrix, each wrapped to 0..360,
// so a pitch of -10 comes back as 350.
Vector3 Quaternion::eulerAngles() const {
    Quaternion q = normalized();
    // Rotation matrix of q; for R = Ry * Rx * Rz: R[1][2] = -sin(x).
    float m12 = 2.0f * (q.y * q.z - q.w * q.x);
    // Rounding can push the value slightly past 1, where asin would return NaN.
    float sx = Mathf::Clamp(-m12, -1.0f, 1.0f);
    float ex, ey, ez;
    // The heading and roll below come from terms scaled by cos(x), which fade to nothing near 90
    // degrees. The limit is reached at a pitch of about 89.74 degrees.
    if (std::fabs(sx) < 0.99999f) {
        ex = std::asin(sx);
        float m02 = 2.0f * (q.x * q.z + q.w * q.y);
        float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
        float m10 = 2.0f * (q.x * q.y + q.w * q.z);
        float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Looking straight up or down: fold the roll into the heading.
        ex = sx > 0 ? Mathf::PI * 0.5f : -Mathf::PI * 0.5f;
        float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
        float m20 = 2.0f * (q.x * q.z - q.w * q.y);
        ey = std::atan2(-m20, m00);
        ez = 0.0f;
    }
    return {Wrap360(ex * Mathf::Rad2Deg), Wrap360(ey * Mathf::Rad2Deg), Wrap360(ez * Mathf::Rad2Deg)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    Quaternion q = normalized();
    // q and -q are the same rotation; choosing w >= 0 keeps the reported angle at 180 degrees or
    // less.
    if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
    degrees = 2.0f * std::acos(Mathf::Clamp(q.w, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    float s = std::sqrt(Mathf::Max(0.0f, 1.0f - q.w * q.w));
    // With almost no rotation the axis is undefined and the division unstable, so right stands in.
    axis = s < 1e-6f ? Vector3::right() : Vector3(q.x / s, q.y / s, q.z / s);
}

Quaternion Quaternion::Normalize(Quaternion q) {
    float m = std::sqrt(Dot(q, q));
    // A quaternion of almost no length has no usable direction and becomes the identity.
    if (m < 1e-12f) return identity();
    return {q.x / m, q.y / m, q.z / m, q.w / m};
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // The absolute value treats q and -q as equal, so the result is the shorter angle, 0 to 180.
    float d = std::fabs(Dot(a.normalized(), b.normalized()));
    // Differences below about 0.16 degrees count as zero, as acos is very sensitive to rounding
    // near 1.
    if (d > 1.0f - 1e-6f) return 0.0f;
    return 2.0f * std::acos(Mathf::Min(d, 1.0f)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    a = a.normalized();
    b = b.normalized();
    float d = Dot(a, b);
    // Flipping one end's sign leaves its rotation unchanged but makes the blend take the shorter
    // way round.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // sin(theta) approaches zero for nearly equal rotations, so the weights would divide by almost
    // nothing; a normalized linear blend is close enough there.
    if (d > 0.9995f) return LerpUnclamped(a, b, t);
    float theta = std::acos(Mathf::Clamp(d, -1.0f, 1.0f));
    float s = std::sin(theta);
    // For rotations 90 degrees apart theta is 45 degrees, and t = 0.5 gives both weights about
    // 0.541.
    float wa = std::sin((1 - t) * theta) / s, wb = std::sin(t * theta) / s;
    return Normalize({a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb});
}

// Blends the components and normalizes, which is cheaper than a slerp but does not turn at a
// constant rate. The inputs are not normalized first.
Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    return Normalize({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t});
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    float angle = Angle(from, to);
    // Avoids dividing by zero, and makes the turn finish exactly on `to` once Angle reports no
    // difference.
    if (angle == 0.0f) return to;
    // With 90 degrees to go and a step of 30, t is 1/3. The cap prevents overshoot; a negative
    // step turns away from `to`.
    return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

// Expects perpendicular unit axes. Each branch takes a square root for one component, with s four
// times that component, and derives the others from it. The branch choice keeps s at 2 or more, so
// the divisions stay accurate. For the identity the trace is 3, s is 4 and w is 1.
static Quaternion FromBasis(Vector3 x, Vector3 y, Vector3 z) {
    // Columns x, y, z of a rotation matrix.
    float m00 = x.x, m01 = y.x, m02 = z.x;
    float m10 = x.y, m11 = y.y, m12 = z.y;
    float m20 = x.z, m21 = y.z, m22 = z.z;
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
    }
    return q.normalized();
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards) {
    Vector3 z = forward.normalized();
    if (z.sqrMagnitude() == 0.0f) return identity();
    // The order of the cross product matters: up times forward gives right in this left-handed
    // system.
    Vector3 x = Vector3::Cross(upwards, z);
    if (x.sqrMagnitude() < 1e-12f) {
        // Forward parallel to up: turn from the forward axis instead.
        return FromToRotation(Vector3::forward(), z);
    }
    x = x.normalized();
    // `upwards` need not be perpendicular to `forward`, so the true up axis is rebuilt from the
    // other two.
    Vector3 y = Vector3::Cross(z, x);
    return FromBasis(x, y, z);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized(), b = to.normalized();
    float d = Vector3::Dot(a, b);
    if (d >= 1.0f - 1e-7f) return identity();
    // For opposite vectors the cross product vanishes and any perpendicular axis serves. Right is
    // tried first, then up in case `a` itself lies along right.
    if (d <= -1.0f + 1e-7f) {
        Vector3 axis = Vector3::Cross(Vector3::right(), a);
        if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
        return AngleAxis(180.0f, axis.normalized());
    }
    Vector3 c = Vector3::Cross(a, b);
    // The cross product carries sin and w carries 1 + cos, which normalize to the half-angle form
    // without trigonometry. At 90 degrees both parts have length 1 and become about 0.707.
    return Normalize({c.x, c.y, c.z, 1.0f + d});
}

// ---- Color ----

Color Color::HSVToRGB(float h, float s, float v) {
    // The hue wraps round and is split into six sectors. Hue 0.5 with s = v = 1 gives sector 3
    // with f = 0, so p = 0, q = 1 and the colour is (0, 1, 1).
    h = Mathf::Repeat(h, 1.0f) * 6.0f;
    // The remainder folds a value of exactly 6 back to sector 0.
    int i = static_cast<int>(std::floor(h)) % 6;
    float f = h - std::floor(h);
    float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return {v, t, p};
        case 1: return {q, v, p};
        case 2: return {p, v, t};
        case 3: return {p, q, v};
        case 4: return {t, p, v};
        default: return {v, p, q};
    }
}

void Color::RGBToHSV(Color c, float& h, float& s, float& v) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    v = mx;
    float d = mx - mn;
    s = mx > 0 ? d / mx : 0;
    // Greys have no hue; 0 is reported, and the divisions by d are avoided.
    if (d <= 0) {
        h = 0;
        return;
    }
    // Adding 6 keeps the hue from going negative: (1, 0, 0.5) gives -0.5 + 6 = 5.5, or about 0.917
    // after the division by 6.
    if (mx == c.r) h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (mx == c.g) h = (c.b - c.r) / d + 2;
    else h = (c.r - c.g) / d + 4;
    h /= 6.0f;
}

// ---- Matrix4x4 ----

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
    Matrix4x4 o;
    // Each column is a scaled axis after rotation, so a point is scaled first, then rotated, then
    // moved by t.
    Vector3 x = r * Vector3(s.x, 0, 0), y = r * Vector3(0, s.y, 0), z = r * Vector3(0, 0, s.z);
    o.m[0] = x.x; o.m[1] = x.y; o.m[2] = x.z; o.m[3] = 0;
    o.m[4] = y.x; o.m[5] = y.y; o.m[6] = y.z; o.m[7] = 0;
    o.m[8] = z.x; o.m[9] = z.y; o.m[10] = z.z; o.m[11] = 0;
    o.m[12] = t.x; o.m[13] = t.y; o.m[14] = t.z; o.m[15] = 1;
    return o;
}

Matrix4x4 Matrix4x4::Perspective(float fovY, float aspect, float n, float f) {
    Matrix4x4 o;
    // The cotangent of half the vertical angle: a fovY of 90 gives 1.
    float t = 1.0f / std::tan(fovY * Mathf::Deg2Rad * 0.5f);
    for (float& v : o.m) v = 0;
    o(0, 0) = t / aspect;
    o(1, 1) = t;
    // View space looks down +z (left-handed); clip z runs -1 at near to 1 at far.
    o(2, 2) = (f + n) / (f - n);
    // With near 1 and far 3 the z row is 2z - 3. At z = 1 that is -1 over w = 1; at z = 3 it is 3
    // over w = 3.
    o(2, 3) = -2.0f * f * n / (f - n);
    // Copies view z into w, so the later division by w makes distant things smaller.
    o(3, 2) = 1.0f;
    return o;
}

// Maps the box to -1..1 on each axis; opposite bounds must differ. Elements not assigned here keep
// the values of a newly constructed matrix.
Matrix4x4 Matrix4x4::Ortho(float l, float r, float b, float t, float n, float f) {
    Matrix4x4 o;
    o(0, 0) = 2.0f / (r - l);
    o(1, 1) = 2.0f / (t - b);
    o(2, 2) = 2.0f / (f - n);
    o(0, 3) = -(r + l) / (r - l);
    o(1, 3) = -(t + b) / (t - b);
    o(2, 3) = -(f + n) / (f - n);
    return o;
}

// The product applies `b` first and this matrix second. A separate result lets either operand be
// the matrix assigned to.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& b) const {
    Matrix4x4 o;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += (*this)(r, k) * b(k, c);
            o(r, c) = s;
        }
    return o;
}

Vector4 Matrix4x4::operator*(Vector4 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w, m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w, m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 p) const {
    Vector4 r = *this * Vector4(p.x, p.y, p.z, 1);
    // A w of zero cannot be divided by, so the point is returned undivided.
    float w = r.w != 0 ? r.w : 1.0f;
    return {r.x / w, r.y / w, r.z / w};
}
// Skips the bottom row and the division by w, so it suits matrices such as TRS results but not
// perspective ones.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}
// Leaves out the translation column, as a direction has no position.
Vector3 Matrix4x4::MultiplyVector(Vector3 v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z, m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

// The length of the longest axis column: a TRS with scale (1, 3, 2) gives 3 whatever its rotation.
// Squares are compared so that one root is enough.
float Matrix4x4::MaxAxisScale() const {
    float sq = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const float* c = m + axis * 4;
        sq = std::fmax(sq, c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }
    return std::sqrt(sq);
}

Matrix4x4 Matrix4x4::transpose() const {
    Matrix4x4 o;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) o(r, c) = (*this)(c, r);
    return o;
}

// Builds the transposed cofactors in `inv`, then divides them by the determinant.
Matrix4x4 Matrix4x4::inverse() const {
    const float* a = m;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
              a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first column, reusing cofactors already computed.
    float det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4x4 o;
    // A nearly singular matrix yields a newly constructed one instead. The limit is absolute, so a
    // uniform scale of 1e-7, with a determinant of 1e-21, also counts as singular.
    if (std::fabs(det) < 1e-20f) return o;
    det = 1.0f / det;
    for (int i = 0; i < 16; ++i) o.m[i] = inv[i] * det;
    return o;
}

// ---- AnimationCurve ----

AnimationCurve::AnimationCurve(std::initializer_list<Keyframe> keys) : AnimationCurve(std::vector<Keyframe>(keys)) {}
AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // The stable sort keeps keys with equal times in the order given.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Using the line's own slope at both inner ends makes the cubic in Evaluate a straight line;
    // equal times fall back to 0 to avoid dividing by zero.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({Keyframe(t0, v0, 0, slope), Keyframe(t1, v1, slope, 0)});
}
AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) { return AnimationCurve({Keyframe(t0, v), Keyframe(t1, v)}); }
AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    // Flat tangents give a slow start and finish: from 0 to 1, a quarter of the way in time yields
    // 0.15625.
    return AnimationCurve({Keyframe(t0, v0, 0, 0), Keyframe(t1, v1, 0, 0)});
}

int AnimationCurve::AddKey(Keyframe k) {
    // Inserts after keys of the same time, keeping the order sorted. The returned index shifts if
    // a later insertion lands at or before it.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), k.time,
                               [](float t, const Keyframe& key) { return t < key.time; });
    it = keys_.insert(it, k);
    return static_cast<int>(it - keys_.begin());
}

void AnimationCurve::SmoothTangents(int index, float) {
    if (index < 0 || index >= length()) return;
    auto& k = keys_[static_cast<size_t>(index)];
    // First and last keys have only one neighbour and stay flat. Others take the slope between
    // their neighbours: (0, 0) and (2, 4) give 2. The second argument is ignored.
    float slope = 0;
    if (index > 0 && index + 1 < length()) {
        const auto& a = keys_[static_cast<size_t>(index - 1)];
        const auto& b = keys_[static_cast<size_t>(index + 1)];
        if (b.time != a.time) slope = (b.value - a.value) / (b.time - a.time);
    }
    k.inTangent = k.outTangent = slope;
}

float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0.0f;
    if (t <= keys_.front().time) return keys_.front().value;
    if (t >= keys_.back().time) return keys_.back().value;
    // Finds the first key later than t. The two range checks above mean that a t between the end
    // times has a key on both sides.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
    const Keyframe& b = *it;
    const Keyframe& a = *(it - 1);
    float dt = b.time - a.time;
    if (dt <= 0) return b.value;
    // An infinite tangent holds the earlier value until the next key is reached.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;  // stepped
    float s = (t - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    // Tangents are per unit of time while s runs 0 to 1, hence the factor dt. At s = 0.5 the
    // weights are 0.5, 0.125, 0.5 and -0.125.
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace engine
