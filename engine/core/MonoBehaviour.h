#pragma once
// The base of game components: a behaviour that receives the per-frame and per-step calls.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {

class MonoBehaviour : public Behaviour {
public:
    // Runs the routine up to its first wait now; it goes on after Update in later frames. Routines
    // end when the object is deactivated or destroyed.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine c);
    void StopAllCoroutines();

    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnTriggerEnter2D(Collider2D& other) {}
    virtual void OnTriggerExit2D(Collider2D& other) {}
    // The empty collision calls note that this behaviour's class does not take them, so that
    // physics stops building them for it (see ignoredCollisions).
    virtual void OnCollisionEnter(Collision& collision) { Ignore(kCollisionEnter); }
    virtual void OnCollisionStay(Collision& collision) { Ignore(kCollisionStay); }
    virtual void OnCollisionExit(Collision& collision) { Ignore(kCollisionExit); }
    virtual void OnApplicationFocus(bool hasFocus) {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}

    bool started() const { return started_; }

    enum : uint8_t { kCollisionEnter = 1, kCollisionStay = 2, kCollisionExit = 4 };
    // The collision calls (kCollision... bits) found empty on this behaviour so far: a class
    // that overrides one never reaches the empty one, so its bit stays clear.
    uint8_t ignoredCollisions() const { return ignoredCollisions_; }
    // Changes whenever any behaviour finds another of its collision calls empty.
    static uint64_t ignoredCollisionsVersion() { return ignoredClock_; }

private:
    void Ignore(uint8_t kind) {
        if (ignoredCollisions_ & kind) return;
        ignoredCollisions_ |= kind;
        ++ignoredClock_;
    }
    uint8_t ignoredCollisions_ = 0;
    static inline uint64_t ignoredClock_ = 0;
    friend class Engine;
    bool started_ = false;
    bool pendingStart_ = false;
    size_t liveSlot_ = SIZE_MAX;  // index in the engine's update list while live
};

}  // namespace engine
