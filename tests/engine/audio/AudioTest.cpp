#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioModule.h"
#include "engine/audio/AudioRecorder.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/audio/WavFile.h"
#include "engine/core/Engine.h"

using namespace engine;

namespace {

// Root mean square of the samples from `from` up to but not including `to`. The default end is cut
// to the vector's size, and an empty range gives 0 instead of dividing by zero. A sine of
// amplitude 0.5 reads 0.5 / √2, about 0.354.
float Rms(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return to > from ? static_cast<float>(std::sqrt(sum / double(to - from))) : 0;
}

// Zero crossings per second of a mono stretch: twice the frequency for a clean tone.
float CrossingRate(const std::vector<float>& s, size_t from, size_t to, int rate) {
    // Zero counts as positive, so touching 0 from above adds no crossing. A 100 Hz tone over 17640
    // samples at 44100 Hz crosses about 80 times, and 80 * 44100 / 17640 = 200. The range must not
    // be empty, as its length is the divisor.
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0) != (s[i] < 0);
    return n * float(rate) / float(to - from);
}

// The scope is declared after the engine, so it ends before the engine is destroyed. The headless
// flag is static, so the destructor must clear it again or a device test in the same process would
// run without a device.
struct AudioTest : ::testing::Test {
    Engine engine;
    Engine::Scope scope{engine};
    AudioTest() { Application::setHeadless(true); }  // no device: the timing path
    ~AudioTest() override { Application::setHeadless(false); }
    // Gives a source that stays quiet until Play. AddComponent wakes it before it has a clip, and
    // clearing playOnAwake keeps a later activation from starting it.
    AudioSource* Source(AudioClipPtr clip) {
        auto* s = GameObject::Create("speaker")->AddComponent<AudioSource>();
        s->playOnAwake = false;
        s->clip = std::move(clip);
        return s;
    }
    // Returns the number of the frame after which the source first reports silence, counted from
    // 1. A source that never ends gives -1 at the limit, so the test fails instead of hanging.
    int FramesUntilSilent(AudioSource* s, float dt, int limit = 1000) {
        for (int i = 1; i <= limit; ++i) {
            engine.Frame(dt);
            if (!s->isPlaying()) return i;
        }
        return -1;
    }
};

TEST_F(AudioTest, IsPlayingLastsTheClipsLengthOverThePitch) {
    struct Case {
        float seconds, pitch;
        int frames;  // at 0.1 s a frame
    };
    // The count is seconds / pitch / 0.1 rounded up: 0.5 s at pitch 2 lasts 0.25 s and ends within
    // the third frame, while 1 s at pitch 0.5 lasts 2 s, or 20 frames.
    const Case cases[] = {{0.5f, 1, 5}, {0.5f, 2, 3}, {1.0f, 0.5f, 20}, {0.05f, 1, 1}};
    for (const Case& c : cases) {
        AudioSource* s = Source(Synth::Tone(440, c.seconds));
        s->pitch = c.pitch;
        s->Play();
        EXPECT_TRUE(s->isPlaying());
        EXPECT_EQ(FramesUntilSilent(s, 0.1f), c.frames) << c.seconds << " s at pitch " << c.pitch;
    }
}

TEST_F(AudioTest, LoopPauseStopAndDisable) {
    AudioSource* s = Source(Synth::Tone(440, 0.3f));
    s->loop = true;
    s->Play();
    for (int i = 0; i < 10; ++i) engine.Frame(0.1f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.1f, 1e-4);  // 1.0 s into a 0.3 s loop
    s->Pause();
    // This frame passes while paused and must not move the position, which is still 0.1 after
    // UnPause.
    engine.Frame(0.1f);
    EXPECT_FALSE(s->isPlaying());
    s->UnPause();
    EXPECT_NEAR(s->time(), 0.1f, 1e-4);
    s->gameObject()->SetActive(false);  // a hidden source stops
    EXPECT_FALSE(s->isPlaying());
    // Set while the object is hidden, so the flag has to be read when the source is enabled again.
    // Playback then starts from 0, not from the 0.1 s it had reached.
    s->playOnAwake = true;
    s->gameObject()->SetActive(true);  // and plays on showing again when asked to
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(s->time(), 0);
    s->Stop();
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, OneShotsDoNotTouchTheMainClip) {
    AudioSource* s = Source(Synth::Tone(220, 1));
    s->PlayOneShot(Synth::Click(true));
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(s->oneShotsPlaying(), 1);
    // A click lasts 45 ms, so one frame of 100 ms outlives it.
    engine.Frame(0.1f);
    EXPECT_EQ(s->oneShotsPlaying(), 0);
}

