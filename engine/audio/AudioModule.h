#pragma once
// Sound of one engine on OpenAL Soft. The device opens when the first source plays, unless the
// application is headless; with no device (or the "null" driver) every source keeps its timing
// and nothing is heard or fails. Engines of one process share the device.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"

namespace engine {

class AudioSource;
class AudioClip;
class AudioRecorder;

class AudioModule final : public Module {
public:
    explicit AudioModule(Engine& e);
    ~AudioModule() override;
    // After LateUpdate, when objects have moved.
    int order() const override { return 900; }
    void AfterLateUpdate() override;

    // The mixer sources play through unless they name another.
    const AudioMixerPtr& mainMixer() const { return mainMixer_; }
    // Opens the device now if it is not open (normally done when the first source plays).
    bool EnsureDevice();
    bool hasDevice() const { return device_ != nullptr; }
    // Silences everything while true (the game behind an ad's full-screen page), and gives the
    // listener's volume back after.
    void SetMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    // Records what the sources play, in engine time, to a WAV file written when recording stops
    // or the module ends (see AudioRecorder). Works with or without a device.
    void StartRecording(const std::string& path);
    // Writes the recording; false when nothing was recorded or the file could not be written.
    bool StopRecording();
    const AudioRecorder* recorder() const { return recorder_.get(); }

    void Register(AudioSource* s);
    void Unregister(AudioSource* s);

    // Device side, used by AudioSource; each returns 0 without a device.
    unsigned BufferFor(const AudioClip& clip);
    unsigned NewSource();
    void DeleteSource(unsigned source);

private:
    void SyncSource(AudioSource& s);
    void SyncListener();
    bool muted_ = false;
    struct Device;
    std::shared_ptr<Device> device_;
    std::unique_ptr<AudioRecorder> recorder_;
    bool triedOpen_ = false;
    AudioMixerPtr mainMixer_;
    std::vector<AudioSource*> sources_;
    std::unordered_map<uint64_t, unsigned> buffers_;
};

}  // namespace engine
