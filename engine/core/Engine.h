#pragma once
// One running game: its objects, scenes, time, routines and the modules (physics, rendering,
// audio, input, networking) that plug into the frame loop. Several engines may live in one
// process (a test runs a host and two clients side by side); the static facades (Time,
// SceneManager, GameObject::Find, ...) act on the current one, which Frame() and Engine::Scope set.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MonoBehaviour.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Template.h"
#include "engine/core/Time.h"

namespace engine {

// A service of the engine with hooks into the frame. Hooks run in ascending `order`.
class Module {
public:
    explicit Module(Engine& e) : engine_(e) {}
    virtual ~Module() = default;
    virtual int order() const { return 0; }
    virtual void BeginFrame() {}         // before Start and the physics steps (input, network receive)
    virtual void FixedStep(float dt) {}  // after every FixedUpdate pass (the physics world steps here)
    virtual void AfterLateUpdate() {}    // after LateUpdate (network send, audio, interface)
    virtual void Render() {}
    virtual void EndFrame() {}        // after deferred destroys and scene loads
    virtual void SceneUnloading() {}  // before the objects of a scene are destroyed
    Engine& engine() const { return engine_; }

private:
    Engine& engine_;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static Engine* currentOrNull();
    // Makes an engine current for a block of code.
    class Scope {
    public:
        explicit Scope(Engine& e);
        ~Scope();

    private:
        Engine* previous_;
    };

    // Runs one frame: time, Start, physics steps, Update, routines, LateUpdate, render, end of frame.
    void Frame(float unscaledDeltaTime);

    TimeState time;

    // Modules are created on first use and destroyed with the engine, after its objects.
    // Each module type has a slot number, so that the many lookups of a frame (every raycast
    // finds the physics world) index a vector instead of hashing the type's name.
    template <class M>
    M& module() {
        const size_t slot = ModuleSlot<M>();
        if (slot < moduleSlots_.size() && moduleSlots_[slot]) return static_cast<M&>(*moduleSlots_[slot]);
        auto it = modules_.find(std::type_index(typeid(M)));
        if (it != modules_.end()) {
            if (it->second) RememberModule(slot, it->second.get());
            return static_cast<M&>(*it->second);
        }
        auto owned = std::make_unique<M>(*this);
        M& ref = *owned;
        AddModule(std::type_index(typeid(M)), std::move(owned));
        RememberModule(slot, &ref);
        return ref;
    }
    template <class M>
    M* findModule() const {
        const size_t slot = ModuleSlot<M>();
        if (slot < moduleSlots_.size()) {
            if (moduleSlots_[slot]) return static_cast<M*>(moduleSlots_[slot]);
            if (moduleAbsent_[slot]) return nullptr;
        }
        auto it = modules_.find(std::type_index(typeid(M)));
        if (it == modules_.end()) {
            RememberModule(slot, nullptr);
            return nullptr;
        }
        M* found = static_cast<M*>(it->second.get());
        if (found) RememberModule(slot, found);
        return found;
    }

    // Objects.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    void Destroy(Object* target, float delaySeconds = 0);
    void DestroyImmediate(Object* target);
    void DontDestroyOnLoad(GameObject* go);
    const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }
    size_t liveBehaviourCount() const { return live_.size(); }

    // Scene-wide searches by component type. Components are kept in lists by their exact type, so
    // a search looks at the types once each and then only at components that match.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        VisitType<T>(includeInactive, [&](T* t) {
            found = t;
            return false;
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        VisitType<T>(includeInactive, [&](T* t) {
            out.push_back(t);
            return true;
        });
        return out;
    }

    // Building object trees: while a build is open, Awake and OnEnable wait; closing the
    // outermost build wakes every object created during it.
    void BeginBuild();
    void EndBuild();
    bool building() const { return buildDepth_ > 0; }

    // Scenes.
    struct SceneEntry {
        int buildIndex;
        std::string name;
        SceneManager::Builder builder;
    };
    void RegisterScene(int buildIndex, std::string name, SceneManager::Builder builder);
    const std::vector<SceneEntry>& scenes() const { return scenes_; }
    void RequestSceneLoad(int buildIndex, std::shared_ptr<AsyncOperation> op = nullptr);
    // Loads a scene right away (the app's first scene, tests); not from inside a frame.
    void LoadSceneNow(int buildIndex);
    const Scene& activeScene() const { return activeScene_; }
    Event<Scene, LoadSceneMode> sceneLoaded;
    // Raised with the scene asked for (its name or build index) when a load is refused because
    // no such scene is registered; the game tells the player.
    Event<const std::string&> sceneLoadFailed;

    // Routines.
    Coroutine StartRoutine(MonoBehaviour* owner, Routine routine);
    void StopRoutine(Coroutine c);
    void StopRoutinesOf(const MonoBehaviour* owner);
    size_t routineCount() const { return routines_.size(); }

    void BroadcastFocus(bool focused);
    void BroadcastQuit();

    // Called by components on state changes.
    void ComponentAttached(Component* c);
    void RefreshEnabled(Component* c);

