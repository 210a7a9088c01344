/*
 * Renders the sound of each frame in software by adding the playing clips, resampled and weighted
 * by gain, to the end of one mono track. Mix extends the track with silence and Add sums one clip
 * into that stretch, so clips that overlap simply add up. Save limits a copy of the sum and writes
 * it.
 */
#include "engine/audio/AudioRecorder.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Transform.h"

namespace engine {

namespace {
// The clip's sample at `t` seconds, mixed down to mono, linearly interpolated.
float SampleAt(const AudioClip& clip, double t) {
    const int n = clip.samplesPerChannel();
    const int ch = clip.channels();
    if (n <= 0) return 0;
    // A position of 10.25 gives three quarters of sample 10 and one quarter of sample 11.
    double pos = t * clip.frequency();
    int i = static_cast<int>(std::floor(pos));
    float f = static_cast<float>(pos - i);
    auto at = [&](int k) {
        // The neighbour after the last sample is the last sample itself, which keeps the read
        // inside the clip.
        k = std::clamp(k, 0, n - 1);
        float s = 0;
        for (int c = 0; c < ch; ++c) s += clip.samples()[static_cast<size_t>(k * ch + c)];
        return s / static_cast<float>(ch);
    };
    return at(i) + (at(i + 1) - at(i)) * f;
}
}  // namespace

void AudioRecorder::Add(const AudioClip& clip, float startTime, float pitch, bool loop, float gain, size_t from,
                        size_t count) {
    // The length check also keeps fmod below from dividing by zero.
    const double len = clip.length();
    if (len <= 0 || gain <= 0) return;
    for (size_t k = 0; k < count; ++k) {
        // Pitch sets how fast the clip is read: at pitch 2, one second of track covers two seconds
        // of clip.
        double t = startTime + static_cast<double>(k) / kRate * pitch;
        if (t >= len) {
            if (!loop) break;
            // Wraps any number of laps, so a loop shorter than the frame is repeated within it.
            t = std::fmod(t, len);
        }
        track_[from + k] += SampleAt(clip, t) * gain;
    }
}

void AudioRecorder::Mix(const std::vector<AudioSource*>& sources, float dt, bool haveListener, Vector3 listener) {
    if (dt <= 0) return;
    // The fraction is carried so rounding does not shorten the track: frames of 0.016 s want 705.6
    // samples, so the first adds 705 and the next, with 0.6 carried over, 706.
    double want = dt * kRate + carry_;
    size_t count = static_cast<size_t>(want);
    carry_ = want - static_cast<double>(count);
    size_t from = track_.size();
    track_.resize(from + count, 0.0f);
    for (AudioSource* s : sources) {
        if (!s->isActiveAndEnabled()) continue;
        float gain = s->effectiveGain();
        // Inverse-distance attenuation for 3D sources, as the device does it.
        if (s->spatialBlend >= 0.5f && haveListener) {
            float d = (s->transform()->position() - listener).magnitude();
            float ref = s->minDistance > 0 ? s->minDistance : 0.01f;
            // Clamping to at least `ref` avoids a division by zero and any boost close up: with a
            // reference of 2 m, 1 m gives gain 1 and 8 m gives 0.25.
            d = std::clamp(d, ref, std::max(ref, s->maxDistance));
            gain *= ref / d;
        }
        const float pitch = std::fabs(s->pitch);
        if (s->isPlaying() && s->clip) Add(*s->clip, s->time(), pitch, s->loop, gain, from, count);
        for (const auto& o : s->oneShots_)
            if (o.clip && o.remaining > 0)
                Add(*o.clip, std::max(0.0f, o.clip->length() - o.remaining), 1.0f, false, gain * o.volumeScale, from,
                    count);
    }
}

bool AudioRecorder::Save() const {
    std::vector<float> pcm = track_;
    // Summed sources can pass ±1, so peaks are cut here, in the copy; samples() still returns the
    // unlimited sum.
    for (float& v : pcm) v = std::clamp(v, -1.0f, 1.0f);
    // An empty track becomes one silent sample, so the clip passed on is not empty.
    if (pcm.empty()) pcm.push_back(0);
    AudioClipPtr clip = AudioClip::Create("recording", std::move(pcm), 1, kRate);
    return clip && SaveWav(*clip, path_);
}

}  // namespace engine
