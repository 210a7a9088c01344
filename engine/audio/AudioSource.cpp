/*
 * Keeps the playback state of a source on the engine's clock. Play, Stop and the pause calls set
 * flags and time; after LateUpdate AudioModule calls Advance and then makes the device match.
 * Awake registers the source for that pass and OnDestroy removes it.
 */
#include "engine/audio/AudioSource.h"

#include <cmath>

#include "engine/audio/AudioModule.h"
#include "engine/core/Engine.h"

namespace engine {

void AudioSource::Awake() {
    auto& audio = engine().module<AudioModule>();
    audio.Register(this);
    if (!outputAudioMixer) outputAudioMixer = audio.mainMixer();
}

void AudioSource::OnEnable() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
    Stop();
    // Ended rather than erased, so the module's next pass can still release their device sources.
    for (auto& o : oneShots_) o.remaining = 0;
}

void AudioSource::OnDestroy() {
    auto& audio = engine().module<AudioModule>();
    // After Unregister the module no longer visits this source, so its device sources must be
    // released first.
    for (auto& o : oneShots_) audio.DeleteSource(o.source);
    oneShots_.clear();
    audio.DeleteSource(alSource_);
    alSource_ = 0;
    audio.Unregister(this);
}

void AudioSource::Play() {
    if (!clip) return;
    playing_ = true;
    paused_ = false;
    time_ = 0;
    // Advance still runs at the end of this frame, with a dt that passed before Play. Remembering
    // the frame lets it skip that step, so the clip starts at 0.
    startFrame_ = engine().time.frameCount;
    restart_ = true;
    engine().module<AudioModule>().EnsureDevice();
}

void AudioSource::Stop() {
    playing_ = paused_ = restart_ = false;
    time_ = 0;
}

void AudioSource::Pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    playing_ = true;
}

void AudioSource::setTime(float seconds) {
    if (!clip || !std::isfinite(seconds)) return;
    time_ = seconds < 0 ? 0 : (seconds > clip->length() ? clip->length() : seconds);
}

void AudioSource::PlayOneShot(const AudioClipPtr& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled()) return;
    float speed = std::fabs(pitch);
    if (speed <= 0) return;
    // The time left is fixed with the pitch of this moment: a 2 s clip at pitch 2 lasts 1 s. Zero
    // pitch was turned away above, as it would divide by zero.
    oneShots_.push_back({oneShot, volumeScale, oneShot->length() / speed, engine().time.frameCount});
    engine().module<AudioModule>().EnsureDevice();
}

float AudioSource::effectiveGain() const {
    if (mute) return 0;
    // The volume is limited to 0..1 but the mixer is not: at +20 dB the result can reach 10.
    float v = volume < 0 ? 0 : (volume > 1 ? 1 : volume);
    return v * (outputAudioMixer ? outputAudioMixer->gain() : 1.0f);
}

void AudioSource::Advance(float dt, long frame) {
    float speed = std::fabs(pitch);
    if (playing_ && clip && frame != startFrame_) {
        time_ += dt * speed;
        float len = clip->length();
        if (time_ >= len) {
            if (loop && len > 0) {
                // Keeps the overshoot so loops stay in time: 2.3 s in a 2 s clip continues at 0.3
                // s.
                time_ = std::fmod(time_, len);
            } else {
                playing_ = false;
                time_ = 0;
            }
        }
    }
    for (auto& o : oneShots_)
        if (frame != o.startFrame) o.remaining -= dt;
}

}  // namespace engine
