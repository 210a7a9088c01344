/*
 * Draws its random values from one process-wide state of four words, so the same seed and the same
 * order of calls repeat the same sequence. InitState fills the words, NextUInt advances them, and
 * the other methods shape its output through value and Range. Until InitState is called, the fixed
 * starting words are used.
 */
#include "engine/core/Random.h"

#include <cmath>

namespace engine {
namespace {
struct State {
    uint32_t s[4] = {123456789u, 362436069u, 521288629u, 88675123u};
} g_state;
}  // namespace

void Random::InitState(uint32_t seed) {
    // Spread the seed over the four words as the usual engines do (a linear congruential walk).
    g_state.s[0] = seed;
    // The + 1 keeps the state from being all zero, which xorshift could never leave: seed 0 gives
    // s[1] = 1.
    g_state.s[1] = g_state.s[0] * 1812433253u + 1u;
    g_state.s[2] = g_state.s[1] * 1812433253u + 1u;
    g_state.s[3] = g_state.s[2] * 1812433253u + 1u;
}

uint32_t Random::NextUInt() {
    uint32_t* s = g_state.s;
    uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3];
}

float Random::value() {
    // 23 random bits over 0..2^23-1 divided by 2^23-1, so both 0 and 1 can come out.
    return static_cast<float>(NextUInt() & 0x7FFFFFu) / static_cast<float>(0x7FFFFFu);
}

float Random::Range(float minInclusive, float maxInclusive) {
    float t = value();
    return minInclusive + (maxInclusive - minInclusive) * t;
}

int Random::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Subtracting in 64 bits avoids signed overflow. Range(3, 7) has span 4, so a draw of 10 gives
    // 3 + 10 % 4 = 5.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return minInclusive + static_cast<int>(NextUInt() % span);
}

Vector3 Random::onUnitSphere() {
    float z = Range(-1.0f, 1.0f);
    float a = Range(0.0f, 2.0f * Mathf::PI);
    float r = std::sqrt(Mathf::Max(0.0f, 1.0f - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}
// Volume grows with the cube of the radius, so the cube root keeps points from crowding the
// centre: 0.125 gives radius 0.5.
Vector3 Random::insideUnitSphere() { return onUnitSphere() * std::cbrt(value()); }
Vector2 Random::insideUnitCircle() {
    float a = Range(0.0f, 2.0f * Mathf::PI);
    // Area grows with the square of the radius, hence the square root: 0.25 gives radius 0.5.
    float r = std::sqrt(value());
    return {r * std::cos(a), r * std::sin(a)};
}
Quaternion Random::rotation() {
    return Quaternion::Normalize({Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f), Range(-1.f, 1.f)});
}

}  // namespace engine