TEST_F(AudioTest, MixerVolumeInDecibels) {
    auto& audio = engine.module<AudioModule>();
    AudioSource* s = Source(Synth::Tone(440, 1));
    s->volume = 0.5f;
    auto mixer = audio.mainMixer();
    EXPECT_EQ(s->outputAudioMixer, mixer);
    // Starts at a value other than the expected 0, so a read that left it untouched would be
    // noticed.
    float db = 1;
    EXPECT_TRUE(mixer->GetFloat("Volume", db));
    EXPECT_EQ(db, 0);
    EXPECT_FLOAT_EQ(s->effectiveGain(), 0.5f);
    EXPECT_TRUE(mixer->SetFloat("Volume", -20));
    // -20 dB is a factor of 10^(-20/20) = 0.1, which multiplies the source's own volume of 0.5.
    EXPECT_NEAR(s->effectiveGain(), 0.05f, 1e-6);
    EXPECT_TRUE(mixer->SetFloat("Volume", -200));  // clamped to −80: silent
    mixer->GetFloat("Volume", db);
    EXPECT_EQ(db, -80);
    // By the formula -80 dB would still leave a factor of 0.0001. The exact comparison shows that
    // the bottom of the range counts as full silence.
    EXPECT_EQ(s->effectiveGain(), 0);
    LogCapture log;
    EXPECT_FALSE(mixer->SetFloat("volume", 0));  // names are exact
    EXPECT_FALSE(mixer->SetFloat("Volume", NAN));
    EXPECT_TRUE(log.HasError("no exposed parameter \"volume\""));
    EXPECT_TRUE(log.HasError("not a number"));
    // Refused writes leave the earlier value in place.
    mixer->GetFloat("Volume", db);
    EXPECT_EQ(db, -80);
}

