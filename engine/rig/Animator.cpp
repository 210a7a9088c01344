/*
 * Plays one pose clip at a time on a bone hierarchy and delivers named triggers. Play picks a clip
 * by index and BindBones resolves its tracks to transforms once, so that ApplyPose can walk tracks
 * and bones side by side. LateUpdate fires the waiting triggers, poses the bones at the current
 * time, and then advances the time for the next frame.
 */
#include "engine/rig/Animator.h"

#include <algorithm>

namespace engine {

void Animator::AddClip(PoseClip clip) {
    std::string problems = clip.Sanitise();
    if (!problems.empty()) Debug::LogError(Str(name(), ": clip ", clip.name, ": ", problems));
    for (size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].name != clip.name) continue;
        clips_[i] = std::move(clip);
        // The new clip may have other tracks, so the bones are looked up again; the playback time
        // is kept.
        if (static_cast<int>(i) == current_) BindBones();
        return;
    }
    clips_.push_back(std::move(clip));
}

// The pointer leads into clips_, so a later AddClip that grows the vector can leave it dangling.
const PoseClip* Animator::FindClip(const std::string& clipName) const {
    for (const PoseClip& c : clips_)
        if (c.name == clipName) return &c;
    return nullptr;
}

bool Animator::Play(const std::string& clipName) {
    for (size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].name != clipName) continue;
        current_ = static_cast<int>(i);
        // Backward playback starts at the end; from 0, a clip that does not loop would be clamped
        // there and stand still.
        time_ = speed < 0 ? clips_[i].length() : 0.0f;
        BindBones();
        return true;
    }
    Debug::LogError(Str(name(), ": no clip named \"", clipName, "\""));
    return false;
}

void Animator::Stop() {
    current_ = -1;
    time_ = 0.0f;
    bones_.clear();
}

void Animator::SetTrigger(const std::string& trigger) {
    // A name already waiting is not added again, so setting it twice before LateUpdate fires it
    // once.
    if (!GetTrigger(trigger)) triggers_.push_back(trigger);
}

void Animator::ResetTrigger(const std::string& trigger) {
    std::erase(triggers_, trigger);
}

bool Animator::GetTrigger(const std::string& trigger) const {
    return std::find(triggers_.begin(), triggers_.end(), trigger) != triggers_.end();
}

const std::string& Animator::currentClip() const {
    static const std::string none;
    return current_ >= 0 ? clips_[current_].name : none;
}

void Animator::BindBones() {
    bones_.clear();
    if (current_ < 0) return;
    std::vector<std::string> missing;
    for (const BoneTrack& track : clips_[current_].tracks) {
        Transform* bone = gameObject()->name == track.bone ? transform() : transform()->FindDeep(track.bone);
        if (!bone) missing.push_back(track.bone);
        // Missing bones are stored too, as null, to keep bones_[i] paired with tracks[i];
        // ApplyPose skips them.
        bones_.emplace_back(bone);
    }
    if (!missing.empty()) {
        std::string list;
        for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
        Debug::LogError(
            Str(name(), ": clip ", clips_[current_].name, " names bones that are not here: ", list));
    }
}

void Animator::ApplyPose() {
    if (current_ < 0) return;
    const PoseClip& clip = clips_[current_];
    for (size_t i = 0; i < clip.tracks.size() && i < bones_.size(); ++i) {
        Transform* bone = bones_[i].get();
        PoseClip::Sample s;
        if (!bone || !PoseClip::Evaluate(clip.tracks[i], time_, s)) continue;
        if (s.hasPosition)
            bone->SetLocalPositionAndRotation(s.position, s.rotation);
        else
            bone->setLocalRotation(s.rotation);
    }
}

void Animator::LateUpdate() {
    // Fire the triggers set since the last frame; a listener may set new ones for the next frame
    // or start a clip, which then shows this frame.
    if (!triggers_.empty()) {
        std::vector<std::string> fire;
        // Swapping first means listeners can call SetTrigger without disturbing this loop. A
        // ResetTrigger from a listener no longer stops names already taken into fire.
        fire.swap(triggers_);
        for (const std::string& t : fire) triggered.Invoke(t);
    }
    // Tested after the triggers, since a listener may have called Play or Stop.
    if (current_ < 0) return;
    ApplyPose();
    float length = clips_[current_].length();
    float step = Time::deltaTime() * (Mathf::IsFinite(speed) ? speed : 0.0f);
    time_ += step;
    // With length 2, time 1.9 and step 0.2, a looping clip goes on at 0.1. One that does not loop
    // holds at 2 and still counts as playing until Stop.
    if (clips_[current_].loop && length > 0)
        time_ = Mathf::Repeat(time_, length);
    else
        time_ = Mathf::Clamp(time_, 0.0f, length);
}

}  // namespace engine
