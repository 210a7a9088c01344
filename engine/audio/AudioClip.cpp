/*
 * Checks sample data before wrapping it in a clip, and converts clips to 16-bit PCM. The channel
 * count is tested first because the later remainder test divides by it.
 */
#include "engine/audio/AudioClip.h"

#include <atomic>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples, int channels,
                                             int frequency) {
    if (channels != 1 && channels != 2) {
        Debug::LogError(
            Str("AudioClip \"", name, "\": ", channels, " channels; only mono and stereo are supported"));
        return nullptr;
    }
    if (frequency <= 0) {
        Debug::LogError(Str("AudioClip \"", name, "\": sample rate ", frequency, " Hz is not positive"));
        return nullptr;
    }
    if (samples.size() % static_cast<size_t>(channels) != 0) {
        Debug::LogError(Str("AudioClip \"", name, "\": ", samples.size(), " samples do not divide into ",
                            channels, " channels"));
        return nullptr;
    }
    static std::atomic<uint64_t> next{0};
    auto clip = std::shared_ptr<AudioClip>(new AudioClip());
    clip->name_ = std::move(name);
    clip->samples_ = std::move(samples);
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    // Pre-increment makes the first id 1, so 0 is left for a clip that has not been numbered. The
    // counter is atomic, so clips made on different threads still get different ids.
    clip->id_ = ++next;
    return clip;
}

std::vector<int16_t> AudioClip::ToPcm16() const {
    std::vector<int16_t> out(samples_.size());
    for (size_t i = 0; i < samples_.size(); ++i) {
        float v = samples_[i];
        // NaN would pass through both comparisons of the clamp below, so it becomes silence here.
        if (!std::isfinite(v)) v = 0;
        v = v < -1 ? -1 : (v > 1 ? 1 : v);
        // Full scale is symmetric: 1 gives 32767 and −1 gives −32767.
        out[i] = static_cast<int16_t>(std::lrint(v * 32767.0f));
    }
    return out;
}

}  // namespace engine
