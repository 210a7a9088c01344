/*
 * Creates scene objects through the current engine, attaches their components, carries activation
 * changes down the hierarchy and searches the engine's object list. SetActive stores an object's
 * own flag; UpdateActiveInHierarchy combines it with the parent's effective state, tells the
 * engine about each component and then visits the children. The searches read that cached
 * effective state and return only active objects, in list order.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Engine.h"

namespace engine {

GameObject* GameObject::Create(std::string name) { return Engine::current().CreateObject(std::move(name)); }
GameObject* GameObject::Create(std::string name, Transform* parent) {
    return Engine::current().CreateObject(std::move(name), parent);
}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->gameObject_ = this;
    components_.push_back(std::move(c));
    // A remembered null answer for this type would otherwise hide the new component from
    // GetComponent.
    ForgetLookups();
    if (auto* t = dynamic_cast<Transform*>(raw)) transform_ = t;
    engine_->ComponentAttached(raw);
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    UpdateActiveInHierarchy();
}

// Reads the parent's cached state, so a parent must be updated before its children; the recursion
// at the end keeps that order.
void GameObject::UpdateActiveInHierarchy() {
    Transform* p = transform_->parent();
    bool now = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
    if (now == activeInHierarchy_) return;  // nothing below can change either
    activeInHierarchy_ = now;
    {
        if (!now) {
            for (auto& c : components_)
                if (auto* mb = dynamic_cast<MonoBehaviour*>(c.get())) engine_->StopRoutinesOf(mb);
        }
        // Components are visited by index: a callback may add components to this object.
        for (size_t i = 0; i < components_.size(); ++i) {
            // The raw pointer stays good if Awake adds a component and components_ reallocates,
            // since only the owning pointers move.
            Component* c = components_[i].get();
            if (now && !c->awoken_ && !engine_->building()) {
                // Set before the call, so a nested activation cannot run Awake twice; an Awake
                // that throws is not retried either.
                c->awoken_ = true;
                try {
                    c->Awake();
                } catch (const std::exception& e) {
                    Debug::LogError(Str("Exception in Awake of ", name, ": ", e.what()));
                }
            }
            engine_->RefreshEnabled(c);
        }
    }
    for (size_t i = 0; i < transform_->children().size(); ++i)
        transform_->children()[i]->gameObject()->UpdateActiveInHierarchy();
}

static bool NameMatches(const std::string& n, std::string_view want) { return n == want; }

GameObject* GameObject::Find(std::string_view nameOrPath) {
    Engine& e = Engine::current();
    auto slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (auto& go : e.objects())
            if (go->activeInHierarchy() && NameMatches(go->name, nameOrPath)) return go.get();
        return nullptr;
    }
    std::string_view rootName = nameOrPath.substr(0, slash);
    for (auto& go : e.objects()) {
        if (go->transform()->parent() || !NameMatches(go->name, rootName)) continue;
        // For "a/b/c" the root must be named "a" and "b/c" is looked up below it. If that fails,
        // other roots of the same name are tried.
        Transform* t = go->transform()->Find(nameOrPath.substr(slash + 1));
        if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
    }
    return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    for (auto& go : Engine::current().objects())
        if (go->activeInHierarchy() && go->tag == tag) return go.get();
    return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (auto& go : Engine::current().objects())
        if (go->activeInHierarchy() && go->tag == tag) out.push_back(go.get());
    return out;
}

}  // namespace engine
