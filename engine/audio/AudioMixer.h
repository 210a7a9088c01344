#pragma once
// A mixer that sources play through, with exposed parameters set by name. "Volume" is the
// attenuation in decibels (0 unchanged, −80 silent, up to +20), applied to every source routed
// here.
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class AudioMixer {
public:
    explicit AudioMixer(std::string name = "Master");
    const std::string& name() const { return name_; }

    // Sets an exposed parameter, clamped to its range. An unknown name or a value that is not a
    // number is a logged error and changes nothing.
    bool SetFloat(std::string_view parameter, float value);
    bool GetFloat(std::string_view parameter, float& value) const;
    // Returns a parameter to its default.
    bool ClearFloat(std::string_view parameter);
    // Adds an exposed parameter.
    void Expose(const std::string& parameter, float defaultValue, float min, float max);

    // The linear gain that "Volume" gives (0 at −80 dB and below).
    float gain() const;

private:
    struct Param {
        float value, defaultValue, min, max;
    };
    std::string name_;
    std::map<std::string, Param, std::less<>> params_;
};

using AudioMixerPtr = std::shared_ptr<AudioMixer>;

}  // namespace engine
