/*
 * Stores a box as centre and half-size and works out its corners on demand. The growing methods go
 * through the corners and back by SetMinMax, so centre and extents change together.
 */
#pragma once
// An axis-aligned box given by its centre and half-size (extents).
#include "engine/core/Matrix4x4.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size on each axis
    Bounds() = default;
    Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}

    Vector3 size() const { return extents * 2.0f; }
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    void SetMinMax(Vector3 lo, Vector3 hi) {
        center = (lo + hi) * 0.5f;
        extents = (hi - lo) * 0.5f;
    }
    void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(min(), p), Vector3::Max(max(), p)); }
    void Encapsulate(const Bounds& b) {
        SetMinMax(Vector3::Min(min(), b.min()), Vector3::Max(max(), b.max()));
    }
    // The amount is added to the full size, half on each side: a size of 2 expanded by 2 becomes
    // 4.
    void Expand(float amount) { extents += Vector3(amount, amount, amount) * 0.5f; }
    bool Contains(Vector3 p) const {
        Vector3 lo = min(), hi = max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    // The boxes must overlap on all three axes; touching faces count.
    bool Intersects(const Bounds& b) const {
        Vector3 lo = min(), hi = max(), blo = b.min(), bhi = b.max();
        return lo.x <= bhi.x && hi.x >= blo.x && lo.y <= bhi.y && hi.y >= blo.y && lo.z <= bhi.z &&
               hi.z >= blo.z;
    }
    // The box around this box after an affine transform.
    Bounds Transformed(const Matrix4x4& m) const {
        // Absolute matrix entries add up the reach of each old axis along the new one. A quarter
        // turn about z takes extents (2, 1, 3) to (1, 2, 3).
        Bounds out;
        out.center = m.MultiplyPoint3x4(center);
        for (int row = 0; row < 3; ++row)
            out.extents[row] = Mathf::Abs(m(row, 0)) * extents.x + Mathf::Abs(m(row, 1)) * extents.y +
                               Mathf::Abs(m(row, 2)) * extents.z;
        return out;
    }
};

}  // namespace engine
