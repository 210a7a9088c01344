#pragma once
// Game time of the current engine. Inside FixedUpdate, deltaTime() is the fixed step.

namespace engine {

struct TimeState {
    float deltaTime = 0;            // s, scaled, capped by maximumDeltaTime
    float unscaledDeltaTime = 0;    // s
    float fixedDeltaTime = 0.02f;   // s, the physics step
    float timeScale = 1;            // 0 stops physics steps and scaled waits
    float maximumDeltaTime = 1.0f / 3.0f;  // s, longest frame counted
    int maxFixedStepsPerFrame = 8;  // steps beyond this are dropped, so a slow frame cannot spiral
    double time = 0;                // s, scaled time at the start of this frame
    double unscaledTime = 0;        // s
    double fixedTime = 0;           // s, time of the latest physics step
    double fixedAccumulator = 0;    // s, scaled time not yet stepped
    long frameCount = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;       // frames per second the windowed loop aims for; -1 as fast as vsync
};

struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static void setFixedDeltaTime(float s);
    static float timeScale();
    static void setTimeScale(float s);
    static float time();
    static float unscaledTime();
    static float fixedTime();
    static float realtimeSinceStartup();
    static long frameCount();
    static TimeState& state();
};

}  // namespace engine
