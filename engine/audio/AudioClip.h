#pragma once
// A sound: PCM samples, mono or stereo, at a sample rate.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    // `samples` interleaved, −1..1. Channels must be 1 or 2, the rate positive and the count a
    // multiple of the channels; otherwise a logged error and nullptr.
    static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }  // samples per second per channel
    int samplesPerChannel() const { return static_cast<int>(samples_.size()) / channels_; }
    float length() const { return static_cast<float>(samplesPerChannel()) / frequency_; }  // s
    const std::vector<float>& samples() const { return samples_; }
    std::vector<int16_t> ToPcm16() const;
    // Unique per clip, for caches of device buffers.
    uint64_t id() const { return id_; }

private:
    AudioClip() = default;
    std::string name_;
    std::vector<float> samples_;
    int channels_ = 1, frequency_ = 44100;
    uint64_t id_ = 0;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

}  // namespace engine
