/*
 * Plays the engine's AudioSources through OpenAL. Once a frame, AfterLateUpdate feeds the
 * recorder, advances the clock of each registered source, copies its state to its OpenAL source
 * and finally places the listener. Without a device the clocks and the recorder still run, and the
 * OpenAL calls are skipped. The device is shared by the modules of the process, while each module
 * keeps its own clip buffers, which are made on first use.
 */
#include "engine/audio/AudioModule.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"

namespace engine {

// One OpenAL device and context for the whole process, kept while any engine uses it.
struct AudioModule::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Also cleans up after an attempt that failed halfway, hence the null checks. The context must
    // be released before it is destroyed, and destroyed before its device can close.
    ~Device() {
        alcMakeContextCurrent(nullptr);
        if (context) alcDestroyContext(context);
        if (device) alcCloseDevice(device);
    }
};

namespace {
// Weak, so that the modules alone own the device and it closes with the last of them.
std::weak_ptr<void> g_device;
bool g_reportedSilent = false;

// Our frame is left-handed with z forward; OpenAL's is right-handed with −z forward.
void ToAl(Vector3 v, float out[3]) {
    out[0] = v.x;
    out[1] = v.y;
    // (1, 2, 3) becomes (1, 2, -3). The same flip serves positions and directions.
    out[2] = -v.z;
}
}  // namespace

AudioModule::AudioModule(Engine& e) : Module(e), mainMixer_(std::make_shared<AudioMixer>("Master")) {}

// Registered sources must still be alive here. OpenAL sources go before the buffers, because a
// buffer still attached to a source cannot be deleted, and the device is let go last.
AudioModule::~AudioModule() {
    StopRecording();
    if (device_) {
        alcMakeContextCurrent(device_->context);
        for (AudioSource* s : sources_) {
            for (auto& o : s->oneShots_) DeleteSource(o.source);
            s->oneShots_.clear();
            DeleteSource(s->alSource_);
            s->alSource_ = 0;
        }
        for (auto& [id, buffer] : buffers_) alDeleteBuffers(1, &buffer);
    }
    buffers_.clear();
    device_.reset();
}

// True means that there is a device and its context is current.
bool AudioModule::EnsureDevice() {
    if (device_) {
        alcMakeContextCurrent(device_->context);
        return true;
    }
    if (triedOpen_) return false;
    // Set before anything can fail, so a module tries only once and later calls return false at
    // once.
    triedOpen_ = true;
    if (Application::isHeadless()) return false;
    if (auto shared = std::static_pointer_cast<Device>(g_device.lock())) {
        device_ = shared;
        alcMakeContextCurrent(device_->context);
        return true;
    }
    auto d = std::make_shared<Device>();
    d->device = alcOpenDevice(nullptr);
    if (d->device) d->context = alcCreateContext(d->device, nullptr);
    if (!d->device || !d->context || !alcMakeContextCurrent(d->context)) {
        if (!g_reportedSilent) {
            g_reportedSilent = true;
            Debug::Log("Audio: no sound device could be opened; sounds keep their timing but play silently");
        }
        return false;
    }
    // The distance model belongs to the context, so the module that opens the device sets it for
    // those that join later.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    device_ = d;
    g_device = std::static_pointer_cast<void>(d);
    return true;
}

void AudioModule::Register(AudioSource* s) {
    // A source listed twice would have its clock advanced twice a frame.
    if (std::find(sources_.begin(), sources_.end(), s) == sources_.end()) sources_.push_back(s);
}

void AudioModule::Unregister(AudioSource* s) {
    std::erase(sources_, s);
}

// Needs the context to be current. Returns 0 without a device or when the clip was refused.
unsigned AudioModule::BufferFor(const AudioClip& clip) {
    if (!device_) return 0;
    auto it = buffers_.find(clip.id());
    if (it != buffers_.end()) return it->second;
    ALuint b = 0;
    alGenBuffers(1, &b);
    std::vector<int16_t> pcm = clip.ToPcm16();
    alBufferData(b, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(),
                 static_cast<ALsizei>(pcm.size() * sizeof(int16_t)), clip.frequency());
    if (alGetError() != AL_NO_ERROR) {
        Debug::LogError(Str("Audio: the device refused clip \"", clip.name(), "\""));
        alDeleteBuffers(1, &b);
        b = 0;
    }
    // A refusal is stored too, as 0, so a bad clip is converted and logged once and not at every
    // play.
    buffers_[clip.id()] = b;
    return b;
}

unsigned AudioModule::NewSource() {
    if (!device_) return 0;
    ALuint s = 0;
    alGenSources(1, &s);
    // 0 stands for no source throughout this module; DeleteSource accepts it and does nothing.
    if (alGetError() != AL_NO_ERROR) return 0;
    return s;
}

void AudioModule::DeleteSource(unsigned source) {
    if (!device_ || !source) return;
    ALuint s = source;
    alSourceStop(s);
    alDeleteSources(1, &s);
}

