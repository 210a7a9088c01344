#pragma once
// Sounds made by code: engine loops, sirens, scraping and interface clicks. Deterministic (the
// same arguments give the same samples), mono, 44.1 kHz.
#include "engine/audio/AudioClip.h"

namespace engine {

struct Synth {
    static constexpr int kRate = 44100;

    enum class EngineSound {
        Idle,          // steady low firing, a little uneven
        Accelerating,  // firing rate climbing from the base to about three times it
        SlowingDown,   // falling from high revs to the base, with a few exhaust pops
        CutOff,        // held at high revs with the ignition cut in short bursts (rev limiter)
    };
    // `baseHz`: firing rate at idle (a single cylinder at 2700 rpm fires 22.5 times a second;
    // twins and the harmonics make the ear hear about twice that). `cylinders` shapes the voice: a
    // single barks with a strong half-rate thump, a four is smoother and brighter.
    static AudioClipPtr Engine(EngineSound kind, float baseHz = 45, float seconds = 2, int cylinders = 1);

    enum class SirenKind {
        Wail,  // slow rise and fall between low and high
        Yelp,  // fast rising sweeps
    };
    static AudioClipPtr Siren(SirenKind kind, float lowHz = 650, float highHz = 1500, float seconds = 4);
    // Metal on asphalt: bright filtered noise with a grainy, uneven level.
    static AudioClipPtr Scrape(float seconds = 1.5f);
    // A short interface tick; the release click is lower and softer.
    static AudioClipPtr Click(bool press = true);
    // An object set down: a falling low tone at `hz` with a burst of noise (lower for heavier things).
    static AudioClipPtr Knock(float hz, float seconds);
    // A plain sine tone (tests, beeps).
    static AudioClipPtr Tone(float hz, float seconds, float amplitude = 0.5f);
};

}  // namespace engine
