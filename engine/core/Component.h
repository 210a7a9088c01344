#pragma once
// Components live on game objects. Lifecycle hooks are called by the engine in this order:
// Awake, OnEnable, Start, FixedUpdate (each physics step), Update, routines, LateUpdate,
// OnDisable, OnDestroy. Disabled components and components of inactive objects get no calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class GameObject;
class Transform;
class Engine;
class Collider;
class Collider2D;
struct Collision;

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& t) const;
    Engine& engine() const;

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    bool awoken() const { return awoken_; }

protected:
    friend class GameObject;
    friend class Engine;
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Whether this component counts as switched on by its own flag (behaviours can be disabled).
    virtual bool selfEnabled() const { return true; }

private:
    GameObject* gameObject_ = nullptr;
    bool awoken_ = false;
    bool enabledEffective_ = false;  // OnEnable called and OnDisable not since
    bool destroyed_ = false;         // OnDestroy has run
    size_t typeSlot_ = 0;            // index in the engine's list of components of its type
};

namespace detail {

// dynamic_cast<T*>(c) with its answer kept per concrete type. A cast that fails walks the class
// tree and compares type names, and a search over many objects (a skeleton's bones, a whole
// ragdoll) repeats the same few failures; whether a concrete type is a T never changes. Each T
// keeps a small direct-mapped table per thread; a slot taken by another type is asked again.
template <class T>
T* CastTo(Component* c) {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
        return c;
    } else {
        struct Seen {
            const std::type_info* type[64] = {};
            bool yes[64] = {};
        };
        thread_local Seen seen;
        const std::type_info* type = &typeid(*c);
        const size_t slot = (reinterpret_cast<uintptr_t>(type) >> 4) * 0x9E3779B97F4A7C15ull >> 58;
        if (seen.type[slot] != type) {
            seen.type[slot] = type;
            seen.yes[slot] = dynamic_cast<T*>(c) != nullptr;
        }
        if (!seen.yes[slot]) return nullptr;
        // A component class reaches Component along one non-virtual path, so the pointer can be
        // adjusted statically; other targets (an interface) still need the dynamic cast.
        if constexpr (requires(Component* p) { static_cast<T*>(p); }) return static_cast<T*>(c);
        else return dynamic_cast<T*>(c);
    }
}

}  // namespace detail

// A component that can be switched on and off on its own.
class Behaviour : public Component {
public:
    bool enabled() const { return enabled_; }
    void setEnabled(bool value);
    bool isActiveAndEnabled() const;

protected:
    bool selfEnabled() const override { return enabled_; }

private:
    bool enabled_ = true;
};

}  // namespace engine
