#pragma once
// Plays pose clips on the bones below this object (found by name, this object included, when a
// clip starts) and keeps named triggers. The pose is applied in LateUpdate, before the RigModule evaluates
// the constraints that adjust it. A trigger set with SetTrigger fires `triggered` once, in the next
// LateUpdate, unless ResetTrigger clears it first; the game listens to it (a trick starts a clip,
// plays a sound, ...).
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/rig/PoseClip.h"

namespace engine {

class Animator : public MonoBehaviour {
public:
    float speed = 1.0f;  // playback rate; negative plays backwards
    Event<std::string> triggered;

    // Adds a clip, replacing one of the same name. Bad keys are dropped with a logged error.
    void AddClip(PoseClip clip);
    const PoseClip* FindClip(const std::string& name) const;
    // Starts the named clip from its beginning; an unknown name logs an error and changes nothing.
    bool Play(const std::string& clipName);
    void Stop();

    void SetTrigger(const std::string& name);
    void ResetTrigger(const std::string& name);
    bool GetTrigger(const std::string& name) const;

    const std::string& currentClip() const;
    bool isPlaying() const { return current_ >= 0; }
    float time() const { return time_; }  // s into the current clip

    // Puts the current clip's pose at the current time on the bones now.
    void ApplyPose();

protected:
    void LateUpdate() override;

private:
    void BindBones();

    std::vector<PoseClip> clips_;
    int current_ = -1;
    float time_ = 0.0f;
    std::vector<Ref<Transform>> bones_;  // per track of the current clip
    std::vector<std::string> triggers_;  // set and not yet fired, in the order they were set
};

}  // namespace engine
