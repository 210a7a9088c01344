#pragma once
// A pose clip: local rotations (and optionally positions) of bones, by bone name, keyed over time
// and interpolated linearly. A clip with one key per bone is a still pose.
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

struct BoneKey {
    float time = 0.0f;  // s from the clip's start
    Quaternion rotation;
    bool hasPosition = false;
    Vector3 position;  // m, local to the bone's parent
};

struct BoneTrack {
    std::string bone;
    std::vector<BoneKey> keys;  // in time order
};

struct PoseClip {
    std::string name;
    bool loop = false;
    std::vector<BoneTrack> tracks;

    // A still pose: one key per bone.
    void SetPose(const std::string& bone, Quaternion localRotation);
    void SetPose(const std::string& bone, Quaternion localRotation, Vector3 localPosition);
    void AddKey(const std::string& bone, BoneKey key);

    // s: the time of the last key.
    float length() const;

    struct Sample {
        Quaternion rotation;
        bool hasPosition = false;
        Vector3 position;
    };
    // The track's pose at `time` (s, already wrapped or clamped to the clip); false for an empty
    // track.
    static bool Evaluate(const BoneTrack& track, float time, Sample& out);

    // Sorts the keys and drops non-finite ones; returns a description of what was wrong, or an
    // empty string.
    std::string Sanitise();
};

}  // namespace engine
