/*
 * Gives the rig tests a fresh engine, bones placed in world space and a distance check, so
 * constraints are tested through real frames.
 */
#pragma once
// A running engine and helpers for building bone chains in rig tests.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/rig/RigModule.h"

namespace rigtest {

using namespace engine;

// scope refers to engine, so engine must be declared first.
struct RigTest : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};

    Transform* Make(const std::string& name, Vector3 worldPos, Transform* parent = nullptr) {
        Transform* t = GameObject::Create(name, parent)->transform();
        // Set after parenting, so worldPos holds whatever the parent's pose.
        t->setPosition(worldPos);
        return t;
    }
    void Frame() { engine.Frame(1.0f / 60.0f); }
};

inline ::testing::AssertionResult Near(Vector3 a, Vector3 b, float tolerance) {
    float d = (a - b).magnitude();
    if (a.IsFinite() && b.IsFinite() && d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a.ToString() << " is " << d << " m from " << b.ToString();
}

}  // namespace rigtest
