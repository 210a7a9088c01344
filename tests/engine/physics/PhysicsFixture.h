/*
 * Builds a private engine for each test, since gtest constructs a new fixture object every time,
 * and offers helpers that fill its world with shapes. The floors get a collider alone and stay
 * static; the box and sphere helpers add a Rigidbody as well. Simulate() then runs frames until
 * the world's own step counter has advanced far enough, and a Recorder on an object counts the
 * callbacks that arrive during those frames.
 */
#pragma once
// The one fixture of the physics tests: an engine with a physics world, a floor and Simulate().
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Collision.h"
#include "engine/physics/ConfigurableJoint.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine::test {

class PhysicsTest : public ::testing::Test {
protected:
    // Declaration order matters: the scope and the world reference are both initialised from
    // `engine`, and the scope is destroyed before it.
    Engine engine;
    Engine::Scope scope{engine};
    PhysicsWorld& world = engine.module<PhysicsWorld>();

    float dt() const { return engine.time.fixedDeltaTime; }

    // A static box whose top face is the plane y = top (m), `size` m across.
    GameObject* CreateFloor(float size = 200, float top = 0) {
        GameObject* go = engine.CreateObject("Floor");
        go->tag = "Ground";
        // The box is 1 m thick, so its centre lies half a metre below the wanted surface: top = 0
        // puts it at y = -0.5.
        go->transform()->setPosition({0, top - 0.5f, 0});
        go->AddComponent<BoxCollider>()->setSize({size, 1, size});
        return go;
    }
    GameObject* CreateBox(const std::string& name, Vector3 pos, Vector3 size = Vector3::one(), float mass = 1) {
        GameObject* go = engine.CreateObject(name);
        go->transform()->setPosition(pos);
        go->AddComponent<BoxCollider>()->setSize(size);
        go->AddComponent<Rigidbody>()->setMass(mass);
        return go;
    }
    GameObject* CreateSphere(const std::string& name, Vector3 pos, float radius = 0.5f, float mass = 1) {
        GameObject* go = engine.CreateObject(name);
        go->transform()->setPosition(pos);
        go->AddComponent<SphereCollider>()->setRadius(radius);
        go->AddComponent<Rigidbody>()->setMass(mass);
        return go;
    }
    // A static flat triangle mesh of cells x cells squares (2 triangles each), `cell` m wide,
    // centred on the origin at height y.
    GameObject* CreateMeshFloor(int cells, float cell, float y = 0) {
        std::vector<Vector3> v;
        std::vector<int> idx;
        float half = cells * cell * 0.5f;
        for (int i = 0; i <= cells; ++i)
            for (int k = 0; k <= cells; ++k) v.push_back({i * cell - half, y, k * cell - half});
        for (int i = 0; i < cells; ++i)
            for (int k = 0; k < cells; ++k) {
                // Vertices are stored row by row with cells + 1 per row. With cells = 2, square
                // (1, 1) has a = 4, b = 5, c = 7, d = 8. Both triangles are wound so that the
                // cross product of their edges points to +y.
                int a = i * (cells + 1) + k, b = a + 1, c = a + cells + 1, d = c + 1;
                idx.insert(idx.end(), {a, b, c, b, d, c});
            }
        GameObject* go = engine.CreateObject("MeshFloor");
        go->tag = "Ground";
        go->AddComponent<MeshCollider>()->SetMesh(std::move(v), std::move(idx));
        return go;
    }
    // Runs whole frames of one fixed step each until `seconds` of physics have passed.
    void Simulate(float seconds) {
        // Rounding matters because seconds / dt may land just under a whole number; 0.5 s at 0.02
        // s must give 25 steps. The guard ends the loop if the step counter stops advancing.
        long target = world.stepCount() + std::lround(seconds / dt());
        for (int guard = 0; world.stepCount() < target && guard < 1000000; ++guard) engine.Frame(dt());
    }
    void Steps(int n) { Simulate(n * dt()); }
};

// Records the physics callbacks it receives.
class Recorder : public MonoBehaviour {
public:
    int triggerEnters = 0, triggerExits = 0, collisionEnters = 0, collisionStays = 0, collisionExits = 0;
    int triggerEnters2D = 0, triggerExits2D = 0;
    // Enters and exits, 3D and 2D, share this list in order of arrival, so one object passing
    // through a trigger adds its tag twice.
    std::vector<std::string> tags;
    Collision lastEnter;
    void OnTriggerEnter(Collider& other) override {
        ++triggerEnters;
        tags.push_back(other.tag());
    }
    void OnTriggerExit(Collider& other) override {
        ++triggerExits;
        tags.push_back(other.tag());
    }
    void OnCollisionEnter(Collision& c) override {
        ++collisionEnters;
        lastEnter = c;
    }
    void OnCollisionStay(Collision&) override { ++collisionStays; }
    void OnCollisionExit(Collision&) override { ++collisionExits; }
    void OnTriggerEnter2D(Collider2D& other) override {
        ++triggerEnters2D;
        tags.push_back(other.tag());
    }
    void OnTriggerExit2D(Collider2D& other) override {
        ++triggerExits2D;
        tags.push_back(other.tag());
    }
};

inline float AngleBetween(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b); }

}  // namespace engine::test
