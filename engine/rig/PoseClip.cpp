/*
 * Builds, samples and cleans the keyed tracks of a clip. Writers find a bone's track by a linear
 * search on its name and create it on first use. Sampling works on one track and relies on its
 * keys being in time order, which AddKey keeps and Sanitise restores for tracks filled directly.
 */
#include "engine/rig/PoseClip.h"

#include <algorithm>

namespace engine {

namespace {

// The reference points into the vector, so use it before another track is added.
BoneTrack& TrackFor(std::vector<BoneTrack>& tracks, const std::string& bone) {
    for (BoneTrack& t : tracks)
        if (t.bone == bone) return t;
    tracks.push_back({bone, {}});
    return tracks.back();
}

}  // namespace

void PoseClip::SetPose(const std::string& bone, Quaternion localRotation) {
    TrackFor(tracks, bone).keys = {BoneKey{0.0f, localRotation, false, {}}};
}

void PoseClip::SetPose(const std::string& bone, Quaternion localRotation, Vector3 localPosition) {
    TrackFor(tracks, bone).keys = {BoneKey{0.0f, localRotation, true, localPosition}};
}

void PoseClip::AddKey(const std::string& bone, BoneKey key) {
    auto& keys = TrackFor(tracks, bone).keys;
    // A key whose time equals an existing one goes after it, so equal times keep their insertion
    // order.
    auto at = std::upper_bound(keys.begin(), keys.end(), key.time,
                               [](float t, const BoneKey& k) { return t < k.time; });
    keys.insert(at, key);
}

float PoseClip::length() const {
    float len = 0.0f;
    for (const BoneTrack& t : tracks)
        if (!t.keys.empty()) len = std::max(len, t.keys.back().time);
    return len;
}

bool PoseClip::Evaluate(const BoneTrack& track, float time, Sample& out) {
    const auto& keys = track.keys;
    if (keys.empty()) return false;
    size_t next = 0;
    while (next < keys.size() && keys[next].time <= time) ++next;
    const BoneKey& a = keys[next == 0 ? 0 : next - 1];
    const BoneKey& b = keys[next < keys.size() ? next : keys.size() - 1];
    float span = b.time - a.time;
    float t = span > 1e-6f ? Mathf::Clamp01((time - a.time) / span) : 0.0f;
    out.rotation = Quaternion::Slerp(a.rotation, b.rotation, t);
    out.hasPosition = a.hasPosition || b.hasPosition;
    // When just one of the two keys has a position, it is used unblended over the whole span.
    if (a.hasPosition && b.hasPosition)
        out.position = Vector3::Lerp(a.position, b.position, t);
    else
        out.position = a.hasPosition ? a.position : b.position;
    return true;
}

std::string PoseClip::Sanitise() {
    std::string problems;
    for (BoneTrack& track : tracks) {
        size_t before = track.keys.size();
        // Must come before the sort: a NaN time would break the ordering that the comparison has
        // to provide.
        std::erase_if(track.keys, [](const BoneKey& k) {
            return !Mathf::IsFinite(k.time) || k.time < 0 || !k.rotation.IsFinite() ||
                   (k.hasPosition && !k.position.IsFinite());
        });
        if (track.keys.size() != before)
            problems += Str(problems.empty() ? "" : "; ", "bone ", track.bone, ": dropped ",
                            before - track.keys.size(), " bad keys");
        std::stable_sort(track.keys.begin(), track.keys.end(),
                         [](const BoneKey& a, const BoneKey& b) { return a.time < b.time; });
        for (BoneKey& k : track.keys) k.rotation = k.rotation.normalized();
    }
    return problems;
}

}  // namespace engine
