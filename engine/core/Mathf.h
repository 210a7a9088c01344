/*
 * Wraps the standard float functions and adds clamping, wrapping, interpolation and smoothing as
 * static helpers. Repeat underlies the angle functions: it wraps a difference into one turn, which
 * is then folded to the short way round. The MoveTowards and SmoothDamp families advance a value
 * by one step per call, and SmoothDamp carries its state in a velocity that the caller must keep
 * between calls.
 */
#pragma once
// Scalar helpers. Angles in degrees unless a name says radians.
#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

struct Mathf {
    static constexpr float PI = 3.14159265358979323846f;
    static constexpr float Deg2Rad = PI / 180.0f;
    static constexpr float Rad2Deg = 180.0f / PI;
    // The smallest positive float, far too small to serve as a tolerance between ordinary values.
    static constexpr float Epsilon = 1.401298e-45f;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();
    static constexpr float NegativeInfinity = -std::numeric_limits<float>::infinity();

    static float Abs(float v) { return std::fabs(v); }
    static int Abs(int v) { return v < 0 ? -v : v; }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static int Min(int a, int b) { return a < b ? a : b; }
    static int Max(int a, int b) { return a > b ? a : b; }
    static float Sqrt(float v) { return std::sqrt(v); }
    // The trigonometric wrappers take and return radians; convert with Deg2Rad and Rad2Deg.
    static float Sin(float r) { return std::sin(r); }
    static float Cos(float r) { return std::cos(r); }
    static float Tan(float r) { return std::tan(r); }
    static float Asin(float v) { return std::asin(v); }
    static float Acos(float v) { return std::acos(v); }
    static float Atan(float v) { return std::atan(v); }
    static float Atan2(float y, float x) { return std::atan2(y, x); }
    static float Pow(float b, float e) { return std::pow(b, e); }
    static float Exp(float v) { return std::exp(v); }
    static float Log(float v) { return std::log(v); }
    static float Log10(float v) { return std::log10(v); }
    static float Floor(float v) { return std::floor(v); }
    static float Ceil(float v) { return std::ceil(v); }
    // Rounds half-way values to the even neighbour, as banker's rounding does.
    static float Round(float v) { return std::nearbyint(v); }
    // 2.5 gives 2 and 3.5 gives 4. The result must fit in an int, as in the next two.
    static int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
    static int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
    static int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }
    // 1 for zero and positive values, -1 for negative ones.
    static float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }

    static float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
    static float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
    static float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
    static float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
    static float InverseLerp(float a, float b, float v) {
        return a != b ? Clamp01((v - a) / (b - a)) : 0.0f;
    }
    static bool Approximately(float a, float b) {
        // The tolerance grows with the inputs, about 0.001 around 1000. The Epsilon term keeps it
        // above zero, so that 0 compares equal to 0 under the strict less-than.
        return Abs(b - a) < Max(0.000001f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
    }
    // Wraps t into [0, length).
    static float Repeat(float t, float length) {
        // Floor, unlike truncation, wraps negatives upward: Repeat(-90, 360) is -90 + 360 = 270.
        // The clamp catches results that rounding pushes out of range.
        return Clamp(t - Floor(t / length) * length, 0.0f, length);
    }
    static float PingPong(float t, float length) {
        // One cycle is up and back: with length 3, t = 4 gives 3 - |4 - 3| = 2.
        t = Repeat(t, length * 2.0f);
        return length - Abs(t - length);
    }
    // Shortest signed difference from `current` to `target`, in -180..180 degrees.
    static float DeltaAngle(float current, float target) {
        // From 350 to 10 the raw difference is -340, which wraps to 20; from 10 to 350 it is 340,
        // which folds to -20.
        float d = Repeat(target - current, 360.0f);
        if (d > 180.0f) d -= 360.0f;
        return d;
    }
    static float LerpAngle(float a, float b, float t) {
        float d = Repeat(b - a, 360.0f);
        if (d > 180.0f) d -= 360.0f;
        // The result is not wrapped: halfway from 350 to 10 is 360.
        return a + d * Clamp01(t);
    }
    static float MoveTowards(float current, float target, float maxDelta) {
        if (Abs(target - current) <= maxDelta) return target;
        // A negative maxDelta moves away from the target.
        return current + Sign(target - current) * maxDelta;
    }
    static float MoveTowardsAngle(float current, float target, float maxDelta) {
        float d = DeltaAngle(current, target);
        // Once within reach it returns `target` as given. Otherwise the value may leave 0..360,
        // since it heads for current + d.
        if (-maxDelta < d && d < maxDelta) return target;
        return MoveTowards(current, current + d, maxDelta);
    }
    static float SmoothStep(float from, float to, float t) {
        t = Clamp01(t);
        // The curve 3t² - 2t³ is flat at both ends; t = 0.25 becomes 0.15625.
        t = -2.0f * t * t * t + 3.0f * t * t;
        return to * t + from * (1.0f - t);
    }
    // Critically damped spring towards `target`; `velocity` carries state between calls.
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                            float maxSpeed, float deltaTime) {
        smoothTime = Max(0.0001f, smoothTime);
        float omega = 2.0f / smoothTime;
        float x = omega * deltaTime;
        float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
        float change = current - target;
        float originalTo = target;
        float maxChange = maxSpeed * smoothTime;
        change = Clamp(change, -maxChange, maxChange);
        target = current - change;
        float temp = (velocity + omega * change) * deltaTime;
        velocity = (velocity - omega * temp) * e;
        float output = target + (change + temp) * e;
        // Detects overshoot: going from 0 to 10, an output of 10.2 makes both sides true, so the
        // value snaps to 10 and velocity becomes zero.
        if ((originalTo - current > 0.0f) == (output > originalTo)) {
            output = originalTo;
            velocity = deltaTime > 0.0f ? (output - originalTo) / deltaTime : 0.0f;
        }
        return output;
    }
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime,
                            float maxSpeed = Infinity);
    // As SmoothDamp, but travels the short way across the 0/360 seam.
    static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                                 float maxSpeed, float deltaTime) {
        // From 350 to 10 the spring aims at 370.
        target = current + DeltaAngle(current, target);
        return SmoothDamp(current, target, velocity, smoothTime, maxSpeed, deltaTime);
    }
    static float SmoothDampAngle(float current, float target, float& velocity, float smoothTime,
                                 float maxSpeed = Infinity);
    static bool IsFinite(float v) { return std::isfinite(v); }
};

}  // namespace engine