TEST(AudioClipTest, BadClipsAndFilesAreRefusedWithAReason) {
    LogCapture log;
    // Three samples cannot be split into whole two-channel frames. The next two calls fail on the
    // channel count and on a rate of zero.
    EXPECT_EQ(AudioClip::Create("x", {0, 0, 0}, 2, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("x", {0}, 6, 44100), nullptr);
    EXPECT_EQ(AudioClip::Create("x", {0}, 1, 0), nullptr);
    std::string junk = ::testing::TempDir() + "junk.wav";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(junk) << "RIFF....WAVEnothing";
    EXPECT_EQ(LoadWav(junk), nullptr);
    EXPECT_EQ(LoadWav(::testing::TempDir() + "missing.wav"), nullptr);
    // One error for each refusal: three clips, the junk file and the missing file.
    EXPECT_EQ(log.Count(LogLevel::Error), 5);
}

// Every synthesised sound: its length, level and the pitch movement that makes it what it is.
TEST(SynthTest, SoundsHaveTheirShape) {
    const int rate = Synth::kRate;
    struct Case {
        const char* name;
        AudioClipPtr clip;
        float seconds;
    };
    // The checks after the loop pick entries by index, so a new sound belongs at the end or those
    // indices must move with it.
    Case cases[] = {
        {"idle", Synth::Engine(Synth::EngineSound::Idle), 2},
        {"accelerating", Synth::Engine(Synth::EngineSound::Accelerating), 2},
        {"slowing down", Synth::Engine(Synth::EngineSound::SlowingDown), 2},
        {"cut-off", Synth::Engine(Synth::EngineSound::CutOff), 2},
        {"wail", Synth::Siren(Synth::SirenKind::Wail), 4},
        {"yelp", Synth::Siren(Synth::SirenKind::Yelp), 4},
        {"scrape", Synth::Scrape(), 1.5f},
        {"click", Synth::Click(true), 0.045f},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.clip) << c.name;
        EXPECT_NEAR(c.clip->length(), c.seconds, 1e-3) << c.name;
        float peak = 0;
        for (float v : c.clip->samples()) peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, 0.9f) << c.name;
        EXPECT_GT(Rms(c.clip->samples()), 0.1f) << c.name;
    }
    // The accelerating engine climbs, the slowing one falls (crossings of its low-passed body).
    auto rise = [&](const AudioClipPtr& clip) {
        // A copy, because the filter below writes its output over its input.
        std::vector<float> s = clip->samples();
        float y = 0;
        // A one-pole low-pass: y moves 5% of the way to each sample and the result replaces that
        // sample. At 44100 samples a second this weakens what lies above roughly 350 Hz, so the
        // crossings follow the slow body of the sound and not its harmonics.
        for (float& v : s) v = y += 0.05f * (v - y);
        size_t w = rate / 4;
        // The last quarter second over the first, so 1.5 means the crossing rate grew by half.
        return CrossingRate(s, s.size() - w, s.size(), rate) / CrossingRate(s, 0, w, rate);
    };
    EXPECT_GT(rise(cases[1].clip), 1.5f);
    EXPECT_LT(rise(cases[2].clip), 0.7f);
    // The wail sits low at its start and high at its middle, within its 650–1500 Hz range.
    const auto& wail = cases[4].clip->samples();
    // Halving the crossing rate gives hertz. The first window is the opening 0.1 s, the second is
    // 0.1 s centred on 2 s, the middle of the 4 s clip.
    float low = CrossingRate(wail, 0, rate / 10, rate) / 2,
          high = CrossingRate(wail, 2 * rate - rate / 20, 2 * rate + rate / 20, rate) / 2;
    EXPECT_NEAR(low, 660, 60);
    EXPECT_NEAR(high, 1500, 100);
    // The limiter cuts the cut-off sound in bursts: loud and quiet 10 ms windows alternate.
    const auto& cut = cases[3].clip->samples();
    // Compares the window from 20 to 30 ms with the one from 80 to 90 ms, so the result depends on
    // where the bursts fall as well as on their depth.
    EXPECT_GT(Rms(cut, rate / 100 * 2, rate / 100 * 3), 4 * Rms(cut, rate / 100 * 8, rate / 100 * 9));
    // Same arguments, same samples.
    EXPECT_EQ(Synth::Scrape()->samples(), cases[6].clip->samples());
}

TEST(WavTest, SavedClipsReadBack) {
    auto clip = Synth::Tone(1000, 0.25f, 0.5f);
    std::string path = ::testing::TempDir() + "tone.wav";
    ASSERT_TRUE(SaveWav(*clip, path));
    auto back = LoadWav(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frequency(), 44100);
    EXPECT_EQ(back->samplesPerChannel(), clip->samplesPerChannel());
    // The tone was made at amplitude 0.5, so its level is about 0.354. Finding that again shows
    // that saving and loading scale samples by matching factors.
    EXPECT_NEAR(Rms(back->samples()), 0.5f / std::sqrt(2.0f), 1e-3);
}

