/*
 * Stores named parameters with a value, a default and a range, and turns "Volume" from decibels
 * into the linear factor that a source multiplies into its own gain.
 */
#include "engine/audio/AudioMixer.h"

#include <cmath>

#include "engine/core/Log.h"

namespace engine {

AudioMixer::AudioMixer(std::string name) : name_(std::move(name)) {
    Expose("Volume", 0, -80, 20);
}

void AudioMixer::Expose(const std::string& parameter, float defaultValue, float min, float max) {
    // Exposing a name again replaces its range and default and also resets its current value.
    params_[parameter] = {defaultValue, defaultValue, min, max};
}

bool AudioMixer::SetFloat(std::string_view parameter, float value) {
    auto it = params_.find(parameter);
    if (it == params_.end()) {
        Debug::LogError(Str("AudioMixer \"", name_, "\": no exposed parameter \"", parameter, "\""));
        return false;
    }
    if (!std::isfinite(value)) {
        Debug::LogError(
            Str("AudioMixer \"", name_, "\": \"", parameter, "\" set to a value that is not a number"));
        return false;
    }
    Param& p = it->second;
    // Out-of-range values are clamped and still count as success: 30 on "Volume" stores 20 and
    // returns true.
    p.value = value < p.min ? p.min : (value > p.max ? p.max : value);
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& value) const {
    auto it = params_.find(parameter);
    if (it == params_.end()) return false;
    value = it->second.value;
    return true;
}

bool AudioMixer::ClearFloat(std::string_view parameter) {
    auto it = params_.find(parameter);
    if (it == params_.end()) return false;
    it->second.value = it->second.defaultValue;
    return true;
}

float AudioMixer::gain() const {
    float db = 0;
    GetFloat("Volume", db);
    // The formula below would leave 0.0001 at −80 dB, so the bottom of the range is cut to true
    // silence.
    if (db <= -80) return 0;
    // Twenty decibels are a factor of ten: −20 gives 0.1, 0 gives 1 and 20 gives 10.
    return std::pow(10.0f, db / 20.0f);
}

}  // namespace engine
