/*
 * Packs poses into integers and unpacks them, with no state between calls. Bad input is replaced,
 * not reported: a non-finite axis becomes 0 and an unusable quaternion becomes the identity. The
 * two rotation functions share a bit layout, with the dropped index in the top two bits and the
 * other components in x, y, z, w order at shifts 20, 10 and 0, so they must change together.
 */
#include "net/wire/Quantize.h"

#include <cmath>

namespace net {

namespace {
constexpr float kInvSqrt2 = 0.70710678118654752f;
constexpr uint32_t kComponentMax = 1023;  // 10 bits

int32_t QuantizeAxis(float v) {
    // Clamping would let NaN through, hence this check first. The limit then keeps results within
    // 512,000,000, which fits int32_t; 1.5 m gives 768.
    if (!std::isfinite(v)) return 0;
    if (v > kPositionLimit) v = kPositionLimit;
    if (v < -kPositionLimit) v = -kPositionLimit;
    return static_cast<int32_t>(std::lround(v * kPositionUnitsPerMetre));
}
}  // namespace

QuantizedPosition QuantizePosition(engine::Vector3 p) {
    return {QuantizeAxis(p.x), QuantizeAxis(p.y), QuantizeAxis(p.z)};
}

engine::Vector3 DequantizePosition(QuantizedPosition q) {
    return {q.x / kPositionUnitsPerMetre, q.y / kPositionUnitsPerMetre, q.z / kPositionUnitsPerMetre};
}

uint32_t QuantizeRotation(engine::Quaternion q) {
    float c[4] = {q.x, q.y, q.z, q.w};
    float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
    // The negated comparison catches a NaN length as well.
    if (!(len > 1e-6f) || !std::isfinite(len)) {
        c[0] = c[1] = c[2] = 0;
        c[3] = 1;
        len = 1;
    }
    int largest = 0;
    for (int i = 1; i < 4; ++i)
        if (std::fabs(c[i]) > std::fabs(c[largest])) largest = i;
    float sign = c[largest] < 0 ? -1.0f : 1.0f;
    uint32_t packed = static_cast<uint32_t>(largest) << 30;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        float v = c[i] * sign / len;  // in -1/sqrt(2)..1/sqrt(2)
        // Maps the range onto 0..1: v = 0 gives 0.5, and 511.5 then rounds to 512, which decodes
        // to about 0.0007.
        float t = (v / kInvSqrt2) * 0.5f + 0.5f;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        uint32_t u = static_cast<uint32_t>(std::lround(t * kComponentMax));
        packed |= u << shift;
        shift -= 10;
    }
    return packed;
}

engine::Quaternion DequantizeRotation(uint32_t packed) {
    int largest = static_cast<int>(packed >> 30);
    float c[4];
    float sum = 0;
    int shift = 20;
    for (int i = 0; i < 4; ++i) {
        if (i == largest) continue;
        uint32_t u = (packed >> shift) & kComponentMax;
        shift -= 10;
        float v = (static_cast<float>(u) / kComponentMax - 0.5f) * 2.0f * kInvSqrt2;
        c[i] = v;
        sum += v * v;
    }
    // Three stored values near their limits can have squares summing to as much as 1.5, where the
    // root would be NaN.
    c[largest] = sum < 1.0f ? std::sqrt(1.0f - sum) : 0.0f;
    float len = std::sqrt(sum + c[largest] * c[largest]);
    if (len < 1e-6f) return engine::Quaternion::identity();
    return {c[0] / len, c[1] / len, c[2] / len, c[3] / len};
}

}  // namespace net
