#pragma once
// Evaluates the rig constraints of one engine after every component's LateUpdate, so animation
// (an Animator, game code posing bones in LateUpdate) is in place before the constraints adjust it.
// Constraints run in the order they were created.
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class RigConstraint;

class RigModule final : public Module {
public:
    using Module::Module;
    // Before the network send (50), audio and rendering, which read the final pose.
    int order() const override { return 40; }
    void AfterLateUpdate() override;

    // Runs every registered, enabled constraint once, in creation order.
    void Evaluate();

    void Register(RigConstraint* c);
    void Unregister(RigConstraint* c);
    size_t constraintCount() const { return constraints_.size(); }

private:
    std::vector<Ref<RigConstraint>> constraints_;  // sorted by instance id (creation order)
    std::vector<Ref<RigConstraint>> running_;      // the copy Evaluate walks
};

}  // namespace engine
