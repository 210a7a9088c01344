#pragma once
// Plays a clip from its object's position. Playback time is kept by the engine in real time
// whether or not a sound device exists, so isPlaying turns false when the clip's length (divided
// by the pitch) has passed, the same with and without sound. A source stops when it is disabled;
// with playOnAwake it starts whenever it is enabled.
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/MonoBehaviour.h"

namespace engine {

class AudioModule;

class AudioSource final : public MonoBehaviour {
public:
    AudioClipPtr clip;
    float volume = 1;  // 0..1
    float pitch = 1;   // playback speed; 2 is an octave up
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float spatialBlend = 0;          // 0 plays flat (2D), 1 from the object's position (3D)
    float minDistance = 1;           // m, full volume inside
    float maxDistance = 500;         // m, no further attenuation beyond
    AudioMixerPtr outputAudioMixer;  // the engine's main mixer when not set

    void Play();
    void Stop();
    void Pause();
    void UnPause();
    // Plays `oneShot` once on top of whatever plays, without changing clip, time or isPlaying.
    void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1);
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }  // s into the clip
    void setTime(float seconds);
    int oneShotsPlaying() const { return static_cast<int>(oneShots_.size()); }

    // The gain sent to the device: volume × mixer gain, 0 when muted.
    float effectiveGain() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioModule;
    friend class AudioRecorder;
    struct OneShot {
        AudioClipPtr clip;
        float volumeScale;
        float remaining;  // s
        long startFrame;
        unsigned source = 0;  // device source once started
        bool started = false;
    };
    void Advance(float dt, long frame);
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    long startFrame_ = -1;
    bool restart_ = false;  // Play was called since the last device update
    unsigned alSource_ = 0;
    // What was last given to the device source `source`, so that a frame sends only changes.
    struct DeviceState {
        unsigned source = 0;
        float gain = 0, pitch = 0;
        int relative = -1, looping = -1;  // -1: not sent yet
        float position[3] = {};
        float referenceDistance = 0, maxDistance = 0;
    };
    DeviceState sent_;
    std::vector<OneShot> oneShots_;
};

}  // namespace engine