private:
    friend class GameObject;
    friend class Transform;
    // Calls `fn` for each live component that is a T (on active objects unless asked), until it
    // returns false.
    template <class T, class Fn>
    void VisitType(bool includeInactive, Fn&& fn) const {
        const std::vector<size_t>& lists = ListsOf<T>();
        for (size_t k = 0; k < lists.size(); ++k) {
            const TypeList& list = typeLists_[lists[k]];
            for (Component* c : list.items) {
                if (c->destroyed_ || (!includeInactive && !c->gameObject()->activeInHierarchy())) continue;
                if (!fn(detail::CastTo<T>(c))) return;
            }
        }
    }
    struct TypeList {
        std::type_index type;
        std::vector<Component*> items;
    };
    // Which concrete-type lists hold components that are a T, found once per T and kept: a
    // scene-wide search by type then walks only those lists instead of testing every type.
    struct TypeMatch {
        size_t scanned = 0;           // typeLists_ before this index have been judged
        std::vector<size_t> lists;    // indices of the lists that match, in list order
        std::vector<size_t> unknown;  // lists that were empty when judged (no item to test)
    };
    template <class T>
    const std::vector<size_t>& ListsOf() const {
        TypeMatch& m = typeMatches_[std::type_index(typeid(T))];
        // -1: cannot tell yet (empty list), 0: no, 1: yes.
        auto judge = [this](size_t i) {
            const auto& items = typeLists_[i].items;
            return items.empty() ? -1 : dynamic_cast<T*>(items.front()) ? 1 : 0;
        };
        bool added = false;
        std::erase_if(m.unknown, [&](size_t i) {
            int v = judge(i);
            if (v == 1) m.lists.push_back(i), added = true;
            return v != -1;
        });
        for (; m.scanned < typeLists_.size(); ++m.scanned) {
            int v = judge(m.scanned);
            if (v == 1)
                m.lists.push_back(m.scanned), added = true;
            else if (v == -1)
                m.unknown.push_back(m.scanned);
        }
        if (added) std::sort(m.lists.begin(), m.lists.end());
        return m.lists;
    }
    mutable std::unordered_map<std::type_index, TypeMatch> typeMatches_;
    void IndexComponent(Component* c);
    void UnindexComponent(Component* c);
    std::vector<TypeList> typeLists_;
    std::unordered_map<std::type_index, size_t> typeListIndex_;
    struct RoutineEntry {
        uint64_t id;
        MonoBehaviour* owner;
        Routine::Handle handle;
    };
    struct PendingDestroy {
        std::shared_ptr<ObjectHandle> target;
        double when;  // scaled time
    };

    void AddModule(std::type_index type, std::unique_ptr<Module> m);
    static size_t NextModuleSlot();
    template <class M>
    static size_t ModuleSlot() {
        static const size_t slot = NextModuleSlot();
        return slot;
    }
    // Records a module (or, with null, that there is none of that type) under its slot.
    void RememberModule(size_t slot, Module* m) const;
    void SetEnabledEffective(Component* c, bool on);
    void WakeTree(GameObject* go);
    void RunStarts();
    void RunFixedStep();
    template <class Fn>
    void ForEachLive(Fn&& fn);
    void CompactLive();
    void TickRoutines();
    bool AdvanceRoutine(Routine::Handle h, MonoBehaviour* owner);
    void ArmRoutine(Routine::Handle h, MonoBehaviour* owner);
    void ProcessDestroys();
    void DestroyNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void RemoveObject(GameObject* go);
    void ProcessSceneLoad();
    void ReportException(const char* phase, const Component* c);

    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<MonoBehaviour*> live_;
    bool liveDirty_ = false;
    std::vector<Ref<MonoBehaviour>> pendingStart_;
    std::vector<Ref<Component>> pendingWake_;
    int buildDepth_ = 0;
    std::vector<RoutineEntry> routines_;
    uint64_t nextRoutineId_ = 0;
    std::vector<PendingDestroy> pendingDestroy_;
    std::unordered_map<std::type_index, std::unique_ptr<Module>> modules_;
    std::vector<Module*> moduleOrder_;
    mutable std::vector<Module*> moduleSlots_;   // by ModuleSlot<M>(); null when unknown
    mutable std::vector<uint8_t> moduleAbsent_;  // by slot: known to have no such module
    std::vector<SceneEntry> scenes_;
    Scene activeScene_;
    int pendingSceneLoad_ = -1;
    std::shared_ptr<AsyncOperation> pendingSceneOp_;
    std::vector<std::shared_ptr<AsyncOperation>> asyncOps_;
    int sceneCounter_ = 0;
    bool inFrame_ = false;
};

// Free helpers acting on the current engine.
inline void Destroy(Object* target, float delaySeconds = 0) {
    if (target) Engine::current().Destroy(target, delaySeconds);
}
inline void DontDestroyOnLoad(GameObject* go) {
    Engine::current().DontDestroyOnLoad(go);
}
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return Engine::current().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Engine::current().FindObjectsOfType<T>(includeInactive);
}

}  // namespace engine
