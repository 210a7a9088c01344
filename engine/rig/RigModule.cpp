#include "engine/rig/RigModule.h"

#include <algorithm>

#include "engine/rig/RigConstraint.h"

namespace engine {

void RigModule::AfterLateUpdate() {
    Evaluate();
}

void RigModule::Evaluate() {
    // A constraint may disable or destroy another while it runs: iterate over a copy of the list
    // (kept between frames, so copying it allocates nothing) and look at each entry's state just
    // before running it.
    running_.assign(constraints_.begin(), constraints_.end());
    for (const Ref<RigConstraint>& ref : running_) {
        RigConstraint* c = ref.get();
        if (!c || c->destroyRequested() || !c->isActiveAndEnabled()) continue;
        c->Evaluate();
    }
    running_.clear();
    std::erase_if(constraints_, [](const Ref<RigConstraint>& r) { return !r; });
}

void RigModule::Register(RigConstraint* c) {
    if (!c) return;
    std::erase_if(constraints_, [](const Ref<RigConstraint>& r) { return !r; });
    for (const auto& r : constraints_)
        if (r.get() == c) return;
    auto at =
        std::upper_bound(constraints_.begin(), constraints_.end(), c->GetInstanceID(),
                         [](int64_t id, const Ref<RigConstraint>& r) { return id < r->GetInstanceID(); });
    constraints_.insert(at, Ref<RigConstraint>(c));
}

void RigModule::Unregister(RigConstraint* c) {
    std::erase_if(constraints_, [c](const Ref<RigConstraint>& r) { return !r || r.get() == c; });
}

}  // namespace engine
