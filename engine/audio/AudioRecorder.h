#pragma once
// Mixes what the sources of one engine play into a mono track, in the engine's own time, and
// writes it as a WAV file: what a listener at the active AudioListener would hear, without a sound
// device. A headless run with a fixed frame time records exactly its game time, so a recording can
// be listened to or measured (pitch, loudness) whatever the machine's speed.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Vector.h"

namespace engine {

class AudioSource;

class AudioRecorder {
public:
    static constexpr int kRate = 44100;  // samples per second

    explicit AudioRecorder(std::string path) : path_(std::move(path)) {}
    // Adds `dt` seconds of every playing source, read from where each stands now (call before the
    // sources advance). `listener` is where distance attenuation is measured from.
    void Mix(const std::vector<AudioSource*>& sources, float dt, bool haveListener, Vector3 listener);
    // Writes the file; false (with a logged error) when it cannot be written.
    bool Save() const;
    const std::vector<float>& samples() const { return track_; }
    const std::string& path() const { return path_; }

private:
    void Add(const AudioClip& clip, float startTime, float pitch, bool loop, float gain, size_t from, size_t count);
    std::string path_;
    std::vector<float> track_;
    double carry_ = 0;  // fraction of a sample left over from the previous frame
};

}  // namespace engine
