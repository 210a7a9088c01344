#include "engine/audio/Synth.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace engine {

namespace {

constexpr double kTau = 6.283185307179586;

// A small deterministic noise source.
struct Noise {
    uint32_t state;
    // Zero is replaced because the xor and shift steps would turn it into zero forever.
    explicit Noise(uint32_t seed) : state(seed ? seed : 1) {}
    float Next() {  // −1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The state runs over 1..2³²−1, so dividing by 2³¹ gives just above 0 to 2, and
        // subtracting 1 centres it.
        return static_cast<float>(state) / 2147483648.0f - 1.0f;
    }
};

// One-pole low-pass.
struct LowPass {
    float y = 0;
    float Step(float x, float cutoffHz) {
        y += Coefficient(cutoffHz) * (x - y);
        return y;
    }
    // 1 − e^(−2π·fc/rate). Below a quarter the series to the fourth power is within 1e-5 of it
    // (the voices' cut-offs are all there), and it costs no exponential a sample.
    static float Coefficient(float cutoffHz) {
        const float x = static_cast<float>(kTau) * cutoffHz / Synth::kRate;
        if (x < 0 || x > 0.25f) return 1.0f - std::exp(-x);
        return x * (1.0f - x * (0.5f - x * (1.0f / 6.0f - x * (1.0f / 24.0f))));
    }
};

// A resonant band-pass (state-variable filter).
struct BandPass {
    float low = 0, band = 0;
    float Step(float x, float hz, float q) {
        // This filter form is stable only for centres well below the sample rate, roughly up to a
        // sixth of it; keep `hz` under that.
        float f = 2.0f * std::sin(static_cast<float>(kTau * 0.5) * hz / Synth::kRate);
        // The order matters: `low` uses the previous band value, while `high` and `band` use the
        // values just computed. A larger `q` damps less and gives a narrower, more ringing peak.
        low += f * band;
        float high = x - low - band / q;
        band += f * high;
        return band;
    }
};

float SoftClip(float x) {
    // Nearly linear for small values and bounded by ±1, so loud peaks are rounded instead of cut.
    return std::tanh(x);
}

// Scales the clip so its loudest sample sits at `peak`.
void Normalize(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::fmax(m, std::fabs(v));
    // A silent or empty clip stays as it is; scaling it would divide by zero.
    if (m <= 0) return;
    for (float& v : s) v *= peak / m;
}

// Short fades so clips start and end without a click.
void Fade(std::vector<float>& s, float seconds) {
    // At most half the clip, so the two ramps cannot overlap in a short one. With n at 0 the loop,
    // and its division by n, is skipped.
    size_t n = std::min(s.size() / 2, static_cast<size_t>(seconds * Synth::kRate));
    for (size_t i = 0; i < n; ++i) {
        float g = static_cast<float>(i) / static_cast<float>(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

// The firing of an engine at a varying rate: a bright harmonic series on each firing, with a
// noisy burst at the start of every firing that gives the exhaust its bark.
struct EngineVoice {
    double phase = 0;
    Noise noise{0x9E3779B9u};
    LowPass tone, body;
    // Shape by cylinder count: more cylinders give even firing (less half-rate thump, softer
    // bark) and a steeper fall of the harmonics.
    float subWeight = 0.35f, barkScale = 1, rolloff = 1.15f;
    static constexpr int kHarmonics = 10;
    double gain[kHarmonics + 1] = {};  // 1 / k^rolloff
    explicit EngineVoice(int cylinders = 1) {
        if (cylinders > 1) {
            float c = static_cast<float>(cylinders);
            subWeight = 0.35f / c;
            barkScale = 1.0f / std::sqrt(c);
            rolloff = 1.15f + 0.12f * (c - 1);
        }
        for (int k = 1; k <= kHarmonics; ++k) gain[k] = 1.0 / std::pow(k, rolloff);
    }
    float Step(float firingHz, float load) {
        phase += firingHz / Synth::kRate;
        double frac = phase - std::floor(phase);
        double p = kTau * phase;
        // sin(k·p) for k = 1..10 by the recurrence sin(kp) = 2·cos(p)·sin((k−1)p) − sin((k−2)p):
        // one sine and one cosine a sample in place of ten of each.
        const double c2 = 2.0 * std::cos(p);
        double before = 0, current = std::sin(p), harmonicSum = 0;
        for (int k = 1; k <= kHarmonics; ++k) {
            harmonicSum += current * gain[k];
            double next = c2 * current - before;
            before = current;
            current = next;
        }
        float harmonics = static_cast<float>(harmonicSum);
        // The half-rate component: a four-stroke single fires every other turn.
        float sub = subWeight * static_cast<float>(std::sin(p * 0.5));
        float env = static_cast<float>(std::exp(-6.0 * frac));
        float bark = noise.Next() * env * (0.35f + 0.45f * load) * barkScale;
        float x = harmonics * (0.55f + 0.45f * env) * 0.45f + sub + bark;
        x = tone.Step(x, 250.0f + firingHz * (6.0f + 6.0f * load));
        x += 0.3f * body.Step(x, 90);
        return SoftClip(1.6f * x);
    }
};

}  // namespace

AudioClipPtr Synth::Engine(EngineSound kind, float baseHz, float seconds, int cylinders) {
    // Written as negated comparisons so that NaN is rejected too.
    if (!(baseHz > 0) || !(seconds > 0) || cylinders < 1) return nullptr;
    size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(n);
    EngineVoice v(cylinders);
    Noise popNoise(0xC0FFEEu);
    const char* name = "engine";
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float u = t / seconds;  // 0..1 through the clip
        float f = baseHz, load = 0.3f, gain = 1;
        switch (kind) {
            case EngineSound::Idle:
                name = "engine_idle";
                // Whole cycles of the unevenness over the clip, so it loops without a seam.
                f = baseHz * (1.0f + 0.025f * std::sin(static_cast<float>(kTau) * 2 * u) +
                              0.012f * std::sin(static_cast<float>(kTau) * 7 * u));
                load = 0.2f;
                break;
            case EngineSound::Accelerating: {
                name = "engine_accelerating";
                float rise = 1.0f - std::exp(-3.2f * u);
                // Dividing by the curve's end value makes the rate finish at exactly 3.2 × baseHz.
                // The rise is quick at first: halfway through it is already about 2.8 × baseHz.
                f = baseHz * (1.0f + 2.2f * rise / (1.0f - std::exp(-3.2f)));
                load = 0.85f;
                gain = 0.8f + 0.2f * u;
                break;
            }
            case EngineSound::SlowingDown: {
                name = "engine_slowing_down";
                float fall = std::exp(-2.6f * u);
                // Starts at 3 × baseHz and settles near 1.15 × baseHz, while the gain falls along
                // with it from 1 to about 0.58.
                f = baseHz * (1.0f + 2.0f * fall);
                load = 0.15f;
                gain = 0.55f + 0.45f * fall;
                break;
            }
            case EngineSound::CutOff: {
                name = "engine_cutoff";
                // Held around three times the base rate, wavering by 2% twelve times a second.
                f = baseHz * 3.0f * (1.0f + 0.02f * std::sin(static_cast<float>(kTau) * 12 * t));
                load = 1;
                // 70 ms firing, 30 ms cut: the limiter's stutter.
                float cycle = std::fmod(t, 0.1f);
                gain = cycle < 0.07f ? 1.0f : 0.12f;
                break;
            }
        }
        // The gain is applied after the voice, so it changes loudness without changing how hard
        // the soft clipping works.
        float s = v.Step(f, load) * gain;
        if (kind == EngineSound::SlowingDown) {
            // Occasional pops on the overrun.
            float pop = std::fmod(t * 7.3f, 1.0f);
            // `pop` runs from 0 to 1 about 7.3 times a second and its first 1.2% makes a burst of
            // some 1.6 ms that dies away linearly. The limits on `u` keep pops away from both ends
            // of the clip.
            if (pop < 0.012f && u > 0.15f && u < 0.85f) s += 0.9f * popNoise.Next() * (1.0f - pop / 0.012f);
        }
        out[i] = s;
    }
    Normalize(out, 0.85f);
    // Idle is left unfaded because it is meant to loop, and a fade would be heard as a dip on each
    // lap.
    if (kind != EngineSound::Idle) Fade(out, 0.01f);
    return AudioClip::Create(name, std::move(out), 1, kRate);
}

AudioClipPtr Synth::Siren(SirenKind kind, float lowHz, float highHz, float seconds) {
    // Equal frequencies are allowed and give a steady note.
    if (!(lowHz > 0) || !(highHz >= lowHz) || !(seconds > 0)) return nullptr;
    size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(n);
    double phase = 0;
    LowPass smooth;
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        float sweep;
        if (kind == SirenKind::Wail) {
            // One rise and fall per 4 s: a cosine from low to high and back.
            float cycles = std::max(1.0f, std::round(seconds / 4.0f));
            // The number of cycles is whole and at least one, so the pitch starts and ends at
            // lowHz: 10 s rounds 2.5 up to 3 cycles of about 3.3 s.
            sweep = 0.5f - 0.5f * std::cos(static_cast<float>(kTau) * cycles * t / seconds);
        } else {
            // Rising sweeps, about four a second, each easing into its top.
            float cycles = std::max(1.0f, std::round(seconds * 4.0f));
            float k = std::fmod(t * cycles / seconds, 1.0f);
            // The square root climbs fast and then flattens: a quarter into the sweep the pitch is
            // already halfway up. It then drops straight back to lowHz.
            sweep = std::sqrt(k);
        }
        float f = lowHz + (highHz - lowHz) * sweep;
        // The phase is summed from the changing frequency; computing it as f × t would bend the
        // pitch during a sweep.
        phase += f / kRate;
        double p = kTau * phase;
        // A rounded square wave: odd harmonics, as the horn of an electronic siren.
        float x = static_cast<float>(std::sin(p) + std::sin(3 * p) / 3.0 * 0.8 + std::sin(5 * p) / 5.0 * 0.5);
        // Takes the edge off the upper harmonics.
        out[i] = smooth.Step(x, 5000);
    }
    Normalize(out, 0.8f);
    Fade(out, 0.005f);
    return AudioClip::Create(kind == SirenKind::Wail ? "siren_wail" : "siren_yelp", std::move(out), 1, kRate);
}

AudioClipPtr Synth::Scrape(float seconds) {
    if (!(seconds > 0)) return nullptr;
    size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(n);
    Noise noise(0x5CA1AB1Eu), grain(0xBADC0DEu);
    BandPass band1, band2;
    LowPass level;
    float target = 1;
    for (size_t i = 0; i < n; ++i) {
        if (i % 441 == 0) target = 0.35f + 0.65f * std::fabs(grain.Next());  // a new grain every 10 ms
        // Smooths the jumps between grains over about 4 ms, as abrupt level steps would click.
        float g = level.Step(target, 40);
        float w = noise.Next();
        // Both bands filter the same noise, one an octave above the other, weaker and broader.
        // Each needs its own filter object, since the state belongs to one centre frequency.
        float x = band1.Step(w, 2600, 3.0f) + 0.6f * band2.Step(w, 5200, 2.0f);
        out[i] = x * g;
    }
    Normalize(out, 0.8f);
    Fade(out, 0.02f);
    return AudioClip::Create("scrape", std::move(out), 1, kRate);
}

AudioClipPtr Synth::Click(bool press) {
    float seconds = 0.045f;
    size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(n);
    Noise noise(press ? 11u : 23u);
    float hz = press ? 1900.0f : 1300.0f;
    float amp = press ? 0.8f : 0.55f;
    for (size_t i = 0; i < n; ++i) {
        float t = static_cast<float>(i) / kRate;
        // No fade is needed at the end: 45 ms is 7.5 times the 6 ms decay, which leaves about
        // 0.0006 of the level.
        float env = std::exp(-t / 0.006f);
        // Noise that dies within a few milliseconds gives the hard attack; the sine beneath it
        // starts from zero.
        float tick = std::exp(-t / 0.0008f) * noise.Next();
        out[i] = env * std::sin(static_cast<float>(kTau) * hz * t) + 0.5f * tick;
    }
    // A press peaks at 0.8 and a release at 0.55, so the release is the quieter and, at 1300 Hz
    // against 1900 Hz, the lower of the two.
    Normalize(out, amp);
    return AudioClip::Create(press ? "click_press" : "click_release", std::move(out), 1, kRate);
}

AudioClipPtr Synth::Knock(float hz, float seconds) {
    if (!(hz > 0) || !(seconds > 0)) return nullptr;
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    Noise noise(0x2545F491u);
    for (size_t i = 0; i < out.size(); ++i) {
        float t = static_cast<float>(i) / kRate;
        // Since f is multiplied by t below, the heard pitch drops twice as far as f does: when f
        // has reached 0.7 × hz, the ear gets about 0.4 × hz.
        float f = hz * (1.0f - 0.3f * t / seconds);
        // The noise dies with a time constant of about 17 ms and the body with about 56 ms, so a
        // strike is followed by a short ring. The weights add up to 0.95, which keeps the sum
        // under 1 without normalizing.
        out[i] = 0.7f * std::sin(static_cast<float>(kTau) * f * t) * std::exp(-t * 18.0f) +
                 0.25f * noise.Next() * std::exp(-t * 60.0f);
    }
    return AudioClip::Create("knock", std::move(out), 1, kRate);
}

AudioClipPtr Synth::Tone(float hz, float seconds, float amplitude) {
    if (!(hz > 0) || !(seconds > 0)) return nullptr;
    size_t n = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(n);
    // The phase comes from the sample index in double precision, so no error builds up over a long
    // tone. The amplitude is used as given, without normalizing or fading.
    for (size_t i = 0; i < n; ++i)
        out[i] = amplitude * std::sin(static_cast<float>(kTau * hz * static_cast<double>(i) / kRate));
    return AudioClip::Create("tone", std::move(out), 1, kRate);
}

}  // namespace engine