// The sound device, through OpenAL Soft's drivers. The library reads its driver settings once per
// process, so each check runs in a fresh process of its own: the tests pass alone, together and in
// any order, in one process or one each.
template <class Check>
void InFreshProcess(Check check) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // re-executes the test binary, not a fork
    EXPECT_EXIT(
        {
            check();
            std::fflush(stdout);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(AudioDeviceTest, WithNoUsableDriverEverythingStillWorksSilently) {
    InFreshProcess([] {
        setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
        LogCapture log;
        Engine engine;
        Engine::Scope scope(engine);
        engine.BeginBuild();
        auto* s = GameObject::Create("speaker")->AddComponent<AudioSource>();
        s->clip = Synth::Tone(440, 0.2f);  // plays on awake
        auto* s2 = GameObject::Create("speaker2")->AddComponent<AudioSource>();
        s2->clip = s->clip;
        engine.EndBuild();
        EXPECT_FALSE(engine.module<AudioModule>().hasDevice());
        EXPECT_TRUE(s->isPlaying());
        for (int i = 0; i < 2; ++i) engine.Frame(0.1f);
        EXPECT_FALSE(s->isPlaying());
        EXPECT_EQ(log.Count(LogLevel::Info, "no sound device"), 1);
        EXPECT_EQ(log.Count(LogLevel::Error), 0);
    });
}

TEST(AudioDeviceTest, ASourceRecordedThroughTheWaveDriverIsNotSilent) {
    InFreshProcess([] {
        // Named per process: other test runs on the machine use the same temporary folder.
        const std::string tag = std::to_string(getpid());
        std::string wav = ::testing::TempDir() + "moto_wave_out-" + tag + ".wav";
        std::string conf = ::testing::TempDir() + "moto_alsoft-" + tag + ".conf";
        std::remove(wav.c_str());
        {
            std::ofstream c(conf);
            c << "[general]\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n[wave]\nfile = "
              << wav << "\n";
        }
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        {
            Engine engine;
            Engine::Scope scope(engine);
            GameObject::Create("ears")->AddComponent<AudioListener>();
            auto* s = GameObject::Create("engine")->AddComponent<AudioSource>();
            s->playOnAwake = false;
            s->loop = true;
            s->clip = Synth::Engine(Synth::EngineSound::Idle);
            s->Play();
            ASSERT_TRUE(engine.module<AudioModule>().hasDevice());
            // The driver writes in real time.
            for (int i = 0; i < 25; ++i) {
                engine.Frame(0.02f);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }  // closing the device finishes the file
        auto recorded = LoadWav(wav);
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->channels(), 2);
        EXPECT_GT(recorded->length(), 0.2f);
        EXPECT_GT(Rms(recorded->samples()), 0.02f);
        std::remove(wav.c_str());
        std::remove(conf.c_str());
    });
}

}  // namespace

// The recorder hears what plays, in engine time: a 100 Hz tone at pitch 2 records as 200 Hz for
// exactly the frames it played, a 3D source twice its reference distance away at half amplitude,
// and a stopped source not at all.
TEST_F(AudioTest, RecorderMixesPlayingSourcesInEngineTime) {
    // One second holds exactly 100 cycles, so the clip loops without a jump that would add
    // crossings or change the level.
    std::vector<float> sine(44100);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = 0.5f * std::sin(2 * Mathf::PI * 100 * float(i) / 44100);
    AudioClipPtr tone = AudioClip::Create("tone", sine, 1, 44100);
    GameObject* ear = GameObject::Create("ear");
    ear->AddComponent<AudioListener>();

    AudioSource* near = Source(tone);
    near->loop = true;
    near->pitch = 2;
    near->Play();
    AudioSource* silent = Source(tone);
    silent->Stop();
    const std::string path = testing::TempDir() + "/recording.wav";
    engine.module<AudioModule>().StartRecording(path);
    // Each frame is 735 samples at 44100 Hz, so 30 frames make 22050, and the two halves together
    // 44100.
    for (int i = 0; i < 30; ++i) engine.Frame(1.0f / 60);  // 0.5 s
    near->Stop();
    AudioSource* far = Source(tone);
    // Fully spatial, with the listener at the origin: at distance 4 and a reference distance of 2
    // the gain is 2 / 4, which turns amplitude 0.5 into 0.25.
    far->spatialBlend = 1;
    far->minDistance = 2;
    far->transform()->setPosition({4, 0, 0});
    far->loop = true;
    far->Play();
    for (int i = 0; i < 30; ++i) engine.Frame(1.0f / 60);
    // Copied by value before the recording stops, so the checks below do not depend on what the
    // recorder keeps afterwards.
    const std::vector<float> s = engine.module<AudioModule>().recorder()->samples();
    ASSERT_TRUE(engine.module<AudioModule>().StopRecording());

    ASSERT_NEAR(double(s.size()), 44100.0, 2);
    // The windows run from 0.05 to 0.45 s and from 0.55 to 0.95 s. They stay 50 ms clear of the
    // start, the end and the change of source at 0.5 s.
    EXPECT_NEAR(CrossingRate(s, 2205, 19845, 44100), 400, 8);     // 200 Hz
    EXPECT_NEAR(Rms(s, 2205, 19845), 0.5f / std::sqrt(2.0f), 0.01f);
    EXPECT_NEAR(CrossingRate(s, 24255, 41895, 44100), 200, 8);    // 100 Hz, the far source alone
    EXPECT_NEAR(Rms(s, 24255, 41895), 0.25f / std::sqrt(2.0f), 0.01f);
    AudioClipPtr back = LoadWav(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->samplesPerChannel(), int(s.size()));
}
