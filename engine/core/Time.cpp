/*
 * Reads and writes the clock of the current engine, or a local fallback state when there is none.
 * Accessors go through S(), so they follow a change of engine at once. Only realtimeSinceStartup
 * bypasses that state and reads the steady clock.
 */
#include "engine/core/Time.h"

#include <chrono>

#include "engine/core/Engine.h"

namespace engine {
namespace {
TimeState g_fallback;  // used when no engine is current (plain math in tests)
const auto g_start = std::chrono::steady_clock::now();
TimeState& S() {
    Engine* e = Engine::currentOrNull();
    return e ? e->time : g_fallback;
}
}  // namespace

TimeState& Time::state() { return S(); }
float Time::deltaTime() {
    auto& t = S();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return S().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return S().fixedDeltaTime; }
void Time::setFixedDeltaTime(float s) {
    // Zero, negative and NaN steps are ignored and the old step stays, whereas a negative time
    // scale is stored as 0.
    if (s > 0) S().fixedDeltaTime = s;
}
float Time::timeScale() { return S().timeScale; }
void Time::setTimeScale(float s) { S().timeScale = s < 0 ? 0 : s; }
float Time::time() {
    auto& t = S();
    // Within a physics step the clock is that step's time, matching what deltaTime() returns
    // there.
    return static_cast<float>(t.inFixedStep ? t.fixedTime : t.time);
}
float Time::unscaledTime() { return static_cast<float>(S().unscaledTime); }
float Time::fixedTime() { return static_cast<float>(S().fixedTime); }
long Time::frameCount() { return S().frameCount; }
float Time::realtimeSinceStartup() {
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - g_start).count();
}

}  // namespace engine