static void Place(ALuint src, const AudioSource& s, float gain) {
    alSourcef(src, AL_GAIN, gain);
    // OpenAL takes positive pitch only: -0.5 plays forwards at 0.5, and 0 becomes 0.01.
    float pitch = std::fabs(s.pitch);
    alSourcef(src, AL_PITCH, pitch > 0.01f ? pitch : 0.01f);
    // The blend acts as a switch, with nothing in between: 0.5 and above is placed in the world,
    // below that the sound sits on the listener.
    if (s.spatialBlend >= 0.5f) {
        float p[3];
        ToAl(s.transform()->position(), p);
        alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
        alSourcefv(src, AL_POSITION, p);
        // With a rolloff of 1 the gain is this distance divided by the real one: 2 m heard from 8
        // m gives 0.25. Past maxDistance it falls no further.
        alSourcef(src, AL_REFERENCE_DISTANCE, s.minDistance > 0 ? s.minDistance : 0.01f);
        alSourcef(src, AL_MAX_DISTANCE, s.maxDistance);
        alSourcef(src, AL_ROLLOFF_FACTOR, 1);
    } else {
        alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(src, AL_POSITION, 0, 0, 0);
    }
}

void AudioModule::SyncSource(AudioSource& s) {
    float gain = s.effectiveGain();
    if (s.playing_ || s.paused_ || s.restart_) {
        if (!s.alSource_) s.alSource_ = NewSource();
    }
    if (ALuint src = s.alSource_) {
        Place(src, s, gain);
        alSourcei(src, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
        if (s.restart_ && s.clip) {
            // Stopped first, since OpenAL refuses to change the buffer of a source that is
            // playing.
            alSourceStop(src);
            alSourcei(src, AL_BUFFER, static_cast<ALint>(BufferFor(*s.clip)));
            alSourcePlay(src);
        }
        ALint state = 0;
        // Read after the restart, so that a source restarted while paused is paused again right
        // here. Play is called only on a paused source, because on a playing one it would start
        // the clip over.
        alGetSourcei(src, AL_SOURCE_STATE, &state);
        if (!s.playing_ && !s.paused_ && (state == AL_PLAYING || state == AL_PAUSED)) alSourceStop(src);
        if (s.paused_ && state == AL_PLAYING) alSourcePause(src);
        if (s.playing_ && state == AL_PAUSED) alSourcePlay(src);
    }
    s.restart_ = false;
    for (auto& o : s.oneShots_) {
        if (o.started || o.remaining <= 0) continue;
        // Marked before a source is asked for: a shot that gets none stays silent and is not tried
        // again. Gain and position are set only at the start, so a shot does not follow its
        // object.
        o.started = true;
        o.source = NewSource();
        if (!o.source) continue;
        Place(o.source, s, gain * o.volumeScale);
        alSourcei(o.source, AL_LOOPING, AL_FALSE);
        alSourcei(o.source, AL_BUFFER, static_cast<ALint>(BufferFor(*o.clip)));
        alSourcePlay(o.source);
    }
}

void AudioModule::SyncListener() {
    AudioListener* listener = nullptr;
    for (AudioListener* l : engine().FindObjectsOfType<AudioListener>())
        if (l->isActiveAndEnabled()) {
            listener = l;
            break;
        }
    // With no active listener OpenAL keeps the last position, facing and gain.
    if (!listener) return;
    Transform* t = listener->transform();
    float p[3], f[3], u[3];
    ToAl(t->position(), p);
    ToAl(t->forward(), f);
    ToAl(t->up(), u);
    // OpenAL expects the forward vector first, then up.
    float orientation[6] = {f[0], f[1], f[2], u[0], u[1], u[2]};
    alListenerfv(AL_POSITION, p);
    alListenerfv(AL_ORIENTATION, orientation);
    alListenerf(AL_GAIN, muted_ || listener->volume < 0 ? 0 : listener->volume);
}

// Replaces a running recorder without calling Save on it.
void AudioModule::StartRecording(const std::string& path) { recorder_ = std::make_unique<AudioRecorder>(path); }

bool AudioModule::StopRecording() {
    if (!recorder_) return false;
    bool ok = recorder_->Save();
    if (ok)
        Debug::Log(Str("Audio: recorded ", static_cast<double>(recorder_->samples().size()) / AudioRecorder::kRate,
                       " s to '", recorder_->path(), "'"));
    // The recorder is dropped even when saving failed, so a second call returns false.
    recorder_.reset();
    return ok;
}

void AudioModule::AfterLateUpdate() {
    // Unscaled time, so slow motion or a paused game does not slow the sounds.
    float dt = engine().time.unscaledDeltaTime;
    long frame = engine().time.frameCount;
    if (recorder_) {
        AudioListener* listener = nullptr;
        for (AudioListener* l : engine().FindObjectsOfType<AudioListener>())
            if (l->isActiveAndEnabled()) {
                listener = l;
                break;
            }
        // Mixed before the sources advance, so the recording covers the stretch that this frame is
        // about to step over.
        recorder_->Mix(sources_, dt, listener != nullptr, listener ? listener->transform()->position() : Vector3());
    }
    bool device = device_ != nullptr;
    if (device) alcMakeContextCurrent(device_->context);
    for (AudioSource* s : sources_) {
        s->Advance(dt, frame);
        if (device) SyncSource(*s);
        // The OpenAL source has to be deleted before its entry is erased, as the entry holds the
        // only record of it here.
        for (auto& o : s->oneShots_)
            if (o.remaining <= 0) DeleteSource(o.source);
        std::erase_if(s->oneShots_, [](const AudioSource::OneShot& o) { return o.remaining <= 0; });
    }
    if (device) SyncListener();
}

}  // namespace engine
