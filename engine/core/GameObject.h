#pragma once
// Scene objects: a name, a tag, an active flag, a transform and a list of components.
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace engine {

class GameObject final : public Object {
public:
    // Creates an object in the current engine's active scene, at the origin, with no parent.
    static GameObject* Create(std::string name = "GameObject");
    // Creates an object under `parent`, at the parent's origin.
    static GameObject* Create(std::string name, Transform* parent);

    Transform* transform() const { return transform_; }
    Engine& engine() const { return *engine_; }

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;
    bool CompareTag(std::string_view t) const { return tag == t; }

    bool activeSelf() const { return activeSelf_; }
    // Cached result of activeSelf on this object and its ancestors, so reading it does not walk
    // the tree.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);

    // The scene the object belongs to; -1 for objects kept across scene loads.
    int sceneId() const { return sceneId_; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    // The first component of type T (or derived from it). The last few answers are kept until a
    // component is added or removed, so code that asks every frame does not test every component.
    template <class T>
    T* GetComponent() const {
        const std::type_info* key = &typeid(T);
        for (const Lookup& l : lookups_)
            if (l.type == key && (!l.component || !l.component->destroyed_)) return static_cast<T*>(l.found);
        T* found = nullptr;
        Component* component = nullptr;
        for (auto& c : components_)
            if (auto* t = detail::CastTo<T>(c.get()); t && !c->destroyed_) {
                found = t;
                component = c.get();
                break;
            }
        lookups_[nextLookup_++ % kLookups] = Lookup{key, component, found};
        return found;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = detail::CastTo<T>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->children())
            if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_; t; t = t->parent())
            if (T* c = t->gameObject()->GetComponent<T>()) return c;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Scene-wide searches over active objects of the current engine.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    // Public so that the engine's unique_ptr list can delete objects.
    ~GameObject() override;

private:
    friend class Engine;
    friend class Transform;
    friend class Behaviour;
    GameObject() = default;
    void Attach(std::unique_ptr<Component> c);
    void UpdateActiveInHierarchy();
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto& c : components_)
            if (auto* t = detail::CastTo<T>(c.get()); t && !c->destroyed_) out.push_back(t);
        for (Transform* child : transform_->children())
            child->gameObject()->CollectInChildren<T>(out, includeInactive);
    }

    // Remembered GetComponent answers (null `found`: none of that type); forgotten whenever
    // components_ changes. A remembered component that has since been marked destroyed is looked
    // up again.
    struct Lookup {
        const std::type_info* type = nullptr;
        Component* component = nullptr;
        void* found = nullptr;
    };
    static constexpr unsigned kLookups = 4;
    void ForgetLookups() {
        for (Lookup& l : lookups_) l = Lookup{};
    }

    Engine* engine_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    mutable Lookup lookups_[kLookups];
    mutable unsigned nextLookup_ = 0;
    // Both flags start true, so UpdateActiveInHierarchy changes nothing on a new object until it
    // or its parent is inactive.
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    int sceneId_ = 0;
    size_t slot_ = 0;  // index in the engine's object list
};

// These bodies need the complete GameObject type, so they are defined after it.
template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> std::vector<T*> Component::GetComponents() const { return gameObject_->GetComponents<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

}  // namespace engine
