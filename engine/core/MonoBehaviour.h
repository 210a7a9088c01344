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
    virtual void OnCollisionEnter(Collision& collision) {}
    virtual void OnCollisionStay(Collision& collision) {}
    virtual void OnCollisionExit(Collision& collision) {}
    virtual void OnApplicationFocus(bool hasFocus) {}
    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationQuit() {}

    bool started() const { return started_; }

private:
    friend class Engine;
    bool started_ = false;
    bool pendingStart_ = false;
    size_t liveSlot_ = SIZE_MAX;  // index in the engine's update list while live
};

}  // namespace engine
