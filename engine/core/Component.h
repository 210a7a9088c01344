#pragma once
// Components live on game objects. Lifecycle hooks are called by the engine in this order:
// Awake, OnEnable, Start, FixedUpdate (each physics step), Update, routines, LateUpdate,
// OnDisable, OnDestroy. Disabled components and components of inactive objects get no calls.
#include <cstddef>
#include <string>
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
