/*
 * Drives the life of game objects, components, routines, modules and scenes, mainly from one Frame
 * call at a time. New components wake at once or, during a build, when the outermost build ends;
 * enabling a behaviour queues it for Start, and started ones join the live list that the update
 * passes walk. Hooks may create, disable or destroy things in the middle of a pass, so passes go
 * by index or over snapshots, and requested destroys and scene loads wait until after rendering.
 * Stopping a routine clears its owner, and the next tick frees it.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <typeinfo>

namespace engine {
namespace {
// One per thread, so engines on different threads do not see each other; within a thread, Scope
// switches between them.
thread_local Engine* t_current = nullptr;

// The module list as it was when taken: a module created during a pass waits for the next one.
// Held on the stack for the usual handful of modules, so a frame allocates nothing for it.
class ModuleSnapshot {
public:
    explicit ModuleSnapshot(const std::vector<Module*>& list) { Take(list); }
    void Take(const std::vector<Module*>& list) {
        size_ = list.size();
        if (size_ <= kInline) {
            std::copy(list.begin(), list.end(), inline_);
            data_ = inline_;
        } else {
            heap_ = list;
            data_ = heap_.data();
        }
    }
    Module* const* begin() const { return data_; }
    Module* const* end() const { return data_ + size_; }

private:
    static constexpr size_t kInline = 32;
    Module* inline_[kInline];
    std::vector<Module*> heap_;
    // Points into this object while the list fits inline, so a copied snapshot would read the
    // original's array.
    Module** data_ = inline_;
    size_t size_ = 0;
};

// Logs a std::exception thrown by a lifecycle hook, so the caller's bookkeeping after the hook
// still happens and other components get their turn. Other exception types pass through.
template <class Fn>
void Guarded(const char* phase, const Component* c, Fn&& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogError(Str("Exception in ", phase, " of ", c && c->gameObject() ? c->gameObject()->name : "?", " (",
                            c ? typeid(*c).name() : "?", "): ", e.what()));
    }
}
}  // namespace

Engine::Engine() {
    if (!t_current) t_current = this;
}

Engine::~Engine() {
    Scope scope(*this);
    // Objects first, so their OnDestroy can still reach the modules (physics world, network).
    while (!objects_.empty()) {
        // Climbing to the root removes a whole tree per round. The loop tests for empty again, so
        // objects created by an OnDestroy go too.
        GameObject* root = objects_.back()->transform()->root()->gameObject();
        DestroyNow(root);
    }
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
    // Modules go in reverse of their update order. The lookup slot is cleared first, so the table
    // holds no pointer to a module that is being destroyed.
    for (auto it = moduleOrder_.rbegin(); it != moduleOrder_.rend(); ++it) {
        std::replace(moduleSlots_.begin(), moduleSlots_.end(), *it, static_cast<Module*>(nullptr));
        for (auto& [type, m] : modules_)
            if (m.get() == *it) m.reset();
    }
    modules_.clear();
    if (t_current == this) t_current = nullptr;
}

Engine& Engine::current() {
    if (!t_current) throw std::logic_error("no engine is current on this thread");
    return *t_current;
}
Engine* Engine::currentOrNull() { return t_current; }

// Scopes nest: each one puts back what was current before it, so they must end in reverse order,
// as stack objects do.
Engine::Scope::Scope(Engine& e) : previous_(t_current) { t_current = &e; }
Engine::Scope::~Scope() { t_current = previous_; }

// Numbers are handed out per process, not per engine, and atomically because engines may live on
// several threads. RememberModule can therefore get a slot beyond its engine's tables, and grows
// them.
size_t Engine::NextModuleSlot() {
    static std::atomic<size_t> next{0};
    return next++;
}

void Engine::RememberModule(size_t slot, Module* m) const {
    if (slot >= moduleSlots_.size()) {
        moduleSlots_.resize(slot + 1, nullptr);
        moduleAbsent_.resize(slot + 1, 0);
    }
    // A null module is recorded as absent, which tells it apart from a slot that was not looked up
    // yet; both hold nullptr.
    moduleSlots_[slot] = m;
    moduleAbsent_[slot] = m ? 0 : 1;
}

void Engine::AddModule(std::type_index type, std::unique_ptr<Module> m) {
    // A module that was looked for and missing may be this one.
    std::fill(moduleAbsent_.begin(), moduleAbsent_.end(), 0);
    Module* raw = m.get();
    modules_.emplace(type, std::move(m));
    moduleOrder_.push_back(raw);
    // The stable sort leaves modules of equal order() in the order they were added.
    std::stable_sort(moduleOrder_.begin(), moduleOrder_.end(),
                     [](Module* a, Module* b) { return a->order() < b->order(); });
}

// ---------------------------------------------------------------- objects

GameObject* Engine::CreateObject(std::string name, Transform* parent) {
    auto go = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = go.get();
    raw->engine_ = this;
    raw->name = std::move(name);
    raw->sceneId_ = activeScene_.handle;
    // Must equal the object's index in objects_, because RemoveObject finds it by this number.
    raw->slot_ = objects_.size();
    objects_.push_back(std::move(go));
    raw->AddComponent<Transform>();
    if (parent) raw->transform()->SetParent(parent, false);
    return raw;
}

// Files the component under its exact dynamic type, so a derived class gets a list of its own.
// typeSlot_ is the index in that list and saves UnindexComponent a search.
void Engine::IndexComponent(Component* c) {
    std::type_index type(typeid(*c));
    auto it = typeListIndex_.find(type);
    size_t index;
    if (it == typeListIndex_.end()) {
        index = typeLists_.size();
        typeLists_.push_back({type, {}});
        typeListIndex_.emplace(type, index);
    } else {
        index = it->second;
    }
    auto& items = typeLists_[index].items;
    c->typeSlot_ = items.size();
    items.push_back(c);
}

void Engine::UnindexComponent(Component* c) {
    auto it = typeListIndex_.find(std::type_index(typeid(*c)));
    if (it == typeListIndex_.end()) return;
    auto& items = typeLists_[it->second].items;
    size_t slot = c->typeSlot_;
    // A component that is no longer at its slot was taken out before, so a second call changes
    // nothing.
    if (slot >= items.size() || items[slot] != c) return;
    // Keep creation order: searches that return the first match stay predictable.
    items.erase(items.begin() + static_cast<long>(slot));
    for (size_t i = slot; i < items.size(); ++i) items[i]->typeSlot_ = i;
}

// During a build the component is just queued, so its Awake runs after the builder has finished
// and can see the whole scene. Otherwise it wakes before this call returns.
void Engine::ComponentAttached(Component* c) {
    IndexComponent(c);
    if (buildDepth_ > 0) {
        pendingWake_.push_back(Ref<Component>(c));
        return;
    }
    if (!c->gameObject()->activeInHierarchy()) return;  // woken when the object becomes active
    c->awoken_ = true;
    Guarded("Awake", c, [&] { c->Awake(); });
    RefreshEnabled(c);
}

// A component is on when it is awake, not destroyed, in an active hierarchy and enabled by its own
// flag. The hooks run on a change alone, so repeated calls have no effect.
void Engine::RefreshEnabled(Component* c) {
    bool should = c->awoken_ && !c->destroyed_ && c->gameObject()->activeInHierarchy() && c->selfEnabled();
    if (should != c->enabledEffective_) SetEnabledEffective(c, should);
}

void Engine::SetEnabledEffective(Component* c, bool on) {
    // Flipped before the hooks, so a RefreshEnabled reached from inside one compares with the new
    // state and does not run the same hook again.
    c->enabledEffective_ = on;
    auto* mb = detail::CastTo<MonoBehaviour>(c);
    if (on) {
        Guarded("OnEnable", c, [&] { c->OnEnable(); });
        if (!c->enabledEffective_) return;  // disabled itself in OnEnable
        if (mb) {
            if (!mb->started_) {
                // Keeps a behaviour that is switched off and on before its Start from being queued
                // twice.
                if (!mb->pendingStart_) {
                    mb->pendingStart_ = true;
                    pendingStart_.push_back(Ref<MonoBehaviour>(mb));
                }
            } else if (mb->liveSlot_ == SIZE_MAX) {
                mb->liveSlot_ = live_.size();
                live_.push_back(mb);
            }
        }
    } else {
        if (mb && mb->liveSlot_ != SIZE_MAX) {
            // Leaves a hole instead of erasing, since ForEachLive may be walking the list by index
            // right now; CompactLive closes it after the pass.
            live_[mb->liveSlot_] = nullptr;
            mb->liveSlot_ = SIZE_MAX;
            liveDirty_ = true;
        }
        Guarded("OnDisable", c, [&] { c->OnDisable(); });
    }
}

void Engine::BeginBuild() { ++buildDepth_; }

void Engine::EndBuild() {
    // A call without a matching BeginBuild is ignored, and of nested builds just the outermost end
    // wakes components.
    if (buildDepth_ == 0) return;
    if (--buildDepth_ > 0) return;
    // Wake in creation order; waking may create more objects, which wake at once.
    std::vector<Ref<Component>> wake;
    // With the queue moved out first, a hook can open a build of its own, which fills a fresh
    // queue.
    wake.swap(pendingWake_);
    for (auto& ref : wake) {
        Component* c = ref.get();
        if (!c || c->awoken_ || c->destroyed_ || !c->gameObject()->activeInHierarchy()) continue;
        c->awoken_ = true;
        Guarded("Awake", c, [&] { c->Awake(); });
        RefreshEnabled(c);
    }
}

void Engine::Destroy(Object* target, float delaySeconds) {
    if (!target) return;
    if (target->destroyRequested_) return;
    // A delayed request leaves the mark unset, so a later request without delay still counts; the
    // older entry then finds its target gone. A delay of 2 requested at time 10 falls due once
    // scaled time reaches 12, and stands still while timeScale is 0.
    if (delaySeconds <= 0) target->destroyRequested_ = true;
    pendingDestroy_.push_back({target->handle(), time.time + std::max(0.0f, delaySeconds)});
}

void Engine::DestroyImmediate(Object* target) {
    if (!target) return;
    if (auto* go = dynamic_cast<GameObject*>(target)) DestroyNow(go);
    else if (auto* c = dynamic_cast<Component*>(target)) DestroyComponentNow(c);
}

void Engine::DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    Transform* root = go->transform()->root();
    if (root != go->transform())
        Debug::LogWarning(Str("DontDestroyOnLoad only works for root objects; keeping the root of ", go->name));
    // Marking the root is enough: LoadSceneNow looks at the root's id, so the children are kept
    // with it.
    root->gameObject()->sceneId_ = -1;
}

void Engine::ProcessDestroys() {
    if (pendingDestroy_.empty()) return;
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (auto& p : pendingDestroy_) (p.when <= time.time ? due : later).push_back(std::move(p));
    // Settled before the hooks run: a Destroy called from an OnDisable or OnDestroy lands in
    // pendingDestroy_ and waits for the next call.
    pendingDestroy_.swap(later);
    for (auto& p : due) {
        Object* o = p.target->ptr;
        if (!o) continue;
        if (auto* go = dynamic_cast<GameObject*>(o)) DestroyNow(go);
        else if (auto* c = dynamic_cast<Component*>(o)) DestroyComponentNow(c);
    }
}

// Lists parents before their children; DestroyNow walks the result forwards to disable and
// backwards to destroy.
static void CollectTree(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    for (Transform* c : go->transform()->children()) CollectTree(c->gameObject(), out);
}

// Works in passes over the tree: stop routines and disable, then OnDestroy with children first,
// then deletion. It deletes nothing itself until the hooks are over, so an OnDestroy can still
// reach the rest of the tree.
void Engine::DestroyNow(GameObject* root) {
    std::vector<GameObject*> tree;
    CollectTree(root, tree);
    for (GameObject* go : tree) {
        for (auto& c : go->components_) {
            if (auto* mb = dynamic_cast<MonoBehaviour*>(c.get())) StopRoutinesOf(mb);
            if (c->enabledEffective_) SetEnabledEffective(c.get(), false);
        }
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) {
        for (auto& c : (*it)->components_) {
            // A component that never woke gets no OnDestroy. The mark is set before the hook, so
            // the hook cannot run twice.
            if (c->awoken_ && !c->destroyed_) {
                c->destroyed_ = true;
                Guarded("OnDestroy", c.get(), [&] { c->OnDestroy(); });
            }
            c->destroyed_ = true;
        }
    }
    // OnDestroy may have reparented or destroyed things; detach what is left.
    if (Transform* p = root->transform()->parent()) std::erase(p->children_, root->transform());
    root->transform()->parent_ = nullptr;
    root->transform()->InvalidateWorld();
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) RemoveObject(*it);
}

void Engine::RemoveObject(GameObject* go) {
    for (auto& c : go->components_) {
        UnindexComponent(c.get());
        c->Invalidate();
    }
    go->Invalidate();
    size_t slot = go->slot_;
    if (slot >= objects_.size() || objects_[slot].get() != go) return;
    // Keeps the object alive until the function returns, because its transform is still touched
    // after the slot is gone.
    std::unique_ptr<GameObject> owned = std::move(objects_[slot]);
    if (slot + 1 != objects_.size()) {
        // Fills the gap with the last object instead of shifting: of five objects, removing slot 1
        // moves the one in slot 4 there. So objects_ does not keep creation order, and slot_ must
        // follow the move.
        objects_[slot] = std::move(objects_.back());
        objects_[slot]->slot_ = slot;
    }
    objects_.pop_back();
    // Children still listed under this transform are deleted by their own RemoveObject call.
    owned->transform_->children_.clear();
}

void Engine::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject();
    if (c == go->transform()) {
        Debug::LogError(Str("Cannot destroy the Transform of ", go->name, "; destroy the object instead"));
        return;
    }
    if (auto* mb = dynamic_cast<MonoBehaviour*>(c)) StopRoutinesOf(mb);
    if (c->enabledEffective_) SetEnabledEffective(c, false);
    if (c->awoken_ && !c->destroyed_) {
        c->destroyed_ = true;
        Guarded("OnDestroy", c, [&] { c->OnDestroy(); });
    }
    c->destroyed_ = true;
    UnindexComponent(c);
    c->Invalidate();
    auto& list = go->components_;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == c) {
            // Erasing the entry deletes the component, so c must not be used from here on.
            list.erase(list.begin() + static_cast<long>(i));
            go->ForgetLookups();
            break;
        }
}

// ---------------------------------------------------------------- frame

template <class Fn>
void Engine::ForEachLive(Fn&& fn) {
    // The size is read anew each turn, so a behaviour that goes live during the pass is appended
    // and still gets this callback.
    for (size_t i = 0; i < live_.size(); ++i) {
        MonoBehaviour* b = live_[i];
        if (!b) continue;
        try {
            fn(b);
        } catch (const std::exception& e) {
            ReportException("a frame callback", b);
        }
    }
    if (liveDirty_) CompactLive();
}

// Rethrows the exception being handled to read its text, so it must be called from inside a catch
// block; with none active, the throw ends the program.
void Engine::ReportException(const char* phase, const Component* c) {
    try {
        throw;
    } catch (const std::exception& e) {
        Debug::LogError(Str("Exception in ", phase, " of ", c && c->gameObject() ? c->gameObject()->name : "?", ": ",
                            e.what()));
    }
}

// Closes the holes in place and keeps the order: [A, hole, B] becomes [A, B], and B's liveSlot_
// goes from 2 to 1.
void Engine::CompactLive() {
    size_t w = 0;
    for (size_t r = 0; r < live_.size(); ++r) {
        if (!live_[r]) continue;
        live_[w] = live_[r];
        live_[w]->liveSlot_ = w;
        ++w;
    }
    live_.resize(w);
    liveDirty_ = false;
}

void Engine::RunStarts() {
    // Behaviours enabled by a Start form the next round and still start in this frame. The cap
    // stops a chain in which each Start creates another; the rest wait for the next frame.
    for (int round = 0; round < 16 && !pendingStart_.empty(); ++round) {
        std::vector<Ref<MonoBehaviour>> batch;
        batch.swap(pendingStart_);
        for (auto& ref : batch) {
            MonoBehaviour* mb = ref.get();
            if (!mb) continue;
            mb->pendingStart_ = false;
            // One disabled since it was queued is dropped here; enabling it again queues it again.
            if (mb->started_ || !mb->enabledEffective_) continue;
            mb->started_ = true;
            Guarded("Start", mb, [&] { mb->Start(); });
            // Start may have switched the behaviour off, or off and on again, which already made
            // it live; the slot test prevents a second entry.
            if (mb->enabledEffective_ && mb->liveSlot_ == SIZE_MAX && !mb->destroyed_) {
                mb->liveSlot_ = live_.size();
                live_.push_back(mb);
            }
        }
    }
}

// Turns scaled frame time into whole steps and carries the remainder: with a step of 0.02 and a
// deltaTime of 0.05, two steps run and 0.01 waits for the next frame.
void Engine::RunFixedStep() {
    const double step = time.fixedDeltaTime;
    if (step <= 0) return;
    time.fixedAccumulator += time.deltaTime;
    int steps = 0;
    // The 1e-7 lets a step run when rounding leaves the sum a hair short. The subtraction can then
    // end just below zero, which the end of the function resets.
    while (time.fixedAccumulator + 1e-7 >= step && steps < time.maxFixedStepsPerFrame) {
        time.fixedAccumulator -= step;
        time.fixedTime += step;
        time.inFixedStep = true;
        // Behaviours go first, so the modules step with what FixedUpdate has just set.
        ForEachLive([](MonoBehaviour* b) { b->FixedUpdate(); });
        ModuleSnapshot modules(moduleOrder_);
        for (Module* m : modules) m->FixedStep(static_cast<float>(step));
        time.inFixedStep = false;
        ++steps;
    }
    // A frame too slow for the cap drops the rest instead of carrying a growing debt.
    if (time.fixedAccumulator >= step) time.fixedAccumulator = std::fmod(time.fixedAccumulator, step);
    if (time.fixedAccumulator < 0) time.fixedAccumulator = 0;
}

// The order matters to the hooks: Start comes before physics, physics before Update, then routines
// and LateUpdate. Destroys follow Render, so an object whose destruction was requested this frame
// is still there to be drawn.
void Engine::Frame(float unscaledDeltaTime) {
    Scope scope(*this);
    inFrame_ = true;
    if (!(unscaledDeltaTime >= 0)) unscaledDeltaTime = 0;  // also catches NaN
    time.frameCount++;
    time.unscaledDeltaTime = unscaledDeltaTime;
    time.unscaledTime += unscaledDeltaTime;
    // Game time is capped and scaled, real time is not: for 0.5 s passed, a maximum of 0.1 and a
    // scale of 0.5, deltaTime is 0.05 while unscaledTime gains 0.5. A negative scale counts as 0.
    time.deltaTime = std::min(unscaledDeltaTime, time.maximumDeltaTime) * std::max(0.0f, time.timeScale);
    time.time += time.deltaTime;

    ModuleSnapshot modules(moduleOrder_);
    for (Module* m : modules) m->BeginFrame();
    RunStarts();
    RunFixedStep();
    ForEachLive([](MonoBehaviour* b) { b->Update(); });
    TickRoutines();
    ForEachLive([](MonoBehaviour* b) { b->LateUpdate(); });
    // Taken again, so a module created by a Start or an Update gets AfterLateUpdate and Render in
    // this frame, though it missed BeginFrame.
    modules.Take(moduleOrder_);
    for (Module* m : modules) m->AfterLateUpdate();
    for (Module* m : modules) m->Render();
    ProcessDestroys();
    ProcessSceneLoad();
    modules.Take(moduleOrder_);
    for (Module* m : modules) m->EndFrame();
    inFrame_ = false;
}

void Engine::BroadcastFocus(bool focused) {
    ForEachLive([focused](MonoBehaviour* b) {
        b->OnApplicationFocus(focused);
        b->OnApplicationPause(!focused);
    });
}

void Engine::BroadcastQuit() {
    ForEachLive([](MonoBehaviour* b) { b->OnApplicationQuit(); });
}

// ---------------------------------------------------------------- routines

Coroutine Engine::StartRoutine(MonoBehaviour* owner, Routine routine) {
    // From here the engine owns the coroutine and has to destroy it.
    Routine::Handle h = routine.release();
    if (!h) return {};
    if (!owner->gameObject()->activeInHierarchy()) {
        Debug::LogError(Str("Cannot start a routine on ", owner->gameObject()->name, ": the object is inactive"));
        h.destroy();
        return {};
    }
    uint64_t id = ++nextRoutineId_;
    // Listed before its first run, so a stop requested from inside finds the entry. Afterwards the
    // entry is looked up by id, as routines started meanwhile may have moved the list.
    routines_.push_back({id, owner, h});
    // Runs to the first wait right away.
    if (AdvanceRoutine(h, owner)) {
        for (auto& r : routines_)
            if (r.id == id) r.owner = nullptr;
    }
    return Coroutine{id};
}

// Just clears the owner, because the routine may be the one running now and a coroutine may be
// destroyed only while suspended. TickRoutines frees it.
void Engine::StopRoutine(Coroutine c) {
    for (auto& r : routines_)
        if (r.id == c.id) r.owner = nullptr;
}

void Engine::StopRoutinesOf(const MonoBehaviour* owner) {
    for (auto& r : routines_)
        if (r.owner == owner) r.owner = nullptr;
}


// Fixes the deadline of the wait a routine has just reached. Waiting on another routine starts
// running that one at once.
void Engine::ArmRoutine(Routine::Handle h, MonoBehaviour* owner) {
    auto& p = h.promise();
    p.deadlineSet = true;
    switch (p.kind) {
        // Reached in frame 10, the wait is over in frame 11, when frameCount exceeds the deadline.
        case Routine::WaitKind::Frame: p.deadline = static_cast<double>(time.frameCount); break;
        case Routine::WaitKind::Scaled: p.deadline = time.time + p.seconds; break;
        case Routine::WaitKind::Realtime: p.deadline = time.unscaledTime + p.seconds; break;
        case Routine::WaitKind::Child:
            if (AdvanceRoutine(p.child, owner)) {
                p.child.destroy();
                p.child = {};
                p.kind = Routine::WaitKind::Frame;  // the caller goes on in the next frame
                p.deadline = static_cast<double>(time.frameCount);
            }
            break;
        default: break;
    }
}

// Resumes a routine whose wait is over. Returns true once the routine has finished.
bool Engine::AdvanceRoutine(Routine::Handle h, MonoBehaviour* owner) {
    auto& p = h.promise();
    // None means there is nothing to wait for, as with a routine that has not run yet, so it is
    // resumed directly.
    if (p.kind != Routine::WaitKind::None) {
        bool ready = false;
        try {
            switch (p.kind) {
                case Routine::WaitKind::Frame: ready = time.frameCount > static_cast<long>(p.deadline); break;
                case Routine::WaitKind::Scaled: ready = time.time >= p.deadline; break;
                case Routine::WaitKind::Realtime: ready = time.unscaledTime >= p.deadline; break;
                case Routine::WaitKind::Until: ready = !p.condition || p.condition(); break;
                case Routine::WaitKind::While: ready = !p.condition || !p.condition(); break;
                case Routine::WaitKind::Child:
                    // A child that fails also counts as finished: its error is logged in its own
                    // call and the parent goes on.
                    ready = AdvanceRoutine(p.child, owner);
                    if (ready) {
                        p.child.destroy();
                        p.child = {};
                    }
                    break;
                default: ready = true;
            }
        } catch (const std::exception& e) {
            Debug::LogError(Str("Exception in a routine's wait on ", owner->gameObject()->name, ": ", e.what()));
            // Counts as finished, so the routine ends without being resumed.
            return true;
        }
        if (!ready) return false;
        // Cleared before resuming, since the routine sets the kind of its next wait while it runs.
        p.kind = Routine::WaitKind::None;
    }
    h.resume();
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            Debug::LogError(Str("Exception in a routine of ", owner->gameObject()->name, ": ", e.what()));
        } catch (...) {
            Debug::LogError(Str("Unknown exception in a routine of ", owner->gameObject()->name));
        }
        return true;
    }
    if (h.done()) return true;
    ArmRoutine(h, owner);
    return false;
}

void Engine::TickRoutines() {
    // Routines started during the pass are visited too; one waiting for the next frame stays put,
    // as frameCount has not moved.
    for (size_t i = 0; i < routines_.size(); ++i) {
        // Copy: starting a routine inside may grow the list.
        RoutineEntry r = routines_[i];
        if (!r.owner || !r.handle) continue;
        if (AdvanceRoutine(r.handle, r.owner)) routines_[i].owner = nullptr;
    }
    // Keep the running ones in order, in place (no allocation in a frame).
    size_t kept = 0;
    for (size_t i = 0; i < routines_.size(); ++i) {
        if (routines_[i].owner) routines_[kept++] = routines_[i];
        else if (routines_[i].handle) routines_[i].handle.destroy();
    }
    routines_.resize(kept);
}

// ---------------------------------------------------------------- scenes

void Engine::RegisterScene(int buildIndex, std::string name, SceneManager::Builder builder) {
    // A known index gets its name and builder replaced, so indexes stay unique.
    for (auto& s : scenes_)
        if (s.buildIndex == buildIndex) {
            s.name = std::move(name);
            s.builder = std::move(builder);
            return;
        }
    scenes_.push_back({buildIndex, std::move(name), std::move(builder)});
}

// Just records the request; ProcessSceneLoad acts on it late in the frame, so the caller's objects
// are not destroyed under it. Of several requests without an operation, the last one wins.
void Engine::RequestSceneLoad(int buildIndex, std::shared_ptr<AsyncOperation> op) {
    bool known = std::any_of(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.buildIndex == buildIndex; });
    if (!known) {
        Debug::LogError(Str("Scene with build index ", buildIndex, " is not registered"));
        sceneLoadFailed.Invoke(std::to_string(buildIndex));
        return;
    }
    if (op) {
        op->sceneIndex_ = buildIndex;
        asyncOps_.push_back(std::move(op));
        return;
    }
    pendingSceneLoad_ = buildIndex;
}

void Engine::ProcessSceneLoad() {
    // Asynchronous loads advance a step per frame and hold at 0.9 until activation is allowed.
    for (auto it = asyncOps_.begin(); it != asyncOps_.end();) {
        auto& op = *it;
        op->framesWaited_++;
        // Goes 0.3, 0.6, 0.9, so activation comes on the third call at the earliest.
        op->progress_ = std::min(0.9f, 0.3f * static_cast<float>(op->framesWaited_));
        // A plain request already pending goes first, and two operations that are ready together
        // load in different frames.
        if (op->progress_ >= 0.9f && op->allowSceneActivation && pendingSceneLoad_ < 0) {
            pendingSceneOp_ = op;
            pendingSceneLoad_ = op->sceneIndex_;
            it = asyncOps_.erase(it);
        } else {
            ++it;
        }
    }
    if (pendingSceneLoad_ < 0) return;
    int index = pendingSceneLoad_;
    // Cleared before loading, so a load requested while the scene is being built is kept for the
    // next call.
    pendingSceneLoad_ = -1;
    LoadSceneNow(index);
    if (pendingSceneOp_) {
        pendingSceneOp_->progress_ = 1.0f;
        pendingSceneOp_->isDone_ = true;
        pendingSceneOp_.reset();
    }
}

void Engine::LoadSceneNow(int buildIndex) {
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.buildIndex == buildIndex; });
    if (it == scenes_.end()) {
        Debug::LogError(Str("Scene with build index ", buildIndex, " is not registered"));
        sceneLoadFailed.Invoke(std::to_string(buildIndex));
        return;
    }
    Scope scope(*this);
    auto modules = moduleOrder_;
    // Modules are told while the old scene's objects still exist.
    for (Module* m : modules) m->SceneUnloading();
    // Destroy every root that is not kept across loads (with its children).
    for (;;) {
        // The search starts over after each removal, because DestroyNow reorders objects_ and its
        // hooks may add or remove objects.
        GameObject* victim = nullptr;
        for (auto& go : objects_) {
            GameObject* root = go->transform()->root()->gameObject();
            if (root->sceneId_ != -1) {
                victim = root;
                break;
            }
        }
        if (!victim) break;
        DestroyNow(victim);
    }
    // Objects kept across the load keep their pending destroys (a networked object that a
    // shutdown during the unload asked to remove); the others are gone already.
    std::erase_if(pendingDestroy_, [](const PendingDestroy& p) { return !p.target || !p.target->ptr; });
    // Set before the builder runs, because CreateObject stamps new objects with this handle.
    activeScene_ = Scene{it->name, it->buildIndex, ++sceneCounter_};
    // A copy, because the builder may call RegisterScene, which can replace or move the stored one
    // while it runs.
    SceneManager::Builder builder = it->builder;
    BeginBuild();
    try {
        if (builder) builder();
    } catch (const std::exception& e) {
        // What was built before the exception stays: it is still woken, and sceneLoaded still
        // fires.
        Debug::LogError(Str("Exception while building scene ", activeScene_.name, ": ", e.what()));
    }
    EndBuild();
    sceneLoaded.Invoke(activeScene_, LoadSceneMode::Single);
}

}  // namespace engine
